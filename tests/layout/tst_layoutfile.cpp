// SPDX-License-Identifier: MIT
// The two ways into the layout files over one table of files each: the
// store's (ReadLayoutFile, WriteLayoutFile) and the file functions over a
// caller's buffer (readLayout, saveLayout). What a read delivers and reports,
// what a save leaves on disk and why it failed in the system's words, as root
// and as an ordinary user; and that the buffer's way never touches the store.

#include "layout/Layout.h"
#include "layout/LayoutFile.h"

#include "tests/support/Bytes.h"
#include "tests/support/Files.h"
#include "tests/support/Mount.h"
#include "tests/support/Privileges.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Fixtures;

namespace {

// Which way into the files a row takes: the store's or the buffer's.
enum class Way { Store, Buffer };
// For Missing, read() creates nothing at the path.
enum class Source { File, Missing, Folder };
// Each value is a state of the disk that save() builds in its switch. A new value needs a case
// there: without one, save() takes it that a file already lies at layout.bin.
enum class Target {
    NewFile,
    RelativeName,
    ExistingFile,
    Folder,
    MissingFolder,
    EmptyName,
    Link,
    LinkToLink,
    LinkIntoSubfolder,
    LinkLoop,
    Fifo,
    StaleTemporary,
    StaleTemporaryLink,
    ReadOnlyFolder,
    FullDisk
};

// Seeded codes, so that a byte that lands at the wrong offset shows: what the
// store holds, what a caller's buffer holds before a read and what a save
// writes have the high bit clear, a file's have it set, so that none of
// them agrees with a file's at any offset, and none is ever 0.
QByteArray storeCodes()
{
    return seededBytes(1, LayoutSize, 0x01, 0x7F);
}

// The seeds of the store, the buffer and the saved bytes differ though their range is the same, so
// bytes taken from the wrong one of them show up in a comparison.
QByteArray bufferCodes()
{
    return seededBytes(11, LayoutSize, 0x01, 0x7F);
}

QByteArray savedCodes()
{
    return seededBytes(14, LayoutSize, 0x01, 0x7F);
}

QByteArray fileCodes(int size)
{
    return seededBytes(2, size, 0x81, 0xFF);
}

const char *wayName(Way way)
{
    return way == Way::Store ? "the store" : "a buffer";
}

// mkdir cuts the mode by the umask, so chmod sets it again in full: 0755 under a umask of 077
// would otherwise end as 0700. An existing folder makes this fail.
bool makeFolder(const QString &path, mode_t mode)
{
    return ::mkdir(encoded(path).constData(), mode) == 0 &&
           ::chmod(encoded(path).constData(), mode) == 0;
}

// The text comes first and is stored as given, whether or not anything lies there. The loop of
// links depends on this, as its first link names a file not yet made.
bool makeLink(const QString &text, const QString &link)
{
    return ::symlink(encoded(text).constData(), encoded(link).constData()) == 0;
}

QString linkText(const QString &link)
{
    char text[4096];
    const ssize_t length = ::readlink(encoded(link).constData(), text, sizeof text);
    // readlink adds no closing zero, so the length has to come from its result. A path that is no
    // link gives a null string, which equals none of the link texts expected.
    return length < 0 ? QString() : QFile::decodeName(QByteArray(text, int(length)));
}

// The umask belongs to the whole process, and a failed check returns from the test early. The
// destructor puts the old mask back on every way out; copying is barred so that it is put back
// once.
class UmaskScope
{
public:
    // umask() returns the mask it replaces, so setting and remembering take one call.
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_old); }
    UmaskScope(const UmaskScope &) = delete;
    UmaskScope &operator=(const UmaskScope &) = delete;

private:
    mode_t m_old;
};

