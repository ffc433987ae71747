// SPDX-License-Identifier: MIT
// The layout store and its files: what a read leaves in the store, what a
// write leaves on disk, as root and as an ordinary user.

#include "Layout.h"

#include <Fixtures.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Fixtures;

namespace {

enum class Who { Current, Unprivileged, Root };
enum class Source { File, Missing, Folder };
enum class Target {
    NewFile,
    RelativeName,
    ExistingFile,
    Folder,
    MissingFolder,
    Link,
    LinkToLink,
    LinkIntoSubfolder,
    StaleTemporary,
    StaleTemporaryLink,
    FullDisk
};

// Seeded codes, so that a byte that lands at the wrong offset shows. The
// store's codes have the high bit clear and a file's have it set, so the two
// never agree at any offset, and neither is ever 0.
QByteArray storeCodes()
{
    return seededBytes(1, LayoutSize, 0x01, 0x7F);
}

QByteArray fileCodes(int size)
{
    return seededBytes(2, size, 0x81, 0xFF);
}

bool makeFolder(const QString &path, mode_t mode)
{
    return ::mkdir(encoded(path).constData(), mode) == 0 &&
           ::chmod(encoded(path).constData(), mode) == 0;
}

bool makeLink(const QString &text, const QString &link)
{
    return ::symlink(encoded(text).constData(), encoded(link).constData()) == 0;
}

QString linkText(const QString &link)
{
    char text[4096];
    const ssize_t length = ::readlink(encoded(link).constData(), text, sizeof text);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(text, int(length)));
}

class UmaskScope
{
public:
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_old); }
    UmaskScope(const UmaskScope &) = delete;
    UmaskScope &operator=(const UmaskScope &) = delete;

private:
    mode_t m_old;
};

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

Q_DECLARE_METATYPE(Who)
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Target)

class TestLayoutStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readFile_data();
    void readFile();
    void controlBytesSurviveReadAndWrite();
    void readWithoutWaiting_data();
    void readWithoutWaiting();

    void writeFile_data();
    void writeFile();
    void writePutsTileAtItsOffset_data();
    void writePutsTileAtItsOffset();
};

void TestLayoutStore::init()
{
    clearStore();
}

void TestLayoutStore::cleanup()
{
    clearStore();
}

void TestLayoutStore::readFile_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Who>("who");
    QTest::addColumn<bool>("zeroStore");
    // How many leading tiles take the file's bytes; the rest keep theirs.
    QTest::addColumn<int>("delivered");

    const auto file = Source::File;
    QTest::newRow("empty file") << file << 0 << 0644 << Who::Current << false << 0;
    QTest::newRow("100 bytes") << file << 100 << 0644 << Who::Current << false << 100;
    QTest::newRow("4095 bytes") << file << 4095 << 0644 << Who::Current << false << 4095;
    QTest::newRow("4096 bytes") << file << 4096 << 0644 << Who::Current << false << 4096;
    QTest::newRow("5000 bytes") << file << 5000 << 0644 << Who::Current << false << 4096;
    QTest::newRow("100 bytes into an all-zero store")
        << file << 100 << 0644 << Who::Current << true << 100;
    QTest::newRow("4096 bytes into an all-zero store")
        << file << 4096 << 0644 << Who::Current << true << 4096;
    QTest::newRow("missing file") << Source::Missing << 0 << 0 << Who::Current << false << 0;
    QTest::newRow("folder") << Source::Folder << 0 << 0755 << Who::Current << false << 0;
    QTest::newRow("unreadable file (000), unprivileged")
        << file << 4096 << 0000 << Who::Unprivileged << false << 0;
    QTest::newRow("unreadable file (000), as root")
        << file << 4096 << 0000 << Who::Root << false << 4096;
}

