// SPDX-License-Identifier: MIT
#include "Fixtures.h"
#include "SeededBytes.h"

#include <Layout.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Fixtures {

QByteArray store()
{
    // The array gets its own copy of the bytes, so what a caller keeps here stays as it was when
    // the store changes later.
    return bytesOf(Layout);
}

void setStore(const QByteArray &bytes)
{
    // Goes through layoutBytes, so its size rule holds here too: a shorter or longer array is a
    // caller's mistake, not a partial update.
    Layout = layoutBytes(bytes);
}

void clearStore()
{
    Layout.fill(0);
}

LayoutBytes layoutBytes(const QByteArray &bytes)
{
    // Must hold for every caller. The copy below takes LayoutSize bytes whatever the array's size,
    // and the assertion is gone in builds without asserts.
    Q_ASSERT(bytes.size() == LayoutSize);
    LayoutBytes layout;
    std::memcpy(layout.data(), bytes.constData(), LayoutSize);
    return layout;
}

QByteArray bytesOf(const LayoutBytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), LayoutSize);
}

QByteArray seededBytes(quint32 seed, qsizetype size, quint8 low, quint8 high)
{
    // Left uninitialized because the loop writes every position from 0 to size - 1 before anyone
    // reads it.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(SeededBytes::at(seed, std::size_t(i), low, high));
    return bytes;
}

QByteArray codes(qsizetype size, quint32 seed)
{
    // The two functions take seed and size in opposite orders. Both are integers, so a swap would
    // compile without an error.
    return seededBytes(seed, size, 0x00, 0xFF);
}

const QStringList &pictureFiles()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const QStringList names = {
        "qmark.bmp",     "block.bmp",    "bumprlarge.bmp", "goal.bmp",       "1up.bmp",
        "up.bmp",        "down.bmp",     "rblock.bmp",     "roundblock.bmp", "glass.bmp",
        "glass2.bmp",    "glass3.bmp",   "glass4.bmp",     "ring.bmp",       "emerald1.bmp",
        "emerald2.bmp",  "emerald3.bmp", "emerald4.bmp",   "emerald5.bmp",   "emerald6.bmp",
        "ghostblock.bmp"};
    return names;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The chain stops at the first failure. Comparing the count catches a short write, and flush()
    // hands QFile's buffer to the system here, so that an error such as a full disk reaches the
    // result instead of being lost when the file closes.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

bool putFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    // The mode comes last: a mode without write permission, set first, would keep an ordinary user
    // from opening the file to write. chmod also sets the exact bits, which the umask would trim
    // at creation. When the write fails the mode is left alone.
    return writeFile(path, bytes) && ::chmod(encoded(path).constData(), mode) == 0;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    // An empty file reads as a null array otherwise.
    return bytes.isNull() ? QByteArray("") : bytes;
}

QByteArray fileBytes(const QString &path)
{
    const QByteArray bytes = readFile(path);
    // Tests for null, not for empty, so an empty file gives its empty contents and not the
    // placeholder.
    return bytes.isNull() ? QByteArray("<cannot be read>") : bytes;
}

QByteArray difference(const QByteArray &actual, const QByteArray &expected)
{
    // QByteArray counts a null array and an empty one as equal, so this function does not tell
    // them apart.
    if (actual == expected)
        return {};
    // Only the shared length can be compared byte by byte. For "abc" against "abd" the loop stops
    // at 2 and the text names offset 2, 0x63 instead of 0x64. For "ab" against "abc" it reaches
    // the end of the shared part, and the sizes alone tell the difference.
    const qsizetype common = std::min(actual.size(), expected.size());
    qsizetype at = 0;
    while (at < common && actual[at] == expected[at])
        ++at;
    QByteArray text = "sizes " + QByteArray::number(actual.size()) + " and " +
                      QByteArray::number(expected.size()) + " (actual, expected)";
    if (at < common)
        text += ", first difference at offset " + QByteArray::number(at) + ": 0x" +
                QByteArray::number(quint8(actual[at]), 16) + " instead of 0x" +
                QByteArray::number(quint8(expected[at]), 16);
    return text;
}

