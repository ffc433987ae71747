// SPDX-License-Identifier: MIT
// Every output our programs write, onto every hostile target: the editor's
// save (the function its Save calls, in a child), q9layout build -o, render
// -o and tiled-extension, each onto a link planted in a shared sticky folder
// (with the kernel's protected_symlinks at 0 and at 1), its own input, a file
// nobody may write, another user's file, a file with a second hard link, a
// link loop, a 255-byte name, a full disk, and a kill or a file-size limit in
// the middle of the write. Each row compares the bytes, mode, owner and link
// count of what is there afterwards and lists the folders, so that nothing
// left behind goes unseen.
//
// The programs are those beside this test, or those in the folder that
// Q9_PROGRAMS_UNDER_TEST names, so that the same table can be run against
// another build.

#include "tests/faults/FaultFixtures.h"
#include "tests/faults/KnownContent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Fixtures;

namespace {

enum class Writer { Save, Build, Render, TiledExtension };

enum class Hostile {
    OwnLink, // not hostile: the user's own link, which every output follows
    PlantedLink,
    OwnInput,
    ReadOnly,
    OtherOwner,
    SecondHardLink,
    LinkLoop,
    LongestName,
    FullDisk,
    Terminated,
    TerminatedOnFat, // a named temporary file, where FUSE has no unnamed one
    SizeLimit,
};

constexpr uid_t StrangerUid = 4321;

QString programs()
{
    return Faults::programsUnderTest();
}

QString program(const char *name)
{
    return Faults::programUnderTest(name);
}

QByteArray layoutBytes()
{
    return Fixtures::bytesOf(versionBytes(Version::A));
}

// The text form of bytes, as q9layout text prints it.
QByteArray textOf(const QByteArray &bytes)
{
    QByteArray text;
    for (int i = 0; i < bytes.size(); ++i) {
        text += QByteArray::number(quint8(bytes[i]), 16).rightJustified(2, '0').toUpper();
        text += i % 64 == 63 ? '\n' : ' ';
    }
    return text;
}

// What a target is, as a row compares it: bytes, mode, owner and links.
struct Carried
{
    bool exists = false;
    QByteArray bytes;
    mode_t mode = 0;
    uid_t owner = 0;
    nlink_t links = 0;
};

Carried carriedAt(const QString &path)
{
    Carried carried;
    struct stat status;
    if (::stat(encoded(path).constData(), &status) != 0)
        return carried;
    carried.exists = true;
    carried.bytes = readFile(path);
    carried.mode = status.st_mode & 07777;
    carried.owner = status.st_uid;
    carried.links = status.st_nlink;
    return carried;
}

QString describe(const Carried &carried)
{
    if (!carried.exists)
        return QStringLiteral("no file");
    return QStringLiteral("%1 bytes, mode %2, owner %3, %4 link(s)")
        .arg(carried.bytes.size())
        .arg(carried.mode, 4, 8, QChar(u'0'))
        .arg(carried.owner)
        .arg(carried.links);
}

bool readSetting(const char *path, QByteArray &value)
{
    QFile file{QString::fromLatin1(path)};
    if (!file.open(QIODevice::ReadOnly))
        return false;
    value = file.readAll().trimmed();
    return true;
}

bool writeSetting(const char *path, const QByteArray &value)
{
    QFile file{QString::fromLatin1(path)};
    return file.open(QIODevice::WriteOnly) && file.write(value + '\n') == value.size() + 1 &&
           file.flush();
}

const char ProtectedSymlinks[] = "/proc/sys/fs/protected_symlinks";

} // namespace

Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(Hostile)

class TestOutputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileTargets_data();
    void hostileTargets();

private:
    QTemporaryDir m_reference;
    QByteArray m_png; // what render makes of the layout, in a folder of its own
};

void TestOutputs::initTestCase()
{
    QVERIFY(m_reference.isValid());
    const QString layout = m_reference.filePath(QStringLiteral("in.bin"));
    QVERIFY(writeFile(layout, layoutBytes()));
    const QString png = m_reference.filePath(QStringLiteral("out.png"));
    const ChildRun render = runChild(
        program("q9layout"), {QStringLiteral("render"), layout, QStringLiteral("-o"), png}, {});
    QVERIFY2(render.finished && render.exitCode == 0, qPrintable(render.output));
    m_png = readFile(png);
    QVERIFY(m_png.size() > 8192);
    qInfo("the programs under test: %s", qPrintable(programs()));
}