// The current folder is shared by the whole process too. The old one is noted before the change
// and put back at the end of the scope, also after a failed check.
class CurrentFolderScope
{
public:
    explicit CurrentFolderScope(const QString &folder) : m_old(QDir::currentPath())
    {
        m_ok = QDir::setCurrent(folder);
    }
    ~CurrentFolderScope() { QDir::setCurrent(m_old); }
    CurrentFolderScope(const CurrentFolderScope &) = delete;
    CurrentFolderScope &operator=(const CurrentFolderScope &) = delete;

    bool ok() const { return m_ok; }

private:
    QString m_old;
    bool m_ok = false;
};

} // namespace

// Needed for these enums to serve as data columns and to be fetched with QFETCH.
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Target)

class TestLayoutFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, so each row starts with the same store. The rows
    // that go through a buffer rely on it when they compare the store with storeCodes() at the
    // end.
    void init() { setStore(storeCodes()); }
    void cleanup() { clearStore(); }

    void read_data();
    void read();
    void save_data();
    void save();
};

void TestLayoutFile::read_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<Source>("source");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Who>("who");
    // Whether the layout read into holds every code 0 before, as a program
    // just started does.
    QTest::addColumn<bool>("zeroes");
    QTest::addColumn<bool>("opened");
    // How many leading tiles take the file's bytes; the rest keep theirs.
    QTest::addColumn<int>("bytesRead");
    QTest::addColumn<bool>("longer");
    QTest::addColumn<int>("error");

    const auto file = Source::File;
    const auto cur = Who::Current;
    // The rows around 4096 bytes mark the edge: 4096 gives 4096 bytes read and longer false, 4097
    // gives the same count with longer true.
    const struct
    {
        const char *name;
        Source source;
        int size, mode;
        Who who;
        bool zeroes, opened;
        int bytesRead;
        bool longer;
        int error;
    } cases[] = {
        {"empty file", file, 0, 0644, cur, false, true, 0, false, 0},
        {"100 bytes", file, 100, 0644, cur, false, true, 100, false, 0},
        {"4095 bytes", file, 4095, 0644, cur, false, true, 4095, false, 0},
        {"4096 bytes, exactly a layout", file, 4096, 0644, cur, false, true, 4096, false, 0},
        {"4097 bytes", file, 4097, 0644, cur, false, true, 4096, true, 0},
        {"5000 bytes", file, 5000, 0644, cur, false, true, 4096, true, 0},
        {"1 MiB", file, 1024 * 1024, 0644, cur, false, true, 4096, true, 0},
        {"100 bytes into all zeroes", file, 100, 0644, cur, true, true, 100, false, 0},
        {"4096 bytes into all zeroes", file, 4096, 0644, cur, true, true, 4096, false, 0},
        {"missing file", Source::Missing, 0, 0, cur, false, false, 0, false, ENOENT},
        // A folder opens for reading; the read is what fails.
        {"folder", Source::Folder, 0, 0755, cur, false, true, 0, false, EISDIR},
        {"unreadable file (000), unprivileged", file, 4096, 0000, Who::Unprivileged, false, false,
         0, false, EACCES},
        {"unreadable file (000), as root", file, 4096, 0000, Who::Root, false, true, 4096, false,
         0},
    };
    // Both ways get the same rows. For the store's way the columns opened, longer and error go
    // unchecked, as read() returns before it compares them.
    for (const auto &c : cases) {
        for (const Way way : {Way::Store, Way::Buffer}) {
            QTest::addRow("%s, into %s", c.name, wayName(way))
                << way << c.source << c.size << c.mode << c.who << c.zeroes << c.opened
                << c.bytesRead << c.longer << c.error;
        }
    }
}