QStringList namesIn(const QString &folder)
{
    QStringList names;
    const QDir base(folder);
    // Hidden brings in dot files, and System brings in broken links, sockets and pipes, which a
    // listing would otherwise leave out.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << base.relativeFilePath(it.next());
    // The iterator promises no order, so sorting is what makes two listings of the same folder
    // comparable.
    names.sort();
    return names;
}

bool Entry::operator==(const Entry &other) const
{
    // The change time counts too, so a file rewritten with the same bytes, or given the mode it
    // already had, still differs.
    return exists == other.exists && mode == other.mode && size == other.size &&
           inode == other.inode && modifiedNs == other.modifiedNs && changedNs == other.changedNs &&
           bytes == other.bytes;
}

Entry entryAt(const QString &path)
{
    Entry entry;
    struct stat st;
    // Any failure of lstat, not just a missing entry, gives the default Entry with exists false.
    if (::lstat(encoded(path).constData(), &st) != 0)
        return entry;
    entry.exists = true;
    entry.mode = st.st_mode;
    entry.size = st.st_size;
    entry.inode = st.st_ino;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. The cast comes
    // before the product so that it is worked out in 64 bits.
    entry.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    entry.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    // Other kinds are not opened: reading a link would follow it, and opening a pipe could wait
    // for a writer without end.
    if (S_ISREG(st.st_mode))
        entry.bytes = readFile(path);
    return entry;
}

namespace {

QString seconds(qint64 ns)
{
    // The fraction is padded to nine digits, so 2000000005 gives "2.000000005"; without the
    // padding it would read "2.5".
    return QStringLiteral("%1.%2").arg(ns / 1000000000).arg(ns % 1000000000, 9, 10, QChar(u'0'));
}

} // namespace

QString Entry::describe() const
{
    if (!exists)
        return QStringLiteral("absent");
    const char *kind = S_ISREG(mode)   ? "file"
                       : S_ISDIR(mode) ? "folder"
                       : S_ISLNK(mode) ? "link"
                                       : "other";
    // The mask drops the kind, already given as a word, and keeps the permission, set-id and
    // sticky bits as four octal digits, such as 0644.
    QString line = QStringLiteral("%1 mode %2 size %3 inode %4 mtime %5 ctime %6")
                       .arg(QLatin1String(kind))
                       .arg(mode & 07777, 4, 8, QChar(u'0'))
                       .arg(size)
                       .arg(inode)
                       .arg(seconds(modifiedNs), seconds(changedNs));
    // Null bytes mean that the read failed, while an empty file still gets a digest, that of no
    // bytes.
    if (S_ISREG(mode)) {
        line +=
            u' ' + (bytes.isNull()
                        ? QStringLiteral("<cannot be read>")
                        : QString::fromLatin1(
                              QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    }
    return line;
}

Snapshot snapshot(const QString &folder, FolderTimes folderTimes)
{
    Snapshot entries;
    const QDir base(folder);
    // The folder itself first: an entry made and removed again shows there.
    for (const QString &name : QStringList{QStringLiteral(".")} + namesIn(folder)) {
        // For "." the path ends in "/.", which makes lstat look at the folder itself even when
        // folder was given as a link to it.
        Entry entry = entryAt(base.filePath(name));
        // Both times are zeroed in the snapshot itself, so two snapshots must be taken with the
        // same setting to be comparable. A folder's mode, size and inode still count.
        if (folderTimes == FolderTimes::Ignored && S_ISDIR(entry.mode))
            entry.modifiedNs = entry.changedNs = 0;
        entries.insert(name, entry);
    }
    return entries;
}

QString differences(const Snapshot &before, const Snapshot &after)
{
    QStringList lines;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const Entry now = after.value(it.key());
        // An entry can vanish between the listing and its lstat; it is then in the map with exists
        // false, and counts as gone like one not listed.
        if (!after.contains(it.key()) || !now.exists) {
            lines << QStringLiteral("%1 is gone").arg(it.key());
            continue;
        }
        const Entry &was = it.value();
        if (now == was)
            continue;
        QStringList what;
        // Shown in octal with the kind bits, so a plain file going from 0644 to 0600 reads "mode
        // 100644 -> 100600".
        if (now.mode != was.mode)
            what << QStringLiteral("mode %1 -> %2").arg(was.mode, 0, 8).arg(now.mode, 0, 8);
        if (now.size != was.size)
            what << QStringLiteral("size %1 -> %2").arg(was.size).arg(now.size);
        if (now.inode != was.inode)
            what << QStringLiteral("inode %1 -> %2").arg(was.inode).arg(now.inode);
        if (now.modifiedNs != was.modifiedNs)
            what << QStringLiteral("modified");
        if (now.changedNs != was.changedNs)
            what << QStringLiteral("changed");
        // The later bytes are passed first because difference() labels its arguments as actual and
        // expected.
        if (now.bytes != was.bytes)
            what << QStringLiteral("bytes: %1")
                        .arg(QString::fromLatin1(difference(now.bytes, was.bytes)));
        lines
            << QStringLiteral("%1 was touched (%2)").arg(it.key(), what.join(QStringLiteral(", ")));
    }
    // The first loop went through the names in before, so this one has only to find names that are
    // new in after.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            lines << QStringLiteral("%1 is new").arg(it.key());
    }
    return lines.join(QStringLiteral("; "));
}