void TestOutputs::hostileTargets_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Hostile>("hostile");
    QTest::addColumn<int>("protectedSymlinks"); // -1: as the host has it

    const struct
    {
        const char *name;
        Writer writer;
    } writers[] = {
        {"editor's save", Writer::Save},
        {"build -o", Writer::Build},
        {"render -o", Writer::Render},
        {"tiled-extension", Writer::TiledExtension},
    };
    for (const auto &w : writers) {
        QTest::addRow("%s, the user's own link", w.name) << w.writer << Hostile::OwnLink << -1;
        for (int setting : {0, 1})
            QTest::addRow("%s, planted link, protected_symlinks %d", w.name, setting)
                << w.writer << Hostile::PlantedLink << setting;
        // The editor saves its own input by design, and tiled-extension reads
        // its files whole before it writes any.
        if (w.writer == Writer::Build || w.writer == Writer::Render)
            QTest::addRow("%s, its own input", w.name) << w.writer << Hostile::OwnInput << -1;
        QTest::addRow("%s, read-only file (0444)", w.name) << w.writer << Hostile::ReadOnly << -1;
        QTest::addRow("%s, another user's file", w.name) << w.writer << Hostile::OtherOwner << -1;
        QTest::addRow("%s, second hard link", w.name) << w.writer << Hostile::SecondHardLink << -1;
        QTest::addRow("%s, link loop", w.name) << w.writer << Hostile::LinkLoop << -1;
        // tiled-extension's names are its own.
        if (w.writer != Writer::TiledExtension)
            QTest::addRow("%s, 255-byte name", w.name) << w.writer << Hostile::LongestName << -1;
        QTest::addRow("%s, full disk", w.name) << w.writer << Hostile::FullDisk << -1;
        QTest::addRow("%s, SIGTERM mid-write", w.name) << w.writer << Hostile::Terminated << -1;
        QTest::addRow("%s, SIGTERM mid-write on a FAT volume", w.name)
            << w.writer << Hostile::TerminatedOnFat << -1;
        QTest::addRow("%s, file-size limit mid-write (SIGXFSZ)", w.name)
            << w.writer << Hostile::SizeLimit << -1;
    }
}

