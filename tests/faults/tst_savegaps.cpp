// SPDX-License-Identifier: MIT
// The save's last gaps, each a fault that a save once met: a folder that may
// be written but not read, inode flags and a project ID, an append-only
// folder, a file-size limit, a read lease that a file server holds, a
// filesystem out of inodes, a name that keeps changing, and a deleted file
// or a pipe named through /proc.

#include "tests/faults/FaultFixtures.h"
#include "tests/faults/KnownContent.h"

#include "layout/LayoutFile.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Fixtures;

namespace {

enum class Route { Replaced, InPlace };

enum class Carried {
    NoDump,           // chattr +d
    NoAtime,          // chattr +A
    Synchronous,      // chattr +S
    Project,          // chattr -p 42
    AppendOnlyFolder, // chattr +a on the folder
    ImmutableFolder,  // chattr +i on the folder
};

enum class Target {
    New,
    Replaced,      // a plain file of the user's own
    SecondLinkCut, // 100 bytes with a second hard link, written in place
};

// What q9_save_loop saves as version A, and what the files held before.
QByteArray savedBytes()
{
    return Fixtures::bytesOf(versionBytes(Version::A));
}

QByteArray oldBytes(int size = LayoutSize)
{
    return seededBytes(61, size);
}

QString routeName(Route route)
{
    return route == Route::Replaced ? QStringLiteral("replaced") : QStringLiteral("in place");
}

Route routeOf(const QString &path, quint64 inodeBefore)
{
    return entryAt(path).inode == inodeBefore ? Route::InPlace : Route::Replaced;
}

bool changeMode(const QString &path, mode_t mode)
{
    return ::chmod(encoded(path).constData(), mode) == 0;
}

// q9_save_loop saving version A once to path, as nobody when this process is
// root and asNobody says so, under a file-size limit when one is given, with
// variables added to its environment.
ChildRun saveInChild(const QString &path, bool asNobody, QMap<QString, QString> variables = {},
                     qint64 sizeLimit = -1)
{
    QStringList command;
    if (sizeLimit >= 0)
        command << QStringLiteral("prlimit") << QStringLiteral("--fsize=%1").arg(sizeLimit);
    if (asNobody && reallyRoot())
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(NobodyUid)
                << QStringLiteral("--regid=%1").arg(NobodyGid) << QStringLiteral("--clear-groups");
    command << QStringLiteral(Q9_SAVE_LOOP) << path << QStringLiteral("1") << QStringLiteral("a");
    if (variables.contains(QStringLiteral("LD_PRELOAD"))) {
        // A sanitizer runtime would otherwise insist on coming first.
        const QString options = qEnvironmentVariable("ASAN_OPTIONS");
        variables.insert(QStringLiteral("ASAN_OPTIONS"),
                         options + (options.isEmpty() ? "" : ":") +
                             QStringLiteral("verify_asan_link_order=0"));
    }
    const QString program = command.takeFirst();
    return runChild(program, command, variables);
}

// How the child's one save ended, for a failure message.
QString ending(const ChildRun &child)
{
    return QStringLiteral("started %1, finished %2, %3 with %4: %5")
        .arg(child.started)
        .arg(child.finished)
        .arg(child.exitStatus == QProcess::NormalExit ? QStringLiteral("ended")
                                                      : QStringLiteral("crashed"))
        .arg(child.exitCode)
        .arg(child.output.trimmed());
}

// The inode flags and project ID of a file, as lsattr -p shows them.
struct Inode
{
    long flags = -1;
    long project = -1;
    bool operator==(const Inode &other) const
    {
        return flags == other.flags && project == other.project;
    }
};

Inode inodeOf(const QString &path)
{
    Inode inode;
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return inode;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
        inode.flags = flags;
    struct fsxattr attributes = {};
    if (::ioctl(fd, FS_IOC_FSGETXATTR, &attributes) == 0)
        inode.project = attributes.fsx_projid;
    ::close(fd);
    return inode;
}

QString describe(const Inode &inode)
{
    return QStringLiteral("flags %1, project %2").arg(inode.flags, 0, 16).arg(inode.project);
}

} // namespace

Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(Carried)
Q_DECLARE_METATYPE(Target)

class TestSaveGaps : public QObject
{
    Q_OBJECT

private slots:
    void syncedWhereTheFolderMayNotBeRead_data();
    void syncedWhereTheFolderMayNotBeRead();

    void carriesWhatTheInodeCarries_data();
    void carriesWhatTheInodeCarries();