void TestLayoutStore::readFile()
{
    QFETCH(Source, source);
    QFETCH(int, size);
    QFETCH(int, mode);
    QFETCH(Who, who);
    QFETCH(bool, zeroStore);
    QFETCH(int, delivered);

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
    QVERIFY(giveToNobody(dir.path()));
    const QStringList names = namesIn(dir.path());

    const QByteArray before = zeroStore ? QByteArray(LayoutSize, 0) : storeCodes();
    setStore(before);
    const int descriptors = openDescriptorCount();
    QVERIFY(descriptors > 0);
    {
        std::optional<Unprivileged> user;
        if (who == Who::Unprivileged) {
            user.emplace();
            QVERIFY2(user->ok(), "could not act as the user nobody");
            QVERIFY(user->wasRoot() ? ::geteuid() == NobodyUid : ::geteuid() != 0);
            QCOMPARE(openError(path, O_RDONLY), EACCES);
        }
        if (who == Who::Root)
            QCOMPARE(openError(path, O_RDONLY), 0);
        ReadLayoutFile(path.toStdString());
    }

    QCOMPARE(openDescriptorCount(), descriptors);
    QByteArray expected = before;
    expected.replace(0, delivered, bytes.left(delivered));
    QVERIFY2(store() == expected, difference(store(), expected).constData());
    QCOMPARE(namesIn(dir.path()), names);
}

// What a read finds in files that are no plain file, where a read that waits
// for more would wait for ever. Each read gets 10 s: the alarm then ends the
// test program.
void TestLayoutStore::readWithoutWaiting_data()
{
    QTest::addColumn<QString>("device"); // a device to link to, else a named pipe
    // Bytes waiting in the pipe, -1 for a pipe that nobody holds open.
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("bytesRead");
    QTest::addColumn<bool>("longer");

    QTest::newRow("named pipe, nobody writing") << QString() << -1 << 0 << false;
    QTest::newRow("named pipe, writer open, nothing written") << QString() << 0 << 0 << false;
    QTest::newRow("named pipe, writer open, 100 bytes") << QString() << 100 << 100 << false;
    QTest::newRow("named pipe, writer open, 4096 bytes") << QString() << 4096 << 4096 << false;
    QTest::newRow("named pipe, writer open, 5000 bytes") << QString() << 5000 << 4096 << true;
    QTest::newRow("/dev/null") << QStringLiteral("/dev/null") << 0 << 0 << false;
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero") << 0 << 4096 << true;
}