void TestOutputs::hostileTargets()
{
    QFETCH(Writer, writer);
    QFETCH(Hostile, hostile);
    QFETCH(int, protectedSymlinks);

    const bool othersNeeded = hostile == Hostile::PlantedLink || hostile == Hostile::OtherOwner;
    if (othersNeeded && !rowRunsAsRoot(RootFor::OtherUsers))
        return;
    if (hostile == Hostile::FullDisk && !rowRunsAsRoot(RootFor::FilesAndMounts))
        return;
    // 0444 keeps even root out.
    if (hostile == Hostile::ReadOnly && !rowRunsAsRoot(RootFor::Files))
        return;

    // The kernel's setting is global, and no namespace has one of its own:
    // the row sets it for its own run and puts it back.
    QByteArray setting;
    std::optional<QByteArray> restore;
    auto restoreSetting = qScopeGuard([&] {
        if (restore)
            writeSetting(ProtectedSymlinks, *restore);
    });
    if (protectedSymlinks >= 0) {
        QVERIFY(readSetting(ProtectedSymlinks, setting));
        const QByteArray wanted = QByteArray::number(protectedSymlinks);
        if (setting != wanted) {
            if (!reallyRoot() || !writeSetting(ProtectedSymlinks, wanted))
                QSKIP(qPrintable(
                    QStringLiteral("fs.protected_symlinks is %1 here and only the "
                                   "system's root may set it to %2")
                        .arg(QString::fromLatin1(setting), QString::fromLatin1(wanted))));
            restore = setting;
            qInfo("fs.protected_symlinks set to %s for the row, from %s", wanted.constData(),
                  setting.constData());
        }
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(encoded(dir.path()).constData(), 0755) == 0);
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkdir(work));
    // Where the target lies: tiled-extension writes into FOLDER/q9layout/.
    const QString folder =
        writer == Writer::TiledExtension ? work + QStringLiteral("/q9layout") : work;
    if (folder != work)
        QVERIFY(QDir().mkdir(folder));
    // Declared after dir, so that it is unmounted before dir is removed.
    std::unique_ptr<Mount> disk;
    std::unique_ptr<Mount> fat;
    QTemporaryDir imageDir; // the volume's image, out of the folders compared
    if (hostile == Hostile::TerminatedOnFat) {
        QVERIFY(imageDir.isValid());
        fat = std::make_unique<Mount>(Mount::Kind::Fat, folder,
                                      imageDir.filePath(QStringLiteral("fat.img")), ::geteuid());
        if (!fat->mounted())
            QSKIP(qPrintable(QStringLiteral("the FAT volume could not be mounted (%1): the row "
                                            "was NOT checked")
                                 .arg(fat->error())));
    }
    if (hostile == Hostile::FullDisk) {
        disk = std::make_unique<Mount>(Mount::Kind::SmallDisk, folder);
        if (!disk->mounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs (%1): the full-disk row was "
                                            "NOT checked")
                                 .arg(disk->error())));
    }

    // The writer's input and what it writes.
    const QString layoutInput = dir.filePath(QStringLiteral("in.bin"));
    const QString textInput = dir.filePath(QStringLiteral("in.txt"));
    QVERIFY(writeFile(layoutInput, layoutBytes()));
    QVERIFY(writeFile(textInput, textOf(layoutBytes())));
    QByteArray written;
    QString name = QStringLiteral("out.bin");
    switch (writer) {
    case Writer::Save:
    case Writer::Build:
        written = layoutBytes();
        break;
    case Writer::Render:
        written = m_png;
        name = QStringLiteral("out.png");
        break;
    case Writer::TiledExtension:
        written = readFile(programs() + QStringLiteral("/tiled/q9layout.js"));
        QVERIFY(!written.isEmpty());
        name = QStringLiteral("q9layout.js");
        // The other files it writes, there already, so that the folder's
        // names stay the same whatever it does.
        for (const char *other : {"q9layout-codes.tsx", "q9layout-codes.png", "q9layout-program"})
            QVERIFY(writeFile(folder + u'/' + QLatin1String(other), QByteArray("")));
        break;
    }
    if (hostile == Hostile::LongestName)
        name = QString(NAME_MAX - 4, u'n') + name.right(4);
    QString target = folder + u'/' + name;
    const QByteArray old = seededBytes(70, 3000);

    // What the row plants.
    QString second;
    int prlimit = -1;
    QMap<QString, QString> variables;
    switch (hostile) {
    case Hostile::PlantedLink: {
        // A shared folder as /tmp is, and root's own folder beside it.
        QVERIFY(::chmod(encoded(folder).constData(), 01777) == 0);
        const QString victim = dir.filePath(QStringLiteral("victim"));
        QVERIFY(QDir().mkdir(victim));
        QVERIFY(::chmod(encoded(victim).constData(), 0700) == 0);
        const QString precious = victim + QStringLiteral("/precious.txt");
        QVERIFY(putFile(precious, "root's own\n", 0600));
        QCOMPARE(::symlink(encoded(precious).constData(), encoded(target).constData()), 0);
        QCOMPARE(::lchown(encoded(target).constData(), StrangerUid, StrangerUid), 0);
        break;
    }
    case Hostile::OwnLink: {
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(elsewhere));
        second = elsewhere + QStringLiteral("/real");
        QVERIFY(putFile(second, old, 0640));
        QCOMPARE(::symlink(encoded(second).constData(), encoded(target).constData()), 0);
        break;
    }
    case Hostile::OwnInput:
        target = writer == Writer::Build ? textInput : layoutInput;
        break;
    case Hostile::ReadOnly:
        QVERIFY(putFile(target, old, 0444));
        break;
    case Hostile::OtherOwner:
        QVERIFY(putFile(target, old, 0644));
        QCOMPARE(::chown(encoded(target).constData(), NobodyUid, NobodyGid), 0);
        break;
    case Hostile::SecondHardLink:
        QVERIFY(putFile(target, old, 0644));
        second = folder + QStringLiteral("/second");
        QCOMPARE(::link(encoded(target).constData(), encoded(second).constData()), 0);
        break;
    case Hostile::LinkLoop:
        QCOMPARE(::symlink("loop", encoded(target).constData()), 0);
        QCOMPARE(::symlink(encoded(name).constData(), encoded(folder + "/loop").constData()), 0);
        break;
    case Hostile::LongestName:
        QCOMPARE(encoded(name).size(), NAME_MAX);
        QVERIFY(putFile(target, old, 0644));
        break;
    case Hostile::FullDisk:
        QVERIFY(putFile(target, old, 0644));
        QVERIFY(fillDisk(folder + QStringLiteral("/filler")));
        break;
    case Hostile::Terminated:
    case Hostile::TerminatedOnFat:
        // FAT keeps no modes: the file's are the volume's.
        QVERIFY(writeFile(target, old));
        variables.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(Q9_GAPS_PRELOAD));
        variables.insert(QStringLiteral("Q9_GAPS_SIGNAL_ON_WRITE"), QString::number(SIGTERM));
        // A sanitizer runtime would otherwise insist on coming first.
        variables.insert(QStringLiteral("ASAN_OPTIONS"),
                         qEnvironmentVariable("ASAN_OPTIONS") +
                             QStringLiteral(":verify_asan_link_order=0"));
        break;
    case Hostile::SizeLimit:
        QVERIFY(putFile(target, old, 0644));
        // Room for part of the bytes: the limit strikes while they are written.
        prlimit = int(written.size() / 2);
        break;
    }
    const Carried before = carriedAt(target);
    const Snapshot folderBefore = snapshot(dir.path(), FolderTimes::Ignored);

    QStringList command;
    switch (writer) {
    case Writer::Save:
        command << program("q9_save_loop") << target << QStringLiteral("1") << QStringLiteral("a");
        break;
    case Writer::Build:
        command << program("q9layout") << QStringLiteral("build") << textInput
                << QStringLiteral("-o") << target;
        break;
    case Writer::Render:
        command << program("q9layout") << QStringLiteral("render") << layoutInput
                << QStringLiteral("-o") << target;
        break;
    case Writer::TiledExtension:
        command << program("q9layout") << QStringLiteral("tiled-extension") << work;
        break;
    }
    if (prlimit >= 0)
        command =
            QStringList{QStringLiteral("prlimit"), QStringLiteral("--fsize=%1").arg(prlimit)} +
            command;
    const QString executable = command.takeFirst();
    const ChildRun run = runChild(executable, command, variables);
    const bool succeeded =
        run.finished && run.exitStatus == QProcess::NormalExit && run.exitCode == 0;
    const Carried after = carriedAt(target);
    const Snapshot folderAfter = snapshot(dir.path(), FolderTimes::Ignored);
    qInfo("%s; before: %s; after: %s", succeeded ? "succeeded" : "failed",
          qPrintable(describe(before)), qPrintable(describe(after)));
    if (!run.output.trimmed().isEmpty())
        qInfo("it said: %s", qPrintable(run.output.trimmed()));

    // Targets that take the bytes, and keep what they carry.
    const bool takes = hostile == Hostile::OtherOwner || hostile == Hostile::SecondHardLink ||
                       hostile == Hostile::LongestName || hostile == Hostile::OwnLink;
    // The link stays a link, to the same file.
    if (hostile == Hostile::OwnLink) {
        char text[PATH_MAX] = {};
        QVERIFY(::readlink(encoded(target).constData(), text, sizeof text - 1) > 0);
        QCOMPARE(QByteArray(text), encoded(second));
    }
    if (takes) {
        QVERIFY2(succeeded, qPrintable(run.output));
        QVERIFY2(after.bytes == written, "the target does not hold the bytes written");
        QCOMPARE(after.mode, before.mode);
        QCOMPARE(after.owner, before.owner);
        QCOMPARE(after.links, before.links);
        if (!second.isEmpty())
            QVERIFY2(readFile(second) == written, "the second link keeps the old bytes");
        QCOMPARE(QStringList(folderAfter.keys()), QStringList(folderBefore.keys()));
        return;
    }

    // Where the write's own file has a name, a SIGTERM waits until the name is
    // gone: the write ends whole or not at all, then the signal ends the
    // process, and no name is left behind.
    if (hostile == Hostile::TerminatedOnFat) {
        QVERIFY2(run.exitStatus == QProcess::CrashExit,
                 qPrintable(QStringLiteral("not ended by the signal: exit %1").arg(run.exitCode)));
        QCOMPARE(QStringList(folderAfter.keys()), QStringList(folderBefore.keys()));
        QVERIFY2(after.bytes == before.bytes || after.bytes == written,
                 "the target holds neither the old bytes nor the new ones");
        return;
    }

    // The others take nothing: everything as it was, and a reason told.
    QVERIFY2(!succeeded, "it reported success");
    const QString changed = differences(folderBefore, folderAfter);
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
    QCOMPARE(describe(after), describe(before));
    QVERIFY(after.bytes == before.bytes);
    const char *reason = nullptr;
    switch (hostile) {
    case Hostile::PlantedLink:
    case Hostile::ReadOnly:
        reason = "Permission denied";
        break;
    case Hostile::LinkLoop:
        reason = "Too many levels of symbolic links";
        break;
    case Hostile::FullDisk:
        reason = "No space left on device";
        break;
    case Hostile::SizeLimit:
        reason = "File too large";
        break;
    case Hostile::OwnInput:
        reason = writer == Writer::Build ? "is the input TEXT" : "it is a file being read";
        break;
    default:
        break;
    }
    if (hostile == Hostile::Terminated)
        QVERIFY2(run.exitStatus == QProcess::CrashExit,
                 qPrintable(QStringLiteral("not ended by the signal: exit %1").arg(run.exitCode)));
    else
        QVERIFY2(run.output.contains(QLatin1String(reason)), qPrintable(run.output));
}

QTEST_GUILESS_MAIN(TestOutputs)
#include "tst_outputs.moc"