// Builds the path, reads it as the chosen user, then checks that no descriptor stayed open, that
// the folder is unchanged and that the right leading bytes arrived.
void TestLayoutFile::read()
{
    QFETCH(Way, way);
    QFETCH(Source, source);
    QFETCH(int, size);
    QFETCH(int, mode);
    QFETCH(Who, who);
    QFETCH(bool, zeroes);
    QFETCH(bool, opened);
    QFETCH(int, bytesRead);
    QFETCH(bool, longer);
    QFETCH(int, error);

    if (who == Who::Root && !rowRunsAsRoot())
        return;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layout.bin"));
    const QByteArray bytes = fileCodes(size);
    if (source == Source::File)
        QVERIFY(putFile(path, bytes, mode_t(mode)));
    if (source == Source::Folder)
        QVERIFY(makeFolder(path, mode_t(mode)));
    // This must come before the snapshot, or the change of owner would be taken for something the
    // read did.
    QVERIFY(giveToNobody(dir.path()));
    const Snapshot before = snapshot(dir.path());

    // What the destination holds before the read. Bytes past the end of a short file must still be
    // these afterwards.
    const QByteArray old =
        zeroes ? QByteArray(LayoutSize, 0) : (way == Way::Store ? storeCodes() : bufferCodes());
    // This matters for the rows of zeroes, since init() has already set storeCodes(). The buffer's
    // way leaves the store alone, so that the last check can compare it.
    if (way == Way::Store)
        setStore(old);
    LayoutBytes buffer = layoutBytes(old);
    // Counted right before the call and compared right after, so a descriptor left open shows,
    // also where the read fails. A count of 0 or less would mean that the counting itself failed.
    const int descriptors = openDescriptorCount();
    QVERIFY(descriptors > 0);
    ReadResult result;
    {
        // The other identity lasts to the end of this block, so the checks after it run as the
        // test's own user again.
        ActAs user(who);
        QVERIFY2(user.ok(), user.failure());
        // Checks the setup first: the one unprivileged row has mode 000, and if the system let
        // that user open the file, the row would prove nothing.
        if (source == Source::File)
            QCOMPARE(openError(path, O_RDONLY), who == Who::Unprivileged ? EACCES : 0);
        if (way == Way::Store)
            ReadLayoutFile(path.toStdString());
        else
            result = readLayout(encoded(path).toStdString(), buffer);
    }

    QCOMPARE(openDescriptorCount(), descriptors);
    QCOMPARE(differences(before, snapshot(dir.path())), QString());
    // For a 100-byte file the first 100 bytes come from the file and the other 3996 stay as they
    // were. With bytesRead 0 nothing is replaced.
    QByteArray expected = old;
    expected.replace(0, bytesRead, bytes.left(bytesRead));
    if (way == Way::Store) {
        // The store's way reports nothing: what it read is all there is.
        QVERIFY2(store() == expected, difference(store(), expected).constData());
        return;
    }
    QCOMPARE(result.opened, opened);
    QCOMPARE(result.bytesRead, std::size_t(bytesRead));
    QCOMPARE(result.longer, longer);
    QVERIFY2(result.error == error, std::strerror(result.error));
    // Exact needs all four conditions: a file of 4097 bytes also delivers 4096, but longer makes
    // it inexact.
    QCOMPARE(result.exact(), opened && error == 0 && bytesRead == LayoutSize && !longer);
    QVERIFY2(bytesOf(buffer) == expected, difference(bytesOf(buffer), expected).constData());
    QVERIFY2(store() == storeCodes(), "a read into a buffer of its own changed the store");
}

