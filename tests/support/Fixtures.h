// SPDX-License-Identifier: MIT
#pragma once

// What the suites share below the window: the layout store as bytes, seeded
// bytes, files and folders as they stand on disk, acting as an ordinary user
// or as root, a full disk, the process's open files, and runs of a child
// process such as a copy of the test program. Qt Core only, so that the
// store's own tests can use it.

#include <LayoutFile.h>

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <vector>

namespace Fixtures {

constexpr uid_t NobodyUid = 65534;
constexpr gid_t NobodyGid = 65534;

// The layout store as bytes, and back; clearStore() leaves every code 0, as
// in a program just started.
QByteArray store();
void setStore(const QByteArray &bytes);
void clearStore();
// A layout's bytes (exactly LayoutSize of them) as the file functions take
// them, and back.
LayoutBytes layoutBytes(const QByteArray &bytes);
QByteArray bytesOf(const LayoutBytes &bytes);

// size bytes of seed's sequence (SeededBytes.h), each in low to high. By
// default never 0, so that a byte left 0 shows.
QByteArray seededBytes(quint32 seed, qsizetype size, quint8 low = 1, quint8 high = 255);
// The bytes of a layout file as a user's may hold them: every code, 0 too.
QByteArray codes(qsizetype size, quint32 seed);

// The tile pictures in the order the program loads them, spelled out rather
// than taken from the program, so that a renamed or reordered file shows.
const QStringList &pictureFiles();

QByteArray encoded(const QString &path);

bool writeFile(const QString &path, const QByteArray &bytes);
// writeFile, then the file's mode.
bool putFile(const QString &path, const QByteArray &bytes, mode_t mode);
// The file's bytes: null when it cannot be read, empty but not null when the
// file is.
QByteArray readFile(const QString &path);
// The file's bytes, or "<cannot be read>", for comparisons that must fail on
// a file that cannot be read.
QByteArray fileBytes(const QString &path);
// Where two byte strings part, for a failure message; empty when equal.
QByteArray difference(const QByteArray &actual, const QByteArray &expected);

// The names under folder, hidden ones and those in subfolders too, relative
// to it and sorted. Links are not followed, so a link shows as itself.
QStringList namesIn(const QString &folder);

// An entry as it stands on disk, with what marks it as touched: its kind and
// mode, size, inode, modification and change times, and a plain file's bytes.
// Links are not followed.
struct Entry
{
    bool exists = false;
    quint32 mode = 0; // st_mode: kind and permission bits
    qint64 size = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    QByteArray bytes; // a plain file's; null for anything else
    bool operator==(const Entry &other) const;
    // One line: kind, mode, size, inode, times and a digest of the bytes.
    QString describe() const;
};
Entry entryAt(const QString &path);

// The folder itself (by the name ".") and every entry under it (namesIn), by
// relative name. A save may make and remove a temporary file beside its
// target, which changes only the times of the folder it lies in; with
// FolderTimes::Ignored the times of folders are left out, so that only
// what stays shows.
enum class FolderTimes { Compared, Ignored };
using Snapshot = QMap<QString, Entry>;
Snapshot snapshot(const QString &folder, FolderTimes folderTimes = FolderTimes::Compared);
// A readable account of how two snapshots differ, naming what changed in
// each entry; empty when they agree.
QString differences(const Snapshot &before, const Snapshot &after);
// Each entry on a line of its own, for the log.
QString describe(const Snapshot &entries);

// Whether this process is root of the system, rather than an ordinary user
// or root of a user namespace that rowRunsAsRoot made.
bool reallyRoot();

// The one rule for a test row that needs root (to pass permission bits, or to
// mount a small disk too): it never fails for lack of root. As root, or in
// the user namespace of a rerun, the row goes on here: true. Otherwise the
// row runs once more in a copy of this test program as root of a new user
// namespace (unshare --map-root-user --user, with --mount for mounts), where
// root passes the permission bits of the user's own files as real root does,
// and the row takes that run's outcome: it passes, fails with the run's
// output, or skips with the run's reason, or with the reason no namespace
// could be made. Then it returns false and the row returns at once.
enum class RootFor { Files, FilesAndMounts };
bool rowRunsAsRoot(RootFor need = RootFor::Files);

// As real root, hands folder and all in it to nobody, as an ordinary user's
// own files are; the current user otherwise keeps them (a user namespace has
// no id for nobody to map to).
bool giveToNobody(const QString &folder);

// The error with which the current user's open(path, flags) fails, or 0, so
// that a permission case shows it tests the rule it means to and not a
// fixture mistake.
int openError(const QString &path, int flags);

// Acts as the ordinary user nobody until the end of the scope. The real ids
// change as well as the effective ones, as access() checks the real ones;
// root stays the saved id so that it can be taken back even when a check
// fails. A process that is not root already is an ordinary user.
class Unprivileged
{
public:
    Unprivileged();
    ~Unprivileged();
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

    bool ok() const { return m_ok; }
    bool wasRoot() const { return m_wasRoot; }

private:
    bool m_ok = false;
    bool m_wasRoot = false;
    std::vector<gid_t> m_groups;
};

// A 12 KiB tmpfs on folder, three pages: room for an old layout file and a
// filler, so that a new file of 4096 bytes cannot be written there. Unmounted
// at the end of the scope.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

// Writes a new file at path until the disk refuses more; true when it ended
// that way.
bool fillDisk(const QString &path);
qint64 freeBytes(const QString &folder);

// How many descriptors this process has open, -1 when /proc cannot tell.
int openDescriptorCount();
// Whether some descriptor of this process is open on the file.
bool openInProcess(const QString &path);

// How a child process ended.
struct ChildRun
{
    bool started = false;
    bool finished = false; // by itself, within the time allowed
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString output;       // its standard output and error, merged
    QString error;        // what QProcess reports as gone wrong; empty when nothing did
    qint64 elapsedMs = 0; // from its start to its end, or to the kill
};

// Runs program with arguments on the offscreen platform, with variables added
// to this process's environment and in workingDirectory when one is given. A
// child that has not ended after timeoutMs (two minutes unless told) is
// killed. A standardInput of 0 or more becomes the child's standard input.
ChildRun runChild(const QString &program, const QStringList &arguments,
                  const QMap<QString, QString> &variables,
                  const QString &workingDirectory = QString(), int timeoutMs = 120000,
                  int standardInput = -1);

// Why a run of one test function of a copy of a QtTest program did not pass
// as the only case of its run (function, with initTestCase and
// cleanupTestCase around it): it did not start, hung, crashed, failed or
// skipped. Empty when it passed. testClass names the program's test object.
QString childFailure(const ChildRun &child, const char *testClass, const char *function);

} // namespace Fixtures