void TestLayoutStore::readWithoutWaiting()
{
    QFETCH(QString, device);
    QFETCH(int, waiting);
    QFETCH(int, bytesRead);
    QFETCH(bool, longer);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layout.bin"));
    int writer = -1;
    const auto closeWriter = qScopeGuard([&writer] {
        if (writer >= 0)
            ::close(writer);
    });
    const QByteArray bytes = fileCodes(qMax(waiting, 0));
    if (!device.isEmpty()) {
        QVERIFY(makeLink(device, path));
    } else {
        QVERIFY(::mkfifo(encoded(path).constData(), 0644) == 0);
        if (waiting >= 0) {
            // Open for reading too, so that this open does not wait.
            writer = ::open(encoded(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(writer >= 0);
            QCOMPARE(::write(writer, bytes.constData(), size_t(bytes.size())),
                     ssize_t(bytes.size()));
        }
    }

    LayoutBytes layout;
    layout.fill(0xEE);
    const int descriptors = openDescriptorCount();
    ::signal(SIGALRM, [](int) {
        static const char message[] = "FAIL!  : the read still waits after 10 s\n";
        (void)!::write(STDERR_FILENO, message, sizeof message - 1);
        ::_exit(1);
    });
    ::alarm(10);
    const ReadResult result = readLayout(encoded(path).toStdString(), layout);
    ::alarm(0);
    QCOMPARE(openDescriptorCount(), descriptors);
    QVERIFY(result.opened);
    QCOMPARE(result.error, 0);
    QCOMPARE(int(result.bytesRead), bytesRead);
    QCOMPARE(result.longer, longer);
    QByteArray expected(LayoutSize, char(0xEE));
    expected.replace(0, bytesRead,
                     device == u"/dev/zero" ? QByteArray(bytesRead, '\0') : bytes.left(bytesRead));
    const QByteArray seen(reinterpret_cast<const char *>(layout.data()), LayoutSize);
    QVERIFY2(seen == expected, difference(seen, expected).constData());
}

// Bytes that text-mode reading or writing would turn into something else:
// CR, LF and CR LF, the DOS end-of-file mark 0x1A, 0x00 and 0xFF.
void TestLayoutStore::controlBytesSurviveReadAndWrite()
{
    QByteArray bytes = fileCodes(LayoutSize);
    const std::pair<int, char> placed[] = {{0, '\x00'},    {13, '\x0D'},   {26, '\x1A'},
                                           {64, '\x0A'},   {255, '\xFF'},  {1000, '\x0D'},
                                           {1001, '\x0A'}, {2048, '\x00'}, {4095, '\x1A'}};
    for (const auto &[offset, code] : placed)
        bytes[offset] = code;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    const QString copy = dir.filePath(QStringLiteral("copy.bin"));
    QVERIFY(putFile(source, bytes, 0644));

    setStore(storeCodes());
    ReadLayoutFile(source.toStdString());
    QVERIFY2(store() == bytes, difference(store(), bytes).constData());
    QVERIFY(WriteLayoutFile(copy.toStdString()));
    QVERIFY2(fileBytes(copy) == bytes, difference(fileBytes(copy), bytes).constData());
}

void TestLayoutStore::writeFile_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<Who>("who");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("saved");
    // Everything in the test's folder afterwards, relative to it.
    QTest::addColumn<QStringList>("names");

    const auto cur = Who::Current;
    const QStringList plain{QStringLiteral("layout.bin")};
    const QStringList link{QStringLiteral("link.bin"), QStringLiteral("real.bin")};

    QTest::newRow("new file, umask 022")
        << Target::NewFile << 0 << 0 << cur << 022 << true << plain;
    QTest::newRow("new file, umask 077")
        << Target::NewFile << 0 << 0 << cur << 077 << true << plain;
    QTest::newRow("new file by a relative name")
        << Target::RelativeName << 0 << 0 << cur << 022 << true << plain;
    QTest::newRow("100-byte file grows to 4096")
        << Target::ExistingFile << 100 << 0644 << cur << 022 << true << plain;
    QTest::newRow("5000-byte file cut to 4096")
        << Target::ExistingFile << 5000 << 0644 << cur << 022 << true << plain;
    QTest::newRow("read-only file (0444), unprivileged")
        << Target::ExistingFile << 4096 << 0444 << Who::Unprivileged << 022 << false << plain;
    QTest::newRow("read-only file (0444), as root")
        << Target::ExistingFile << 4096 << 0444 << Who::Root << 022 << false << plain;
    // Write bits for others only: the owner may not write, root may.
    QTest::newRow("owner may not write (0466), unprivileged")
        << Target::ExistingFile << 4096 << 0466 << Who::Unprivileged << 022 << false << plain;
    QTest::newRow("owner may not write (0466), as root")
        << Target::ExistingFile << 4096 << 0466 << Who::Root << 022 << true << plain;
    QTest::newRow("mode 0640 kept")
        << Target::ExistingFile << 4096 << 0640 << cur << 022 << true << plain;
    QTest::newRow("mode 0606 kept under umask 077")
        << Target::ExistingFile << 4096 << 0606 << cur << 077 << true << plain;
    QTest::newRow("folder as target")
        << Target::Folder << 0 << 0755 << cur << 022 << false
        << QStringList{QStringLiteral("layout.bin"), QStringLiteral("layout.bin/inside.bin")};
    QTest::newRow("missing folder")
        << Target::MissingFolder << 0 << 0 << cur << 022 << false << QStringList();
    QTest::newRow("link to a file") << Target::Link << 4096 << 0644 << cur << 022 << true << link;
    QTest::newRow("link to a link") << Target::LinkToLink << 4096 << 0644 << cur << 022 << true
                                    << QStringList{QStringLiteral("a.bin"), QStringLiteral("b.bin"),
                                                   QStringLiteral("real.bin")};
    QTest::newRow("link into a subfolder")
        << Target::LinkIntoSubfolder << 4096 << 0644 << cur << 022 << true
        << QStringList{QStringLiteral("link.bin"), QStringLiteral("sub"),
                       QStringLiteral("sub/real.bin")};
    // Another save's file, of a save that was killed or is still under way,
    // is not this save's to touch.
    const QString stale = QStringLiteral(".layout.bin.q9save-x0x0x0x0");
    QTest::newRow("stale temporary from a killed save")
        << Target::StaleTemporary << 4096 << 0644 << cur << 022 << true
        << QStringList{stale, QStringLiteral("layout.bin")};
    QTest::newRow("stale temporary is a link to another file")
        << Target::StaleTemporaryLink << 4096 << 0644 << cur << 022 << true
        << QStringList{stale, QStringLiteral("layout.bin"), QStringLiteral("victim.bin")};
    QTest::newRow("full disk") << Target::FullDisk << 4096 << 0644 << Who::Root << 022 << false
                               << QStringList{QStringLiteral("disk"), QStringLiteral("disk/filler"),
                                              QStringLiteral("disk/layout.bin")};
}

void TestLayoutStore::writeFile()
{
    QFETCH(Target, target);
    QFETCH(int, oldSize);
    QFETCH(int, oldMode);
    QFETCH(Who, who);
    QFETCH(int, mask);
    QFETCH(bool, saved);
    QFETCH(QStringList, names);

    if (who == Who::Root &&
        !rowRunsAsRoot(target == Target::FullDisk ? RootFor::FilesAndMounts : RootFor::Files))
        return;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    const UmaskScope umaskScope{mode_t(mask)};
    // Declared after dir, so that they end before it is removed.
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<CurrentFolderScope> currentFolder;

    const QByteArray oldBytes = fileCodes(oldSize);
    QString argument = root + QStringLiteral("/layout.bin"); // given to WriteLayoutFile
    QString file = argument; // holds the layout afterwards; empty if none should
    bool existed = true;
    QMap<QString, QString> links; // link -> its text
    switch (target) {
    case Target::NewFile:
        existed = false;
        break;
    case Target::RelativeName:
        existed = false;
        currentFolder = std::make_unique<CurrentFolderScope>(root);
        QVERIFY(currentFolder->ok());
        argument = QStringLiteral("layout.bin");
        break;
    case Target::ExistingFile:
        QVERIFY(putFile(file, oldBytes, mode_t(oldMode)));
        break;
    case Target::Folder:
        existed = false;
        QVERIFY(makeFolder(argument, mode_t(oldMode)));
        QVERIFY(putFile(argument + QStringLiteral("/inside.bin"), fileCodes(300), 0644));
        file.clear();
        break;
    case Target::MissingFolder:
        existed = false;
        argument = root + QStringLiteral("/missing/layout.bin");
        file.clear();
        break;
    case Target::Link:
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
    case Target::StaleTemporary:
        QVERIFY(putFile(file, oldBytes, mode_t(oldMode)));
        QVERIFY(
            putFile(root + QStringLiteral("/.layout.bin.q9save-x0x0x0x0"), fileCodes(1000), 0444));
        break;
    case Target::StaleTemporaryLink:
        QVERIFY(putFile(file, oldBytes, mode_t(oldMode)));
        QVERIFY(putFile(root + QStringLiteral("/victim.bin"), fileCodes(300), 0644));
        QVERIFY(makeLink(QStringLiteral("victim.bin"),
                         root + QStringLiteral("/.layout.bin.q9save-x0x0x0x0")));
        break;
    case Target::FullDisk: {
        const QString folder = root + QStringLiteral("/disk");
        QVERIFY(QDir(root).mkdir(QStringLiteral("disk")));
        disk = std::make_unique<SmallDisk>(folder);
        if (!disk->mounted()) {
            qWarning("FULL-DISK CASE NOT CHECKED: cannot mount a tmpfs on %s: %s",
                     qPrintable(folder), std::strerror(disk->error()));
            QSKIP("cannot mount a tmpfs: the full-disk case was NOT checked");
        }
        argument = file = folder + QStringLiteral("/layout.bin");
        QVERIFY(putFile(file, oldBytes, mode_t(oldMode)));
        QVERIFY(fillDisk(folder + QStringLiteral("/filler")));
        QVERIFY2(freeBytes(folder) >= 0 && freeBytes(folder) < LayoutSize,
                 qPrintable(QStringLiteral("%1 bytes free").arg(freeBytes(folder))));
        break;
    }
    }
    if (!links.isEmpty()) {
        argument = links.firstKey();
        file = root + u'/' + links.last();
        QVERIFY(putFile(file, oldBytes, mode_t(oldMode)));
        for (auto it = links.cbegin(); it != links.cend(); ++it)
            QVERIFY(makeLink(it.value(), it.key()));
    }
    QVERIFY(giveToNobody(root));

    struct stat old = {};
    if (existed)
        QCOMPARE(::stat(encoded(file).constData(), &old), 0);
    // Everything else in the folder, to be left as it was.
    Snapshot others = snapshot(root);
    others.remove(QDir(root).relativeFilePath(file));

    setStore(storeCodes());
    const int descriptors = openDescriptorCount();
    QVERIFY(descriptors > 0);
    bool result = !saved;
    {
        std::optional<Unprivileged> user;
        if (who == Who::Unprivileged) {
            user.emplace();
            QVERIFY2(user->ok(), "could not act as the user nobody");
            QVERIFY(user->wasRoot() ? ::geteuid() == NobodyUid : ::geteuid() != 0);
            QCOMPARE(openError(file, O_WRONLY), EACCES);
        }
        if (who == Who::Root)
            QCOMPARE(openError(file, O_WRONLY), 0);
        result = WriteLayoutFile(argument.toStdString());
    }

    QCOMPARE(openDescriptorCount(), descriptors);
    QCOMPARE(result, saved);
    QCOMPARE(namesIn(root), names);
    if (!file.isEmpty()) {
        const QByteArray expected = saved ? storeCodes() : oldBytes;
        const QByteArray actual = fileBytes(file);
        QVERIFY2(actual == expected, difference(actual, expected).constData());
        struct stat now;
        QCOMPARE(::lstat(encoded(file).constData(), &now), 0);
        QVERIFY(S_ISREG(now.st_mode));
        QCOMPARE(now.st_mode & 07777, existed ? old.st_mode & 07777 : 0666 & ~mode_t(mask));
        if (existed) {
            QCOMPARE(now.st_uid, old.st_uid);
            QCOMPARE(now.st_gid, old.st_gid);
        }
    }
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        QCOMPARE(linkText(it.key()), it.value());
    for (auto it = others.cbegin(); it != others.cend(); ++it) {
        if (S_ISREG(it->mode) && names.contains(it.key()))
            QVERIFY2(Fixtures::readFile(root + u'/' + it.key()) == it->bytes, qPrintable(it.key()));
    }
}

void TestLayoutStore::writePutsTileAtItsOffset_data()
{
    QTest::addColumn<int>("tile");

    QTest::newRow("tile 0 (row 0, column 0)") << 0;
    QTest::newRow("tile 63 (row 0, column 63)") << 63;
    QTest::newRow("tile 64 (row 1, column 0)") << 64;
    QTest::newRow("tile 4095 (row 63, column 63)") << 4095;
}

void TestLayoutStore::writePutsTileAtItsOffset()
{
    QFETCH(int, tile);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layout.bin"));
    Layout[tile] = 0x27;
    QVERIFY(WriteLayoutFile(path.toStdString()));

    QByteArray expected(LayoutSize, '\0');
    expected[tile] = '\x27';
    QVERIFY2(fileBytes(path) == expected, difference(fileBytes(path), expected).constData());
}

QTEST_GUILESS_MAIN(TestLayoutStore)
#include "tst_layoutstore.moc"
