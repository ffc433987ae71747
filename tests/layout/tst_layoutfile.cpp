// SPDX-License-Identifier: MIT
// The file functions over a caller's buffer: what a read reports about the
// file it read, why a save failed in the system's words, and that neither
// touches the layout store.

#include <Layout.h>
#include <LayoutFile.h>

#include <Fixtures.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Fixtures;

namespace {

enum class Who { Current, Unprivileged, Root };
enum class Source { File, Missing, Folder };
enum class Target {
    NewFile,
    ExistingFile,
    Folder,
    MissingFolder,
    EmptyName,
    LinkLoop,
    Fifo,
    ReadOnlyFolder,
    FullDisk
};

// What the caller's buffer holds before a read, and the store all along:
// two seeded sequences that agree nowhere with the files' bytes.
QByteArray bufferCodes()
{
    return seededBytes(11, LayoutSize, 0x01, 0x7F);
}

QByteArray storeCodes()
{
    return seededBytes(12, LayoutSize, 0x01, 0x7F);
}

QByteArray fileCodes(int size)
{
    return seededBytes(13, size, 0x81, 0xFF);
}

} // namespace

Q_DECLARE_METATYPE(Who)
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Target)

class TestLayoutFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { setStore(storeCodes()); }
    void cleanup() { clearStore(); }

    void read_data();
    void read();
    void save_data();
    void save();
};

void TestLayoutFile::read_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Who>("who");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("bytesRead");
    QTest::addColumn<bool>("longer");
    QTest::addColumn<int>("error");

    const auto file = Source::File;
    const auto cur = Who::Current;
    QTest::newRow("empty file") << file << 0 << 0644 << cur << true << 0 << false << 0;
    QTest::newRow("100 bytes") << file << 100 << 0644 << cur << true << 100 << false << 0;
    QTest::newRow("4095 bytes") << file << 4095 << 0644 << cur << true << 4095 << false << 0;
    QTest::newRow("4096 bytes, exactly a layout")
        << file << 4096 << 0644 << cur << true << 4096 << false << 0;
    QTest::newRow("4097 bytes") << file << 4097 << 0644 << cur << true << 4096 << true << 0;
    QTest::newRow("1 MiB") << file << 1024 * 1024 << 0644 << cur << true << 4096 << true << 0;
    QTest::newRow("missing file") << Source::Missing << 0 << 0 << cur << false << 0 << false
                                  << ENOENT;
    // A folder opens for reading; the read is what fails.
    QTest::newRow("folder") << Source::Folder << 0 << 0755 << cur << true << 0 << false << EISDIR;
    QTest::newRow("unreadable file (000), unprivileged")
        << file << 4096 << 0000 << Who::Unprivileged << false << 0 << false << EACCES;
    QTest::newRow("unreadable file (000), as root")
        << file << 4096 << 0000 << Who::Root << true << 4096 << false << 0;
}

void TestLayoutFile::read()
{
    QFETCH(Source, source);
    QFETCH(int, size);
    QFETCH(int, mode);
    QFETCH(Who, who);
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
        QVERIFY(QDir().mkdir(path));
    QVERIFY(giveToNobody(dir.path()));
    const Snapshot before = snapshot(dir.path());

    LayoutBytes buffer = layoutBytes(bufferCodes());
    const int descriptors = openDescriptorCount();
    ReadResult result;
    {
        std::optional<Unprivileged> user;
        if (who == Who::Unprivileged) {
            user.emplace();
            QVERIFY2(user->ok(), "could not act as the user nobody");
            QVERIFY(user->wasRoot() ? ::geteuid() == NobodyUid : ::geteuid() != 0);
        }
        result = readLayout(encoded(path).toStdString(), buffer);
    }

    QCOMPARE(result.opened, opened);
    QCOMPARE(result.bytesRead, std::size_t(bytesRead));
    QCOMPARE(result.longer, longer);
    QVERIFY2(result.error == error, std::strerror(result.error));
    QCOMPARE(result.exact(), opened && error == 0 && bytesRead == LayoutSize && !longer);
    QByteArray expected = bufferCodes();
    expected.replace(0, bytesRead, bytes.left(bytesRead));
    QVERIFY2(bytesOf(buffer) == expected, difference(bytesOf(buffer), expected).constData());
    QVERIFY2(store() == storeCodes(), "a read into a buffer of its own changed the store");
    QCOMPARE(openDescriptorCount(), descriptors);
    QCOMPARE(differences(before, snapshot(dir.path())), QString());
}