QString describe(const Snapshot &entries)
{
    QStringList lines;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        lines << it.key() + QStringLiteral(": ") + it.value().describe();
    return lines.join(u'\n');
}

namespace {

// Set in the environment of a row run again in a user namespace.
constexpr char RootRerunVariable[] = "Q9_TEST_ROW_RERUN_AS_ROOT";

// The reason of the line "SKIP   : Class::function(tag) reason" of output,
// or a null string when row did not skip.
QString skipReason(const QString &output, const QString &row)
{
    for (const QString &line : output.split(u'\n')) {
        // For the row "::opens(locked)", a line "SKIP   : Suite::opens(locked) no room" gives "no
        // room". The row is looked for inside the line because the class name stands before it.
        if (line.startsWith(QLatin1String("SKIP   : ")) && line.contains(row))
            return line.mid(line.indexOf(row) + row.size()).trimmed();
    }
    return QString();
}

bool passed(const QString &output, const QString &row)
{
    for (const QString &line : output.split(u'\n')) {
        // The row begins with "::", so a function whose name merely ends in the same letters does
        // not match.
        if (line.startsWith(QLatin1String("PASS   : ")) && line.endsWith(row))
            return true;
    }
    return false;
}

} // namespace

bool reallyRoot()
{
    // The user id alone cannot tell: it is 0 in the user namespace as well, and the variable set
    // for the rerun marks that case.
    return ::geteuid() == 0 && !qEnvironmentVariableIsSet(RootRerunVariable);
}