    void fileSizeLimit_data();
    void fileSizeLimit();

    void underAReadLease_data();
    void underAReadLease();
    void inPlaceWithoutFreeInodes();
    void retryGivesUp();
    void namedThroughProc_data();
    void namedThroughProc();
    void projectNotTheFoldersOnXfs();
    void inPlaceInAFullFatRoot();
};

void TestSaveGaps::syncedWhereTheFolderMayNotBeRead_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("new file") << false;
    QTest::newRow("existing file, replaced") << true;
}

// In a folder of mode 0300 the user may make names but not open the folder
// for reading, so the folder cannot be synced itself after the rename: the
// save must reach the disk another way before it says so.
void TestSaveGaps::syncedWhereTheFolderMayNotBeRead()
{
    QFETCH(bool, exists);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(changeMode(dir.path(), 0755));
    const QString folder = dir.filePath(QStringLiteral("stage"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/layout.bin");
    if (exists)
        QVERIFY(putFile(path, oldBytes(), 0644));
    QVERIFY(giveToNobody(folder));
    QVERIFY(changeMode(folder, 0300));
    auto writable = qScopeGuard([&] { changeMode(folder, 0700); });
    const QString log = dir.filePath(QStringLiteral("syncs.log"));
    QVERIFY(writeFile(log, QByteArray()));
    QVERIFY(changeMode(log, 0666));

    const ChildRun child =
        saveInChild(path, true,
                    {{QStringLiteral("LD_PRELOAD"), QStringLiteral(Q9_GAPS_PRELOAD)},
                     {QStringLiteral("Q9_GAPS_LOG"), log}});
    const QString syncs = QString::fromLocal8Bit(readFile(log));
    qInfo("syncs:\n%s", qPrintable(syncs));
    QVERIFY2(child.finished && child.exitStatus == QProcess::NormalExit && child.exitCode == 0 &&
                 child.output == QStringLiteral("a"),
             qPrintable(ending(child)));
    // The folder could not be opened for reading: its fsync, if tried, must
    // not be what made the save durable.
    QVERIFY2(
        !syncs.contains(QRegularExpression(
            QStringLiteral("^fsync %1 0 ").arg(QRegularExpression::escape(folder)),
            QRegularExpression::MultilineOption)),
        "the folder was opened for reading after all: the case does not test what it means to");
    QVERIFY2(syncs.contains(QRegularExpression(
                 QStringLiteral("^syncfs %1/.* 0 -$").arg(QRegularExpression::escape(folder)),
                 QRegularExpression::MultilineOption)),
             "the save said it succeeded, but its folder could not be synced and its filesystem "
             "was not");
    writable.dismiss();
    QVERIFY(changeMode(folder, 0700));
    QVERIFY2(fileBytes(path) == savedBytes(),
             difference(fileBytes(path), savedBytes()).constData());
}

void TestSaveGaps::carriesWhatTheInodeCarries_data()
{
    QTest::addColumn<Carried>("carried");
    QTest::addColumn<Who>("who");
    QTest::addColumn<Route>("route");

    const struct
    {
        const char *name;
        Carried carried;
        Route route;
    } cases[] = {
        {"no-dump flag (+d)", Carried::NoDump, Route::Replaced},
        {"no-atime flag (+A)", Carried::NoAtime, Route::Replaced},
        {"synchronous flag (+S)", Carried::Synchronous, Route::Replaced},
        {"project ID 42", Carried::Project, Route::Replaced},
        // Names may be added but none taken away: a temporary file could
        // never go again.
        {"append-only folder (+a)", Carried::AppendOnlyFolder, Route::InPlace},
        // No name may be made there at all.
        {"immutable folder (+i)", Carried::ImmutableFolder, Route::InPlace},
    };
    for (const auto &c : cases) {
        QTest::addRow("%s, as root", c.name) << c.carried << Who::Root << c.route;
        QTest::addRow("%s, unprivileged", c.name) << c.carried << Who::Unprivileged << c.route;
    }
}

void TestSaveGaps::carriesWhatTheInodeCarries()
{
    QFETCH(Carried, carried);
    QFETCH(Who, who);
    QFETCH(Route, route);

    // Root's rows run on an xfs filesystem of their own, which keeps project
    // IDs. An ordinary user can mount none and may not set +a, but may set
    // the other flags on a file of the user's own where the filesystem has
    // them.
    const bool onOwnDisk = reallyRoot();
    if (!onOwnDisk && (carried == Carried::Project || carried == Carried::AppendOnlyFolder ||
                       carried == Carried::ImmutableFolder))
        QSKIP("mounts xfs on a loop device, or sets +a or +i: needs root, which CI has; a user "
              "namespace may do neither");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(changeMode(dir.path(), 0755));
    QString mountPoint = dir.path();
    // Declared after dir, so that it is unmounted before dir is removed.
    std::optional<Mount> disk;
    if (onOwnDisk) {
        mountPoint = dir.filePath(QStringLiteral("xfs"));
        QVERIFY(QDir().mkdir(mountPoint));
        disk.emplace(Mount::Kind::Xfs, mountPoint, dir.filePath(QStringLiteral("xfs.img")));
        if (!disk->mounted())
            QSKIP(qPrintable(QStringLiteral("this kernel or machine cannot mount xfs on a loop "
                                            "device, the case was NOT checked: %1")
                                 .arg(disk->error())));
        QVERIFY(changeMode(mountPoint, 0755));
    }
    const QString folder = mountPoint + QStringLiteral("/stage");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/layout.bin");
    QVERIFY(putFile(path, oldBytes(), 0644));
    if (who == Who::Unprivileged)
        QVERIFY(giveToNobody(folder));
    const auto chattr = [](const QStringList &arguments) {
        return runTool(QStringLiteral("chattr"), arguments);
    };
    const QString flagSet = chattr({QStringLiteral("+d"), path});
    if (!onOwnDisk && !flagSet.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the filesystem of %1 has no inode flags (%2): the case "
                                        "was NOT checked")
                             .arg(dir.path(), flagSet)));
    QCOMPARE(chattr({QStringLiteral("-d"), path}), QString());
    switch (carried) {
    case Carried::NoDump:
        QCOMPARE(chattr({QStringLiteral("+d"), path}), QString());
        break;
    case Carried::NoAtime:
        QCOMPARE(chattr({QStringLiteral("+A"), path}), QString());
        break;
    case Carried::Synchronous:
        QCOMPARE(chattr({QStringLiteral("+S"), path}), QString());
        break;
    case Carried::Project:
        QCOMPARE(chattr({QStringLiteral("-p"), QStringLiteral("42"), path}), QString());
        break;
    case Carried::AppendOnlyFolder:
        QCOMPARE(chattr({QStringLiteral("+a"), folder}), QString());
        break;
    case Carried::ImmutableFolder:
        QCOMPARE(chattr({QStringLiteral("+i"), folder}), QString());
        break;
    }
    auto changeable = qScopeGuard([&] {
        chattr({QStringLiteral("-a"), QStringLiteral("-i"), folder});
    });
    const Inode before = inodeOf(path);
    QVERIFY2(before.flags >= 0 && before.project >= 0, qPrintable(describe(before)));
    if (carried == Carried::Project)
        QCOMPARE(before.project, 42L);
    const quint64 inode = entryAt(path).inode;
    const QStringList names = namesIn(folder);

    SaveResult result;
    {
        std::optional<Unprivileged> user;
        if (who == Who::Unprivileged)
            QVERIFY2(user.emplace().ok(), "could not act as the user nobody");
        result = saveLayout(encoded(path).toStdString(), versionBytes(Version::A));
    }

    const Route took = routeOf(path, inode);
    qInfo("the save %s, %s; before: %s; after: %s", result.ok() ? "went through" : "failed",
          qPrintable(routeName(took)), qPrintable(describe(before)),
          qPrintable(describe(inodeOf(path))));
    QVERIFY2(result.ok(), result.reason().c_str());
    QVERIFY2(fileBytes(path) == savedBytes(),
             difference(fileBytes(path), savedBytes()).constData());
    QCOMPARE(describe(inodeOf(path)), describe(before));
    QCOMPARE(namesIn(folder), names);
    QCOMPARE(routeName(took), routeName(route));
}