void TestLayoutFile::save_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<Who>("who");
    // errno of the save, 0 for one that went through.
    QTest::addColumn<int>("error");

    const auto cur = Who::Current;
    QTest::newRow("new file") << Target::NewFile << cur << 0;
    QTest::newRow("existing file") << Target::ExistingFile << cur << 0;
    QTest::newRow("folder as target") << Target::Folder << cur << EISDIR;
    QTest::newRow("missing folder") << Target::MissingFolder << cur << ENOENT;
    QTest::newRow("empty name") << Target::EmptyName << cur << ENOENT;
    QTest::newRow("links in a loop") << Target::LinkLoop << cur << ELOOP;
    // Neither a file nor a folder: a rename over it would replace it.
    QTest::newRow("named pipe as target") << Target::Fifo << cur << EINVAL;
    // The file may be written, but no new file may be made beside it: it is
    // written in place.
    QTest::newRow("read-only folder (0555), unprivileged")
        << Target::ReadOnlyFolder << Who::Unprivileged << 0;
    QTest::newRow("full disk") << Target::FullDisk << Who::Root << ENOSPC;
}

void TestLayoutFile::save()
{
    QFETCH(Target, target);
    QFETCH(Who, who);
    QFETCH(int, error);

    if (who == Who::Root && !rowRunsAsRoot(RootFor::FilesAndMounts))
        return;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after dir, so that they end before dir is removed: the disk is
    // unmounted, and a read-only folder may be written again.
    std::unique_ptr<SmallDisk> disk;
    struct FolderMode
    {
        QString path;
        ~FolderMode()
        {
            if (!path.isEmpty())
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } folderMode;
    QString folder = dir.path();
    QString path = folder + QStringLiteral("/layout.bin");
    const QByteArray old = fileCodes(LayoutSize);
    switch (target) {
    case Target::NewFile:
        break;
    case Target::ExistingFile:
    case Target::ReadOnlyFolder:
        QVERIFY(putFile(path, old, 0644));
        break;
    case Target::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    case Target::MissingFolder:
        path = folder + QStringLiteral("/missing/layout.bin");
        break;
    case Target::EmptyName:
        path.clear();
        break;
    case Target::LinkLoop:
        QCOMPARE(::symlink("other.bin", encoded(path).constData()), 0);
        QCOMPARE(
            ::symlink("layout.bin", encoded(folder + QStringLiteral("/other.bin")).constData()), 0);
        break;
    case Target::Fifo:
        QCOMPARE(::mkfifo(encoded(path).constData(), 0644), 0);
        break;
    case Target::FullDisk:
        folder = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkdir(folder));
        disk = std::make_unique<SmallDisk>(folder);
        if (!disk->mounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs (%1): the full-disk case was "
                                            "NOT checked")
                                 .arg(QString::fromLocal8Bit(std::strerror(disk->error())))));
        path = folder + QStringLiteral("/layout.bin");
        QVERIFY(putFile(path, old, 0644));
        QVERIFY(fillDisk(folder + QStringLiteral("/filler")));
        break;
    }
    if (target == Target::ReadOnlyFolder) {
        folderMode.path = dir.path();
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup |
                                                      QFile::ReadOther | QFile::ExeOther));
    }
    QVERIFY(giveToNobody(dir.path()));
    const Snapshot before = snapshot(dir.path(), FolderTimes::Ignored);

    const QByteArray bytes = seededBytes(14, LayoutSize);
    SaveResult result;
    {
        std::optional<Unprivileged> user;
        if (who == Who::Unprivileged) {
            user.emplace();
            QVERIFY2(user->ok(), "could not act as the user nobody");
            QVERIFY(user->wasRoot() ? ::geteuid() == NobodyUid : ::geteuid() != 0);
            QCOMPARE(openError(path, O_WRONLY), 0);
        }
        result = saveLayout(encoded(path).toStdString(), layoutBytes(bytes));
    }

    QVERIFY2(result.error == error, result.reason().c_str());
    QCOMPARE(result.ok(), error == 0);
    // The system's own words for the error.
    QCOMPARE(QString::fromStdString(result.reason()),
             QString::fromLocal8Bit(std::strerror(result.error)));
    QVERIFY2(store() == storeCodes(), "a save of a buffer of its own changed the store");
    if (error == 0) {
        QVERIFY2(fileBytes(path) == bytes, difference(fileBytes(path), bytes).constData());
        return;
    }
    // A refused save leaves everything as it was.
    QCOMPARE(differences(before, snapshot(dir.path(), FolderTimes::Ignored)), QString());
}

QTEST_GUILESS_MAIN(TestLayoutFile)
#include "tst_layoutfile.moc"