bool rowRunsAsRoot(RootFor need)
{
    if (::geteuid() == 0)
        return true;
    // Stops a rerun that is still not root from starting another rerun, and so on without end.
    if (qEnvironmentVariableIsSet(RootRerunVariable)) {
        QTest::qFail("the user namespace did not make this process root", __FILE__, __LINE__);
        return false;
    }
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QStringList arguments{QStringLiteral("--map-root-user"), QStringLiteral("--user")};
    if (need == RootFor::FilesAndMounts)
        arguments << QStringLiteral("--mount");
    // QtTest takes function:tag as an argument to run a single row, so function "opens" with tag
    // "locked" becomes "opens:locked".
    arguments << QCoreApplication::applicationFilePath() << function + u':' + tag;
    const QString command = QStringLiteral("unshare ") + arguments.join(u' ');

    const ChildRun child =
        runChild(QStringLiteral("unshare"), arguments,
                 {{QString::fromLatin1(RootRerunVariable), QStringLiteral("1")}});
    QString output = child.output;
    if (!child.error.isEmpty())
        output += QStringLiteral("\n(%1)").arg(child.error);
    const QString row = QStringLiteral("::%1(%2)").arg(function, tag);

    // QtTest prints this banner once the test program runs. Without it unshare was missing or
    // refused, which says nothing about the row, so the row skips.
    if (!output.contains(QLatin1String("********* Start testing of "))) {
        const QString reason =
            QStringLiteral("needs root; not root, and '%1' could not run it as root of a user "
                           "namespace: %2")
                .arg(command, output.trimmed());
        // Called directly, qSkip does not leave the test function as the QSKIP macro does, so the
        // caller has to return on false.
        QTest::qSkip(qPrintable(reason), __FILE__, __LINE__);
        return false;
    }
    // Exit code 0 is not enough, as a skipped row gives it too, so the row's own PASS line is
    // required.
    if (child.finished && child.exitStatus == QProcess::NormalExit && child.exitCode == 0 &&
        passed(output, row)) {
        qInfo("needs root; passed as root of a user namespace (%s)", qPrintable(command));
        return false;
    }
    const QString reason = skipReason(output, row);
    // A skip counts only with exit code 0. If something else in the run failed, control goes on to
    // the failure below, which shows the whole output.
    if (!reason.isNull() && child.exitCode == 0) {
        QTest::qSkip(qPrintable(QStringLiteral("as root of a user namespace: ") + reason), __FILE__,
                     __LINE__);
        return false;
    }
    QTest::qFail(
        qPrintable(
            QStringLiteral("failed as root of a user namespace (%1):\n%2").arg(command, output)),
        __FILE__, __LINE__);
    return false;
}

bool giveToNobody(const QString &folder)
{
    // Succeeds without changing anything for an ordinary user and in a rerun's namespace.
    if (!reallyRoot())
        return true;
    const QDir base(folder);
    QStringList paths{folder};
    for (const QString &name : namesIn(folder))
        paths << base.filePath(name);
    for (const QString &path : std::as_const(paths)) {
        // lchown changes a link itself and not what it points to. The first failure ends the loop,
        // and paths already handed over stay so.
        if (::lchown(encoded(path).constData(), NobodyUid, NobodyGid) != 0)
            return false;
    }
    return true;
}