void TestSaveGaps::fileSizeLimit_data()
{
    QTest::addColumn<Target>("target");
    QTest::newRow("100-byte file with a second link, written in place") << Target::SecondLinkCut;
    QTest::newRow("plain file, replaced") << Target::Replaced;
    QTest::newRow("new file") << Target::New;
}

// A file-size limit of 2048 bytes, standing in for a quota: the save must
// fail with its message before it changes anything, not die part-way.
void TestSaveGaps::fileSizeLimit()
{
    QFETCH(Target, target);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layout.bin"));
    const QByteArray old = oldBytes(target == Target::SecondLinkCut ? 100 : LayoutSize);
    if (target != Target::New)
        QVERIFY(putFile(path, old, 0644));
    if (target == Target::SecondLinkCut)
        QCOMPARE(::link(encoded(path).constData(),
                        encoded(dir.filePath(QStringLiteral("second.bin"))).constData()),
                 0);
    const Snapshot before = snapshot(dir.path(), FolderTimes::Ignored);

    const ChildRun child = saveInChild(path, false, {}, 2048);
    QVERIFY2(child.finished && child.exitStatus == QProcess::NormalExit && child.exitCode == 66,
             qPrintable(ending(child)));
    QVERIFY2(child.output.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(child.output));
    QCOMPARE(differences(before, snapshot(dir.path(), FolderTimes::Ignored)), QString());
}