void TestLayoutFile::save_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<Who>("who");
    QTest::addColumn<int>("mask");
    // errno of the save, 0 for one that went through.
    QTest::addColumn<int>("error");
    // Everything in the test's folder afterwards, relative to it.
    QTest::addColumn<QStringList>("names");

    const auto cur = Who::Current;
    const QStringList plain{QStringLiteral("layout.bin")};
    const QStringList link{QStringLiteral("link.bin"), QStringLiteral("real.bin")};
    // Another save's file, of a save that was killed or is still under way,
    // is not this save's to touch.
    const QString stale = QStringLiteral(".layout.bin.q9save-x0x0x0x0");
    // Modes and masks are octal. For the rows with links, oldSize and oldMode describe the file at
    // the end of the links.
    const struct
    {
        const char *name;
        Target target;
        int oldSize, oldMode;
        Who who;
        int mask, error;
        // Lists are compared in order, so the names must stand in the order namesIn() gives them,
        // with the dot file first.
        QStringList names;
    } cases[] = {
        {"new file, umask 022", Target::NewFile, 0, 0, cur, 022, 0, plain},
        {"new file, umask 077", Target::NewFile, 0, 0, cur, 077, 0, plain},
        {"new file by a relative name", Target::RelativeName, 0, 0, cur, 022, 0, plain},
        {"existing file", Target::ExistingFile, 4096, 0644, cur, 022, 0, plain},
        {"100-byte file grows to 4096", Target::ExistingFile, 100, 0644, cur, 022, 0, plain},
        {"5000-byte file cut to 4096", Target::ExistingFile, 5000, 0644, cur, 022, 0, plain},
        {"read-only file (0444), unprivileged", Target::ExistingFile, 4096, 0444, Who::Unprivileged,
         022, EACCES, plain},
        // The kernel would let root write; the save still refuses.
        {"read-only file (0444), as root", Target::ExistingFile, 4096, 0444, Who::Root, 022, EACCES,
         plain},
        // Write bits for others only: the owner may not write, root may.
        {"owner may not write (0466), unprivileged", Target::ExistingFile, 4096, 0466,
         Who::Unprivileged, 022, EACCES, plain},
        {"owner may not write (0466), as root", Target::ExistingFile, 4096, 0466, Who::Root, 022, 0,
         plain},
        {"mode 0640 kept", Target::ExistingFile, 4096, 0640, cur, 022, 0, plain},
        {"mode 0606 kept under umask 077", Target::ExistingFile, 4096, 0606, cur, 077, 0, plain},
        {"folder as target",
         Target::Folder,
         0,
         0755,
         cur,
         022,
         EISDIR,
         {QStringLiteral("layout.bin"), QStringLiteral("layout.bin/inside.bin")}},
        {"missing folder", Target::MissingFolder, 0, 0, cur, 022, ENOENT, {}},
        {"empty name", Target::EmptyName, 0, 0, cur, 022, ENOENT, {}},
        {"link to a file", Target::Link, 4096, 0644, cur, 022, 0, link},
        {"link to a link",
         Target::LinkToLink,
         4096,
         0644,
         cur,
         022,
         0,
         {QStringLiteral("a.bin"), QStringLiteral("b.bin"), QStringLiteral("real.bin")}},
        {"link into a subfolder",
         Target::LinkIntoSubfolder,
         4096,
         0644,
         cur,
         022,
         0,
         {QStringLiteral("link.bin"), QStringLiteral("sub"), QStringLiteral("sub/real.bin")}},
        {"links in a loop",
         Target::LinkLoop,
         0,
         0,
         cur,
         022,
         ELOOP,
         {QStringLiteral("layout.bin"), QStringLiteral("other.bin")}},
        // Neither a file nor a folder: a rename over it would replace it.
        {"named pipe as target", Target::Fifo, 0, 0644, cur, 022, EINVAL, plain},
        {"stale temporary from a killed save",
         Target::StaleTemporary,
         4096,
         0644,
         cur,
         022,
         0,
         {stale, QStringLiteral("layout.bin")}},
        {"stale temporary is a link to another file",
         Target::StaleTemporaryLink,
         4096,
         0644,
         cur,
         022,
         0,
         {stale, QStringLiteral("layout.bin"), QStringLiteral("victim.bin")}},
        // The file may be written, but no new file may be made beside it: it
        // is written in place.
        {"read-only folder (0555), unprivileged", Target::ReadOnlyFolder, 4096, 0644,
         Who::Unprivileged, 022, 0, plain},
        {"full disk",
         Target::FullDisk,
         4096,
         0644,
         Who::Root,
         022,
         ENOSPC,
         {QStringLiteral("disk"), QStringLiteral("disk/filler"),
          QStringLiteral("disk/layout.bin")}},
    };
    for (const auto &c : cases) {
        for (const Way way : {Way::Store, Way::Buffer}) {
            QTest::addRow("%s, from %s", c.name, wayName(way))
                << way << c.target << c.oldSize << c.oldMode << c.who << c.mask << c.error
                << c.names;
        }
    }
}