int openError(const QString &path, int flags)
{
    // No mode is passed, so flags must not include O_CREAT, which needs one.
    const int fd = ::open(encoded(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

Unprivileged::Unprivileged()
{
    if (::geteuid() != 0) {
        m_ok = true;
        return;
    }
    // Set before anything is given up, so that the destructor also restores root after a drop that
    // failed halfway.
    m_wasRoot = true;
    // The first call only counts the groups and the second fetches them, for the destructor to put
    // back.
    m_groups.resize(std::max(0, ::getgroups(0, nullptr)));
    if (::getgroups(int(m_groups.size()), m_groups.data()) < 0)
        m_groups.clear();
    // The order matters: groups and group id go first, because a process that has given up user id
    // 0 may no longer change them. The last test confirms the id that took effect.
    m_ok = ::setgroups(0, nullptr) == 0 && ::setresgid(NobodyGid, NobodyGid, 0) == 0 &&
           ::setresuid(NobodyUid, NobodyUid, 0) == 0 && ::geteuid() == NobodyUid;
}

Unprivileged::~Unprivileged()
{
    if (!m_wasRoot)
        return;
    // The reverse order: user id 0 comes back first, allowed by the saved id, and brings the right
    // to set the groups again.
    const bool back = ::setresuid(0, 0, 0) == 0 && ::setresgid(0, 0, 0) == 0 &&
                      ::setgroups(m_groups.size(), m_groups.data()) == 0;
    // Going on would run every later test as the wrong user, so the program ends here.
    if (!back)
        qFatal("could not become root again: %s", std::strerror(errno));
}

SmallDisk::SmallDisk(const QString &folder) : m_folder(encoded(folder))
{
    // Needs the right to mount. errno is read straight after a failure, before another call can
    // change it.
    m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=12k") == 0;
    m_error = m_mounted ? 0 : errno;
}

SmallDisk::~SmallDisk()
{
    // Only a mount made here is undone, never one that was on the folder before. MNT_DETACH lets
    // this work while files there are still open.
    if (m_mounted)
        ::umount2(m_folder.constData(), MNT_DETACH);
}

bool fillDisk(const QString &path)
{
    // O_EXCL refuses an existing file, so the filler cannot overwrite one a test relies on. The
    // filler is left on the disk afterwards.
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Small writes, so that the last one takes whatever room is left.
    const QByteArray chunk(512, 'f');
    ssize_t written;
    do {
        written = ::write(fd, chunk.constData(), size_t(chunk.size()));
    } while (written > 0 || (written < 0 && errno == EINTR));
    // The loop also ends on other errors, and those give false. errno is tested before close(),
    // which could change it.
    const bool full = written < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

qint64 freeBytes(const QString &folder)
{
    struct statvfs vfs;
    if (::statvfs(encoded(folder).constData(), &vfs) != 0)
        return -1;
    // f_bavail counts the blocks open to ordinary users in units of f_frsize: 3 blocks of 4096
    // bytes give 12288.
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

int openDescriptorCount()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    // The count includes the descriptor that opendir holds during the reading, so compare two
    // results of this function rather than one with a fixed number.
    while (const dirent *entry = ::readdir(dir))
        count += entry->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

bool openInProcess(const QString &path)
{
    // The links in /proc/self/fd show resolved paths, so the path asked about has its own links
    // resolved before the comparison.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const auto names = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (QFileInfo(fds.filePath(name)).symLinkTarget() == target)
            return true;
    }
    return false;
}

ChildRun runChild(const QString &program, const QStringList &arguments,
                  const QMap<QString, QString> &variables, const QString &workingDirectory,
                  int timeoutMs, int standardInput)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inserted before the caller's variables, so a caller can still choose another platform.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        environment.insert(it.key(), it.value());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        child.setWorkingDirectory(workingDirectory);
    // Runs in the child after QProcess has set up its channels.
    if (standardInput >= 0)
        child.setChildProcessModifier([standardInput] { ::dup2(standardInput, STDIN_FILENO); });
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);

    ChildRun run;
    run.started = child.waitForStarted();
    if (run.started) {
        run.finished = child.waitForFinished(timeoutMs);
        run.elapsedMs = timer.elapsed();
        // finished stays false after the kill, even though the child has then ended; that is how a
        // timeout is told from a crash.
        if (!run.finished) {
            // Said before the kill, which would report a crash instead.
            run.error = child.errorString();
            child.kill();
            // Waits for the killed child to end, so that its status and last output can be
            // collected below.
            child.waitForFinished(10000);
        }
        run.exitStatus = child.exitStatus();
        run.exitCode = child.exitCode();
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    // UnknownError is QProcess's value for no error so far. A timeout's message, noted before the
    // kill, is kept.
    if (run.error.isEmpty() && child.error() != QProcess::UnknownError)
        run.error = child.errorString();
    return run;
}

QString childFailure(const ChildRun &child, const char *testClass, const char *function)
{
    QString output = child.output;
    if (!child.error.isEmpty())
        output += QStringLiteral("\n(%1)").arg(child.error);
    // The order of the checks matters: a child that never started is also not finished, and one
    // killed for hanging also has a crash status, so the earlier cause is named first.
    if (!child.started)
        return QStringLiteral("the child did not start: ") + output;
    if (!child.finished)
        return QStringLiteral("the child hung:\n") + output;
    if (child.exitStatus != QProcess::NormalExit)
        return QStringLiteral("the child crashed:\n") + output;
    const QString passed =
        QStringLiteral("PASS   : %1::%2()").arg(QLatin1String(testClass), QLatin1String(function));
    // initTestCase, the function itself and cleanupTestCase: nothing skipped.
    const QString totals = QStringLiteral("Totals: 3 passed, 0 failed, 0 skipped");
    // Exit code 0 would also cover a skipped function, and the PASS line would not show that other
    // functions ran too, so all three are checked.
    if (child.exitCode != 0 || !output.contains(passed) || !output.contains(totals))
        return QStringLiteral("the child's %1() did not pass alone (exit code %2):\n%3")
            .arg(QLatin1String(function))
            .arg(child.exitCode)
            .arg(output);
    return QString();
}

} // namespace Fixtures