void TestSaveGaps::underAReadLease_data()
{
    QTest::addColumn<bool>("secondLink");
    QTest::addColumn<Route>("route");
    QTest::addColumn<QByteArray>("lease");
    // Replaced without opening the file for writing: the lease holds.
    QTest::newRow("one link, replaced") << false << Route::Replaced << QByteArray("kept");
    // Written in place, which breaks the lease: the save waits for its
    // holder to let go, as any writer does, rather than failing at once.
    QTest::newRow("a second hard link, written in place")
        << true << Route::InPlace << QByteArray("broken");
}

// A read lease on the file, as a file server such as Samba takes.
void TestSaveGaps::underAReadLease()
{
    QFETCH(bool, secondLink);
    QFETCH(Route, route);
    QFETCH(QByteArray, lease);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layout.bin"));
    const QString second = dir.filePath(QStringLiteral("second.bin"));
    QVERIFY(putFile(path, oldBytes(), 0644));
    if (secondLink)
        QCOMPARE(::link(encoded(path).constData(), encoded(second).constData()), 0);
    const quint64 inode = entryAt(path).inode;

    Faults::LeaseHolder holder(QStringLiteral(Q9_LEASE_HOLDER), path, false);
    QVERIFY2(holder.holding(), qPrintable(holder.error()));
    const SaveResult result = saveLayout(encoded(path).toStdString(), versionBytes(Version::A));
    const QByteArray said = holder.finish();
    qInfo("the save %s; the lease holder says %s", result.ok() ? "went through" : "failed",
          said.constData());
    QVERIFY2(result.ok(), result.reason().c_str());
    QCOMPARE(said, lease);
    QVERIFY2(fileBytes(path) == savedBytes(),
             difference(fileBytes(path), savedBytes()).constData());
    if (secondLink)
        QVERIFY(fileBytes(second) == savedBytes());
    QCOMPARE(routeName(routeOf(path, inode)), routeName(route));
}

// A filesystem with free blocks but no free inode: no file of the save's own
// can be made, and the old file's blocks take the layout.
void TestSaveGaps::inPlaceWithoutFreeInodes()
{
    if (!rowRunsAsRoot(RootFor::FilesAndMounts))
        return;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(folder));
    const QByteArray mountPoint = encoded(folder);
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m,nr_inodes=16") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs (%1): the case was NOT checked")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    const QString path = folder + QStringLiteral("/layout.bin");
    QVERIFY(putFile(path, oldBytes(), 0644));
    int fillers = 0;
    while (writeFile(folder + QStringLiteral("/filler%1").arg(fillers), QByteArray()))
        ++fillers;
    QVERIFY2(fillers > 0 && fillers < 16, qPrintable(QString::number(fillers)));
    QCOMPARE(::open(encoded(folder + QStringLiteral("/one-more")).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644),
             -1);
    QCOMPARE(errno, ENOSPC);
    const quint64 inode = entryAt(path).inode;
    const QStringList names = namesIn(folder);

    const SaveResult result = saveLayout(encoded(path).toStdString(), versionBytes(Version::A));
    QVERIFY2(result.ok(), result.reason().c_str());
    QVERIFY2(fileBytes(path) == savedBytes(),
             difference(fileBytes(path), savedBytes()).constData());
    QCOMPARE(routeName(routeOf(path, inode)), routeName(Route::InPlace));
    QCOMPARE(namesIn(folder), names);
}