// Builds the target, records the folder, saves as the chosen user and checks the result. A refused
// save must have changed nothing; one that went through must have the new bytes, the right mode
// and owner, and links and other files left alone.
void TestLayoutFile::save()
{
    QFETCH(Way, way);
    QFETCH(Target, target);
    QFETCH(int, oldSize);
    QFETCH(int, oldMode);
    QFETCH(Who, who);
    QFETCH(int, mask);
    QFETCH(int, error);
    QFETCH(QStringList, names);

    // The full-disk row has to mount a filesystem as well, so it asks for more than the right to
    // handle files.
    if (who == Who::Root &&
        !rowRunsAsRoot(target == Target::FullDisk ? RootFor::FilesAndMounts : RootFor::Files))
        return;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    const UmaskScope umaskScope{mode_t(mask)};
    // Declared after dir, so that they end before dir is removed: the disk is
    // unmounted, and a read-only folder may be written again.
    std::unique_ptr<Mount> disk;
    std::unique_ptr<CurrentFolderScope> currentFolder;
    struct FolderMode
    {
        QString path;
        // The path is set for the read-only folder alone. Entries cannot be removed from a folder
        // without write permission, so the owner gets it back before dir cleans up.
        ~FolderMode()
        {
            if (!path.isEmpty())
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } folderMode;

    const QByteArray oldBytes = fileCodes(oldSize);
    QString argument = root + QStringLiteral("/layout.bin"); // given to the save
    QString file = argument; // holds the layout afterwards; empty if none should
    // True where a regular file was there whose mode and owner the save must keep. It is false for
    // a folder or a pipe as well, although the name is taken.
    bool existed = true;
    QMap<QString, QString> links; // link -> its text
    switch (target) {
    case Target::NewFile:
        existed = false;
        break;
    case Target::RelativeName:
        existed = false;
        // The save gets the bare name, while file keeps the full path, so the checks do not depend
        // on the current folder.
        currentFolder = std::make_unique<CurrentFolderScope>(root);
        QVERIFY(currentFolder->ok());
        argument = QStringLiteral("layout.bin");
        break;
    case Target::ExistingFile:
    case Target::ReadOnlyFolder:
        QVERIFY(putFile(file, oldBytes, mode_t(oldMode)));
        break;
    case Target::Folder:
        existed = false;
        QVERIFY(makeFolder(argument, mode_t(oldMode)));
        // A file inside lets the list of names show whether the folder kept its contents.
        QVERIFY(putFile(argument + QStringLiteral("/inside.bin"), fileCodes(300), 0644));
        file.clear();
        break;
    case Target::MissingFolder:
        existed = false;
        argument = root + QStringLiteral("/missing/layout.bin");
        file.clear();
        break;
    case Target::EmptyName:
        existed = false;
        argument.clear();
        file.clear();
        break;
    case Target::Link:
        // The cases with links just note them here; the file and the links are made after the
        // switch.
        links.insert(root + QStringLiteral("/link.bin"), QStringLiteral("real.bin"));
        break;
    case Target::LinkToLink:
        links.insert(root + QStringLiteral("/a.bin"), QStringLiteral("b.bin"));
        links.insert(root + QStringLiteral("/b.bin"), QStringLiteral("real.bin"));
        break;
    case Target::LinkIntoSubfolder:
        QVERIFY(QDir(root).mkdir(QStringLiteral("sub")));
        links.insert(root + QStringLiteral("/link.bin"), QStringLiteral("sub/real.bin"));
        break;
    case Target::LinkLoop:
        existed = false;
        file.clear();
        // The two links name each other, so following either one never ends and the system answers
        // ELOOP.
        QVERIFY(makeLink(QStringLiteral("other.bin"), argument));
        QVERIFY(makeLink(QStringLiteral("layout.bin"), root + QStringLiteral("/other.bin")));
        break;
    case Target::Fifo:
        existed = false;
        file.clear();
        // Nobody reads from this pipe, so a save that opened it for writing in the ordinary
        // blocking way would hang instead of failing.
        QCOMPARE(::mkfifo(encoded(argument).constData(), mode_t(oldMode)), 0);
        break;
    case Target::StaleTemporary:
        QVERIFY(putFile(file, oldBytes, mode_t(oldMode)));
        // The leftover has its own size and is read-only. The save must go through beside it, and
        // the last loop checks that its 1000 bytes are still the same.
        QVERIFY(
            putFile(root + QStringLiteral("/.layout.bin.q9save-x0x0x0x0"), fileCodes(1000), 0444));
        break;
    case Target::StaleTemporaryLink:
        QVERIFY(putFile(file, oldBytes, mode_t(oldMode)));
        // If a save wrote through the leftover link, these 300 bytes would change, which the last
        // loop would find.
        QVERIFY(putFile(root + QStringLiteral("/victim.bin"), fileCodes(300), 0644));
        QVERIFY(makeLink(QStringLiteral("victim.bin"),
                         root + QStringLiteral("/.layout.bin.q9save-x0x0x0x0")));
        break;
    case Target::FullDisk: {
        const QString folder = root + QStringLiteral("/disk");
        QVERIFY(QDir(root).mkdir(QStringLiteral("disk")));
        // The mount comes before any file is made in the folder, because it hides whatever the
        // folder held before.
        disk = std::make_unique<Mount>(Mount::Kind::SmallDisk, folder);
        if (!disk->mounted()) {
            qWarning("FULL-DISK CASE NOT CHECKED: cannot mount a tmpfs on %s: %s",
                     qPrintable(folder), qPrintable(disk->error()));
            QSKIP("cannot mount a tmpfs: the full-disk case was NOT checked");
        }
        argument = file = folder + QStringLiteral("/layout.bin");
        // The old layout goes in while there is room; the filler then takes the rest.
        QVERIFY(putFile(file, oldBytes, mode_t(oldMode)));
        QVERIFY(fillDisk(folder + QStringLiteral("/filler")));
        // Confirms that the disk is really too full for a second layout. A negative count is not
        // accepted as full.
        QVERIFY2(freeBytes(folder) >= 0 && freeBytes(folder) < LayoutSize,
                 qPrintable(QStringLiteral("%1 bytes free").arg(freeBytes(folder))));
        break;
    }
    }
    if (!links.isEmpty()) {
        // QMap sorts by key, so for a.bin and b.bin the first key is the start of the chain and
        // the last text names the real file. The save gets a.bin and the checks look at real.bin.
        argument = links.firstKey();
        file = root + u'/' + links.last();
        QVERIFY(putFile(file, oldBytes, mode_t(oldMode)));
        for (auto it = links.cbegin(); it != links.cend(); ++it)
            QVERIFY(makeLink(it.value(), it.key()));
    }
    if (target == Target::ReadOnlyFolder) {
        folderMode.path = root;
        // Taken away last, since the layout file had to be created in this folder first.
        QVERIFY(QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther));
    }
    // The hand-over comes before stat and the snapshot, so the owner recorded as old is the one
    // the save has to keep.
    QVERIFY(giveToNobody(root));

    struct stat old = {};
    if (existed)
        QCOMPARE(::stat(encoded(file).constData(), &old), 0);
    // Folder times are left out because making and removing a file beside the target changes them
    // even when the contents end up the same.
    const Snapshot before = snapshot(root, FolderTimes::Ignored);
    // Everything else in the folder, to be left as it was.
    Snapshot others = before;
    others.remove(QDir(root).relativeFilePath(file));

    const QByteArray bytes = savedCodes();
    // In the buffer's way the store keeps storeCodes(), so a save that took its bytes from the
    // store would write the wrong ones.
    if (way == Way::Store)
        setStore(bytes);
    const int descriptors = openDescriptorCount();
    QVERIFY(descriptors > 0);
    SaveResult result;
    {
        ActAs user(who);
        QVERIFY2(user.ok(), user.failure());
        // Checks the setup: in the unprivileged rows the file can be opened for writing exactly
        // where the save is expected to work, the read-only folder included.
        if (who == Who::Unprivileged)
            QCOMPARE(openError(file, O_WRONLY), error == 0 ? 0 : EACCES);
        // Root can open even the 0444 file for writing, so the EACCES expected for that row has to
        // come from the save itself.
        if (who == Who::Root)
            QCOMPARE(openError(file, O_WRONLY), 0);
        // Both ways fill result, so one set of checks serves them. The store's way also returns
        // whether the save went through.
        if (way == Way::Store)
            QCOMPARE(WriteLayoutFile(argument.toStdString(), &result), error == 0);
        else
            result = saveLayout(encoded(argument).toStdString(), layoutBytes(bytes));
    }

    QCOMPARE(openDescriptorCount(), descriptors);
    QVERIFY2(result.error == error, result.reason().c_str());
    QCOMPARE(result.ok(), error == 0);
    // The system's own words for the error.
    QCOMPARE(QString::fromStdString(result.reason()),
             QString::fromLocal8Bit(std::strerror(result.error)));
    // In the store's way the store must still hold what was saved; in the buffer's way, what
    // init() put there.
    const QByteArray kept = way == Way::Store ? bytes : storeCodes();
    QVERIFY2(store() == kept, "the save changed the store");
    QCOMPARE(namesIn(root), names);
    // For the full disk this means that the old 4096 bytes must survive a save that ran out of
    // room. The checks further down describe a finished save, so the row ends here.
    if (error != 0) {
        // A refused save leaves everything as it was.
        QCOMPARE(differences(before, snapshot(root, FolderTimes::Ignored)), QString());
        return;
    }
    QVERIFY2(fileBytes(file) == bytes, difference(fileBytes(file), bytes).constData());
    struct stat now;
    // lstat does not follow links, so a link left in place of the file would fail the next check.
    QCOMPARE(::lstat(encoded(file).constData(), &now), 0);
    QVERIFY(S_ISREG(now.st_mode));
    // A new file gets 0666 less the umask: 0644 under 022 and 0600 under 077. An existing one
    // keeps its mode, so 0606 stays 0606 even under 077.
    QCOMPARE(now.st_mode & 07777, existed ? old.st_mode & 07777 : 0666 & ~mode_t(mask));
    if (existed) {
        QCOMPARE(now.st_uid, old.st_uid);
        QCOMPARE(now.st_gid, old.st_gid);
    }
    // A save by way of a link must write the file behind it. Had it replaced the link with a file,
    // linkText() would give a null string here.
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        QCOMPARE(linkText(it.key()), it.value());
    // The saved file was taken out of this list earlier. Folders and links have no bytes of their
    // own to compare, so they are passed over.
    for (auto it = others.cbegin(); it != others.cend(); ++it) {
        if (S_ISREG(it->mode))
            QVERIFY2(Fixtures::readFile(root + u'/' + it.key()) == it->bytes, qPrintable(it.key()));
    }
}

// No window is used, so the test runs without a display.
QTEST_GUILESS_MAIN(TestLayoutFile)
#include "tst_layoutfile.moc"