// Every open of the file fails as if another program had just replaced it:
// the save tries again for about 1.3 s in all, then says why it gave up.
void TestSaveGaps::retryGivesUp()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layout.bin"));
    QVERIFY(putFile(path, oldBytes(), 0644));
    const QString log = dir.filePath(QStringLiteral("waits.log"));

    const ChildRun child =
        saveInChild(path, false,
                    {{QStringLiteral("LD_PRELOAD"), QStringLiteral(Q9_GAPS_PRELOAD)},
                     {QStringLiteral("Q9_GAPS_LOG"), log},
                     {QStringLiteral("Q9_GAPS_VANISH"), QStringLiteral("layout.bin")}});
    qint64 waitedUs = 0;
    int waits = 0;
    const QRegularExpression wait(QStringLiteral("^wait (\\d+) us$"),
                                  QRegularExpression::MultilineOption);
    for (const auto &match : wait.globalMatch(QString::fromLocal8Bit(readFile(log)))) {
        waitedUs += match.captured(1).toLongLong();
        ++waits;
    }
    qInfo("%d waits, %lld ms in all; %s", waits, waitedUs / 1000, qPrintable(ending(child)));
    QVERIFY2(child.finished && child.exitStatus == QProcess::NormalExit && child.exitCode == 66,
             qPrintable(ending(child)));
    QVERIFY2(child.output.contains(QStringLiteral(
                 "the file was replaced by another program while saving; try again")),
             qPrintable(child.output));
    // It did look again, for as long as a FUSE filesystem may take to notice.
    QVERIFY2(waitedUs >= 1000000 && waitedUs <= 1300000, qPrintable(QString::number(waitedUs)));
    QVERIFY2(fileBytes(path) == oldBytes(), difference(fileBytes(path), oldBytes()).constData());
}

void TestSaveGaps::namedThroughProc_data()
{
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<bool>("secondLink");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file deleted while open")
        << false << false << QStringLiteral("the path names a file that was deleted");
    // Its entry still says "(deleted)": the name it had is gone, whatever
    // other name the file keeps.
    QTest::newRow("file deleted while open, with a second link elsewhere")
        << false << true << QStringLiteral("the path names a file that was deleted");
    QTest::newRow("pipe") << true << false
                          << QStringLiteral("the path names a pipe or socket, not a file");
}

// An open file is named by its entry under /proc/self/fd: one deleted while
// open as "<its path> (deleted)", a pipe as "pipe:[<inode>]". A save there
// makes no file of that name and says why it did not save.
void TestSaveGaps::namedThroughProc()
{
    QFETCH(bool, pipe);
    QFETCH(bool, secondLink);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString other = elsewhere.filePath(QStringLiteral("other.bin"));
    QVERIFY(dir.isValid());
    int fds[2] = {-1, -1};
    if (pipe) {
        QCOMPARE(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    } else {
        const QString path = dir.filePath(QStringLiteral("b.bin"));
        QVERIFY(putFile(path, oldBytes(), 0644));
        if (secondLink)
            QCOMPARE(::link(encoded(path).constData(), encoded(other).constData()), 0);
        fds[1] = ::open(encoded(path).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fds[1] >= 0);
        QVERIFY(QFile::remove(path));
    }
    auto closing = qScopeGuard([&] {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    });
    // Relative to the folder, which a save into a name of its own would use.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    auto back = qScopeGuard([&] { QDir::setCurrent(before); });

    const SaveResult result =
        saveLayout("/proc/self/fd/" + std::to_string(fds[1]), versionBytes(Version::A));
    qInfo("the save %s: %s", result.ok() ? "went through" : "failed", result.reason().c_str());
    QVERIFY(!result.ok());
    QCOMPARE(QString::fromStdString(result.reason()), reason);
    QCOMPARE(namesIn(dir.path()), QStringList());
    if (secondLink)
        QVERIFY2(fileBytes(other) == oldBytes(), "the file's other name took the bytes");
    if (pipe) {
        char byte;
        QCOMPARE(::read(fds[0], &byte, 1), ssize_t(-1));
        QCOMPARE(errno, EAGAIN);
    }
}

// On xfs a folder may give its files its project ID (chattr +P); a file whose
// project ID differs (chproj) cannot be linked there, so a file of the save's
// own that carries that ID is refused its name with EXDEV. The old file still
// takes the bytes in place and keeps its project ID.
void TestSaveGaps::projectNotTheFoldersOnXfs()
{
    if (!reallyRoot())
        QSKIP("mounts xfs on a loop device: needs root, which CI has; a user namespace may not");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mountPoint = dir.filePath(QStringLiteral("xfs"));
    QVERIFY(QDir().mkdir(mountPoint));
    // Declared after dir, so that it is unmounted before dir is removed.
    Mount disk(Mount::Kind::Xfs, mountPoint, dir.filePath(QStringLiteral("xfs.img")));
    if (!disk.mounted())
        QSKIP(qPrintable(QStringLiteral("this kernel or machine cannot mount xfs on a loop "
                                        "device, the case was NOT checked: %1")
                             .arg(disk.error())));
    const QString folder = mountPoint + QStringLiteral("/stage");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/layout.bin");
    const auto xfsIo = [](const QString &command, const QString &file) {
        return runTool(QStringLiteral("xfs_io"), {QStringLiteral("-c"), command, file});
    };
    QCOMPARE(xfsIo(QStringLiteral("chattr +P"), folder), QString());
    QCOMPARE(xfsIo(QStringLiteral("chproj 7"), folder), QString());
    QVERIFY(putFile(path, oldBytes(), 0644));
    QCOMPARE(inodeOf(path).project, 7L);
    QCOMPARE(xfsIo(QStringLiteral("chproj 42"), path), QString());
    // The case it means: a file of the project of the folder's own may not
    // take the old file's project and keep its name there.
    const QString probe = folder + QStringLiteral("/probe");
    QVERIFY(putFile(probe, QByteArray(), 0644));
    QCOMPARE(xfsIo(QStringLiteral("chproj 42"), probe), QString());
    QCOMPARE(::link(encoded(probe).constData(), encoded(folder + "/probe2").constData()), -1);
    QCOMPARE(errno, EXDEV);
    QVERIFY(QFile::remove(probe));
    const quint64 inode = entryAt(path).inode;
    const QStringList names = namesIn(folder);

    const SaveResult result = saveLayout(encoded(path).toStdString(), versionBytes(Version::A));
    qInfo("the save %s: %s; %s", result.ok() ? "went through" : "failed", result.reason().c_str(),
          qPrintable(describe(inodeOf(path))));
    QVERIFY2(result.ok(), result.reason().c_str());
    QVERIFY2(fileBytes(path) == savedBytes(),
             difference(fileBytes(path), savedBytes()).constData());
    QCOMPARE(inodeOf(path).project, 42L);
    QCOMPARE(routeName(routeOf(path, inode)), routeName(Route::InPlace));
    QCOMPARE(namesIn(folder), names);
}

// A FAT root folder holds a fixed number of entries. Full, it refuses the
// named file that a save would write beside the layout (FUSE has no unnamed
// ones) with EPERM; the layout itself still takes the bytes in place.
void TestSaveGaps::inPlaceInAFullFatRoot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mountPoint = dir.filePath(QStringLiteral("volume"));
    QVERIFY(QDir().mkdir(mountPoint));
    // Declared after dir, so that it is unmounted before dir is removed.
    const Mount volume(Mount::Kind::Fat, mountPoint, dir.filePath(QStringLiteral("fat.img")),
                       ::geteuid());
    if (!volume.mounted()) {
        qWarning("FAT CASE NOT CHECKED: %s", qPrintable(volume.error()));
        QSKIP(qPrintable(QStringLiteral("the FAT volume could not be mounted (%1): the FAT "
                                        "case was NOT checked")
                             .arg(volume.error())));
    }
    const QString path = mountPoint + QStringLiteral("/LAYOUT.BIN");
    QVERIFY(writeFile(path, oldBytes()));
    // Short names of one entry each, until the root folder takes no more.
    int fillers = 0;
    int refused = 0;
    while (fillers < 4096) {
        const QByteArray name = encoded(mountPoint + QStringLiteral("/F%1").arg(fillers));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            refused = errno;
            break;
        }
        ::close(fd);
        ++fillers;
    }
    qInfo("the root folder took %d files more, then: %s", fillers, std::strerror(refused));
    QVERIFY2(refused == EPERM || refused == ENOSPC, std::strerror(refused));
    const quint64 inode = entryAt(path).inode;
    const QStringList names = namesIn(mountPoint);

    const SaveResult result = saveLayout(encoded(path).toStdString(), versionBytes(Version::A));
    QVERIFY2(result.ok(), result.reason().c_str());
    QVERIFY2(fileBytes(path) == savedBytes(),
             difference(fileBytes(path), savedBytes()).constData());
    QCOMPARE(routeName(routeOf(path, inode)), routeName(Route::InPlace));
    QCOMPARE(namesIn(mountPoint), names);
}

QTEST_MAIN(TestSaveGaps)
#include "tst_savegaps.moc"
