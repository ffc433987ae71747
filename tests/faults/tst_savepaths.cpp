// SPDX-License-Identifier: MIT
// Saving through the window onto files as real systems hold them: access
// lists, extended attributes, setgid, a group or an owner the user cannot
// give, hard links, a folder the user may not write, a path near the length
// limit, links planted in shared folders, a FAT volume mounted through FUSE,
// and two processes saving one file while a third reads it.

#include "tests/faults/FaultFixtures.h"
#include "tests/faults/KnownContent.h"

#include "app/Unit1.h"
#include "layout/Layout.h"
#include "tests/support/Bytes.h"
#include "tests/support/Files.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Privileges.h"
#include "tests/support/WindowTest.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Fixtures;
using namespace ModalDriver;

namespace {

// Users and a group that own things in these cases and are neither root nor
// the user the cases act as.
constexpr uid_t StrangerUid = 4321;
constexpr uid_t FolderOwnerUid = 4000;
constexpr gid_t UsersGid = 100;

const QString Saved = QStringLiteral("Layout saved!");
const QString NotSaved = QStringLiteral("An error occurred while saving.");

// How the save put the bytes in place, as seen from outside: a new file under
// the old name, or the old file itself.
enum class Route { Replaced, InPlace };

enum class Setup {
    Plain,
    AccessListAndAttribute, // setgid, a group of its own, an access list and user.* attribute
    FolderDefaultAccessList,
    ForeignGroup, // the user's file in a group the user is not in
    SecondHardLink,
    FolderNotWritable, // root's 0666 file in root's 0755 folder
    OtherOwner,        // another user's 0666 file in the user's folder
    NearPathMax,
    LongestName, // a name of NAME_MAX bytes, which leaves no room to add to it
};

enum class LinkOwner { User, FolderOwner, Stranger };

QString routeName(Route route)
{
    return route == Route::Replaced ? QStringLiteral("replaced") : QStringLiteral("in place");
}

// A tool's standard output, or a line saying how it failed.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return QStringLiteral("<%1 did not run: %2>").arg(program, process.errorString());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool runOk(const QString &program, const QStringList &arguments)
{
    return !run(program, arguments).startsWith(u'<');
}

// What a file carries besides its bytes, as the system's own tools show it:
// owner, group, mode, links, the access list (getfacl) and every extended
// attribute (getfattr).
QString carried(const QString &path)
{
    struct stat status;
    if (::stat(encoded(path).constData(), &status) != 0)
        return QStringLiteral("<cannot stat: %1>").arg(QString::fromLocal8Bit(strerror(errno)));
    return QStringLiteral("owner %1 group %2 mode %3 links %4\n")
               .arg(status.st_uid)
               .arg(status.st_gid)
               .arg(status.st_mode & 07777, 4, 8, QChar(u'0'))
               .arg(status.st_nlink) +
           run(QStringLiteral("getfacl"),
               {QStringLiteral("--absolute-names"), QStringLiteral("--numeric"), path}) +
           run(QStringLiteral("getfattr"),
               {QStringLiteral("--absolute-names"), QStringLiteral("--dump"),
                QStringLiteral("--match=-"), QStringLiteral("--encoding=hex"), path});
}

QString linkText(const QString &link)
{
    char text[PATH_MAX];
    const ssize_t length = ::readlink(encoded(link).constData(), text, sizeof text);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(text, int(length)));
}

bool ownTo(const QString &path, uid_t owner, gid_t group)
{
    return ::lchown(encoded(path).constData(), owner, group) == 0;
}

bool changeMode(const QString &path, mode_t mode)
{
    return ::chmod(encoded(path).constData(), mode) == 0;
}

// Tiles placed through the window, so that a save that went through changes
// the file.
constexpr int Placed[] = {0, 65, 2080, LayoutSize - 1};
constexpr char PlacedCode = '\x27';

QByteArray edited(QByteArray bytes)
{
    for (int tile : Placed)
        bytes[tile] = PlacedCode;
    return bytes;
}

// Opens path in the real window, as its open dialog is answered, and places a
// code on a few tiles; old is what the window should have read.
void openAndEdit(const QString &path, const QByteArray &old, std::unique_ptr<TForm1> &form)
{
    form = createForm(path);
    QVERIFY(form);
    QVERIFY(form->Tiles[LayoutSize - 1]);
    QVERIFY2(store() == old, difference(store(), old).constData());
    form->ComboBox1->setCurrentIndex(PlacedCode);
    for (int tile : Placed)
        form->TileClick(form->Tiles[tile]);
}

// File > Save; box gets the message box's text.
void save(TForm1 *form, QString &box)
{
    auto seen = std::make_shared<Box>();
    answerBox(seen);
    form->Save1->trigger();
    QVERIFY(seen->seen);
    QCOMPARE(seen->caption, QLatin1String(ExpectedTitle));
    QVERIFY(allAnswered());
    box = seen->text;
}

// openAndEdit, then save, where the save must go through: the log then says
// nothing about it.
void saveThroughWindow(const QString &path, const QByteArray &old, QString &box)
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^Could not save")));
    std::unique_ptr<TForm1> form;
    openAndEdit(path, old, form);
    if (!QTest::currentTestFailed())
        save(form.get(), box);
}

// The path of a file whose length is PATH_MAX - 1, the longest that open()
// takes, under root: folders of at most 255-character names, then a file name
// of 100 to 200 characters that makes up the rest, ending in .bin as the open
// dialog would add it.
QString longPath(const QString &root)
{
    QString path = root;
    const qsizetype limit = PATH_MAX - 1;
    while (limit - path.size() > 1 + 200)
        path += u'/' + QString(std::min<qsizetype>(255, limit - path.size() - 1 - 100), u'd');
    const QString extension = QStringLiteral(".bin");
    return path + u'/' + QString(limit - path.size() - 1 - extension.size(), u'f') + extension;
}

QByteArray bytesOf(Version version)
{
    return Fixtures::bytesOf(versionBytes(version));
}

} // namespace

Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(LinkOwner)

class TestSavePaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keepsWhatTheFileCarries_data();
    void keepsWhatTheFileCarries();

    void plantedLink_data();
    void plantedLink();

    void fatVolume_data();
    void fatVolume();

    void twoSaversOneReader_data();
    void twoSaversOneReader();

private:
    std::optional<ModalGuard> m_guard;
};

void TestSavePaths::initTestCase()
{
    WindowTest::initWindowTests();
    for (const char *tool : {"getfacl", "setfacl", "getfattr", "setfattr"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing: scripts/install-deps.sh --tests")
                                .arg(QLatin1String(tool))));
}

void TestSavePaths::init()
{
    WindowTest::beginCase(m_guard);
}

void TestSavePaths::cleanup()
{
    WindowTest::endCase(m_guard);
}

void TestSavePaths::keepsWhatTheFileCarries_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Who>("who");
    QTest::addColumn<Route>("route");
    // Whether the case gives files to users other than the one it acts as, or
    // a group that user is not in; the others run as any user.
    QTest::addColumn<bool>("otherUsers");

    const auto root = Who::Root, user = Who::Unprivileged;
    const auto replaced = Route::Replaced, inPlace = Route::InPlace;
    const struct
    {
        const char *name;
        Setup setup;
        Route asRoot, asUser;
        bool othersAsRoot, othersAsUser;
    } cases[] = {
        {"plain file", Setup::Plain, replaced, replaced, false, false},
        // As root the file is in the group users.
        {"setgid, own group, access list and user attribute", Setup::AccessListAndAttribute,
         replaced, replaced, true, false},
        // The access lists name daemon, an id that a namespace of one id lacks.
        {"folder with a default access list, file without one", Setup::FolderDefaultAccessList,
         replaced, replaced, true, false},
        {"the user's file in a group the user is not in", Setup::ForeignGroup, replaced, inPlace,
         true, true},
        {"5000-byte file with a second hard link", Setup::SecondHardLink, inPlace, inPlace, false,
         false},
        {"root's 0666 file in a folder the user may not write", Setup::FolderNotWritable, replaced,
         inPlace, false, true},
        {"another user's 0666 file", Setup::OtherOwner, replaced, inPlace, true, true},
        {"path of PATH_MAX - 1 bytes", Setup::NearPathMax, replaced, replaced, false, false},
        {"file name of NAME_MAX bytes", Setup::LongestName, replaced, replaced, false, false},
    };
    for (const auto &c : cases) {
        QTest::addRow("%s, as root", c.name) << c.setup << root << c.asRoot << c.othersAsRoot;
        QTest::addRow("%s, unprivileged", c.name) << c.setup << user << c.asUser << c.othersAsUser;
    }
}

void TestSavePaths::keepsWhatTheFileCarries()
{
    QFETCH(Setup, setup);
    QFETCH(Who, who);
    QFETCH(Route, route);
    QFETCH(bool, otherUsers);
    // The user's own files need no root; as root, or with files of other
    // users, the row may run again in a user namespace.
    if (otherUsers && !rowRunsAsRoot(RootFor::OtherUsers))
        return;
    if (who == Who::Root && !rowRunsAsRoot(RootFor::Files))
        return;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.filePath(QStringLiteral("stage"));
    QString path = folder + QStringLiteral("/layout.bin");
    if (setup == Setup::NearPathMax) {
        path = longPath(folder);
        QCOMPARE(encoded(path).size(), PATH_MAX - 1);
        folder = QFileInfo(path).path();
    }
    if (setup == Setup::LongestName)
        path = folder + u'/' + QString(NAME_MAX - 4, u'n') + QStringLiteral(".bin");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray old = seededBytes(11, LayoutSize);
    QVERIFY(putFile(path, old, 0644));
    const QString second = dir.filePath(QStringLiteral("stage/second.bin"));
    // Everything belongs to the user the case acts as, unless the case says
    // otherwise; the folder around it may be entered by anyone.
    QVERIFY(changeMode(dir.path(), 0755));
    QVERIFY(giveToNobody(dir.path()));
    if (::geteuid() == 0)
        QVERIFY(ownTo(dir.path(), 0, 0));
    const gid_t ownGroup = who == Who::Root ? UsersGid : userGid();
    switch (setup) {
    case Setup::Plain:
    case Setup::NearPathMax:
    case Setup::LongestName:
        break;
    case Setup::AccessListAndAttribute:
        QVERIFY(ownTo(path, userUid(), ownGroup));
        QVERIFY(changeMode(path, 02640));
        // The mask that daemon's entry brings is rw-, the owning group's entry
        // stays r--: a copy that takes the mask for the group widens access.
        QVERIFY(runOk(QStringLiteral("setfacl"),
                      {QStringLiteral("-m"), QStringLiteral("u:daemon:rw-"), path}));
        QVERIFY(runOk(QStringLiteral("setfattr"),
                      {QStringLiteral("-n"), QStringLiteral("user.q9.note"), QStringLiteral("-v"),
                       QStringLiteral("kept"), path}));
        break;
    case Setup::FolderDefaultAccessList:
        QVERIFY(runOk(QStringLiteral("setfacl"), {QStringLiteral("-d"), QStringLiteral("-m"),
                                                  QStringLiteral("u:daemon:rwx"), folder}));
        break;
    case Setup::ForeignGroup:
        QVERIFY(ownTo(path, userUid(), UsersGid));
        break;
    case Setup::SecondHardLink:
        // Longer than a layout, so that the write in place must cut it.
        QVERIFY(writeFile(path, old + seededBytes(12, 904)));
        QCOMPARE(::link(encoded(path).constData(), encoded(second).constData()), 0);
        break;
    case Setup::FolderNotWritable:
        QVERIFY(ownTo(folder, 0, 0));
        QVERIFY(ownTo(path, 0, 0));
        QVERIFY(changeMode(path, 0666));
        break;
    case Setup::OtherOwner:
        QVERIFY(ownTo(path, StrangerUid, StrangerUid));
        QVERIFY(changeMode(path, 0666));
        break;
    }
    const QString before = carried(path);
    QVERIFY2(!before.contains(QStringLiteral("\n<")), qPrintable(before));
    if (setup == Setup::AccessListAndAttribute)
        QVERIFY2(
            before.contains(QStringLiteral("group::r--")) &&
                before.contains(QStringLiteral("user:1:rw-")) &&
                before.contains(QStringLiteral("user.q9.note=0x6b657074")) &&
                before.startsWith(
                    QStringLiteral("owner %1 group %2 mode 2660").arg(userUid()).arg(ownGroup)),
            qPrintable(before));
    const quint64 inode = entryAt(path).inode;
    QStringList names = namesIn(dir.path());

    QString box;
    {
        ActAs acting(who);
        QVERIFY2(acting.ok(), acting.failure());
        if (who == Who::Unprivileged)
            QCOMPARE(openError(path, O_WRONLY), 0);
        saveThroughWindow(path, old, box);
        if (QTest::currentTestFailed())
            return;
    }

    const Route took = entryAt(path).inode == inode ? Route::InPlace : Route::Replaced;
    qInfo("box: \"%s\"; the save went %s", qPrintable(box), qPrintable(routeName(took)));
    QCOMPARE(box, Saved);
    const QByteArray now = fileBytes(path);
    QVERIFY2(now == edited(old), difference(now, edited(old)).constData());
    if (setup == Setup::SecondHardLink)
        QVERIFY2(fileBytes(second) == edited(old),
                 difference(fileBytes(second), edited(old)).constData());
    QCOMPARE(carried(path), before);
    QCOMPARE(namesIn(dir.path()), names);
    QCOMPARE(routeName(took), routeName(route));
}

void TestSavePaths::plantedLink_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<LinkOwner>("owner");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<Who>("who");
    QTest::addColumn<bool>("followed");

    const struct
    {
        const char *name;
        int folderMode;
        LinkOwner owner;
        bool targetExists, followed;
    } cases[] = {
        {"sticky shared folder, another user's link", 01777, LinkOwner::Stranger, true, false},
        {"sticky shared folder, another user's link to a missing file", 01777, LinkOwner::Stranger,
         false, false},
        {"sticky shared folder, the user's own link", 01777, LinkOwner::User, true, true},
        {"sticky shared folder, the folder owner's link", 01777, LinkOwner::FolderOwner, true,
         true},
        {"shared folder without the sticky bit, another user's link", 0777, LinkOwner::Stranger,
         true, true},
    };
    for (const auto &c : cases) {
        QTest::addRow("%s, as root", c.name)
            << c.folderMode << c.owner << c.targetExists << Who::Root << c.followed;
        QTest::addRow("%s, unprivileged", c.name)
            << c.folderMode << c.owner << c.targetExists << Who::Unprivileged << c.followed;
    }
}

// A name in a shared folder at which another user planted a link, to a file
// the user may write (root may write any): the save follows it only as the
// kernel's protected-symlinks rule would, else writes nothing at all.
void TestSavePaths::plantedLink()
{
    // The folder and the links belong to other users.
    if (!rowRunsAsRoot(RootFor::OtherUsers))
        return;
    QFETCH(int, folderMode);
    QFETCH(LinkOwner, owner);
    QFETCH(bool, targetExists);
    QFETCH(Who, who);
    QFETCH(bool, followed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(changeMode(dir.path(), 0755));
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString privateFolder = dir.filePath(QStringLiteral("private"));
    QVERIFY(QDir().mkdir(shared) && QDir().mkdir(privateFolder));
    QVERIFY(ownTo(shared, FolderOwnerUid, FolderOwnerUid));
    QVERIFY(changeMode(shared, mode_t(folderMode)));
    const uid_t userUid = who == Who::Root ? 0 : NobodyUid;
    // Root's own file in root's own folder, or the user's in the user's.
    QVERIFY(ownTo(privateFolder, userUid, userUid));
    QVERIFY(changeMode(privateFolder, 0700));
    const QString target = privateFolder + QStringLiteral("/target.bin");
    const QByteArray old = seededBytes(21, LayoutSize);
    if (targetExists) {
        QVERIFY(putFile(target, old, 0600));
        QVERIFY(ownTo(target, userUid, userUid));
    }
    const QString link = shared + QStringLiteral("/layout.bin");
    const uid_t linkUid = owner == LinkOwner::User          ? userUid
                          : owner == LinkOwner::FolderOwner ? FolderOwnerUid
                                                            : StrangerUid;

    // The user opens a new name in the shared folder; then the link is
    // planted at that name, and the user saves.
    std::unique_ptr<TForm1> form;
    {
        ActAs user(who);
        QVERIFY2(user.ok(), user.failure());
        openAndEdit(link, QByteArray(LayoutSize, '\0'), form);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(::symlink(encoded(target).constData(), encoded(link).constData()), 0);
    QVERIFY(ownTo(link, linkUid, linkUid));
    const Snapshot before = snapshot(dir.path(), FolderTimes::Ignored);

    if (!followed)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Could not save \"%1\": %2")
                                            .arg(link, QString::fromLocal8Bit(strerror(EACCES)))));
    QString box;
    {
        ActAs user(who);
        QVERIFY2(user.ok(), user.failure());
        save(form.get(), box);
        if (QTest::currentTestFailed())
            return;
    }

    qInfo("box: \"%s\"", qPrintable(box));
    if (!followed) {
        QCOMPARE(box, NotSaved);
        const QString changed = differences(before, snapshot(dir.path(), FolderTimes::Ignored));
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
        if (targetExists)
            QVERIFY2(fileBytes(target) == old, difference(fileBytes(target), old).constData());
        else
            QVERIFY(!entryAt(target).exists);
        return;
    }
    QCOMPARE(box, Saved);
    const QByteArray expected = edited(QByteArray(LayoutSize, '\0'));
    QVERIFY2(fileBytes(target) == expected, difference(fileBytes(target), expected).constData());
    QCOMPARE(linkText(link), target);
}

void TestSavePaths::fatVolume_data()
{
    QTest::addColumn<Who>("who");
    QTest::newRow("as root") << Who::Root;
    QTest::newRow("unprivileged") << Who::Unprivileged;
}

// A FAT volume mounted through FUSE has no owners, modes or unnamed files and
// answers chown with ENOSYS: the save goes through a named temporary file.
void TestSavePaths::fatVolume()
{
    QFETCH(Who, who);
    if (who == Who::Root && !rowRunsAsRoot(RootFor::FilesAndMounts))
        return;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(changeMode(dir.path(), 0755));
    const QString image = dir.filePath(QStringLiteral("fat.img"));
    const QString mountPoint = dir.filePath(QStringLiteral("volume"));
    QVERIFY(QDir().mkdir(mountPoint));
    // Declared after dir, so that it is unmounted before dir is removed.
    const Mount volume(Mount::Kind::Fat, mountPoint, image, who == Who::Root ? 0 : userUid());
    if (!volume.mounted()) {
        qWarning("FAT CASE NOT CHECKED: %s", qPrintable(volume.error()));
        QSKIP(qPrintable(QStringLiteral("the FAT volume could not be mounted (%1): the FAT "
                                        "case was NOT checked")
                             .arg(volume.error())));
    }
    const QString path = mountPoint + QStringLiteral("/layout.bin");
    const QByteArray old = seededBytes(31, LayoutSize);
    QVERIFY(writeFile(path, old));
    QCOMPARE(entryAt(path).size, qint64(LayoutSize));
    const quint64 inode = entryAt(path).inode;

    QString box;
    {
        ActAs acting(who);
        QVERIFY2(acting.ok(), acting.failure());
        saveThroughWindow(path, old, box);
        if (QTest::currentTestFailed())
            return;
    }
    const Route took = entryAt(path).inode == inode ? Route::InPlace : Route::Replaced;
    qInfo("box: \"%s\"; the save went %s", qPrintable(box), qPrintable(routeName(took)));
    QCOMPARE(box, Saved);
    QVERIFY2(fileBytes(path) == edited(old), difference(fileBytes(path), edited(old)).constData());
    QCOMPARE(namesIn(mountPoint), QStringList{QStringLiteral("layout.bin")});
    // Its ids are the volume's, so the new file carries all the old one does.
    QCOMPARE(routeName(took), routeName(Route::Replaced));
}

void TestSavePaths::twoSaversOneReader_data()
{
    QTest::addColumn<bool>("onFat");
    QTest::newRow("unnamed temporary files") << false;
    // FUSE FAT renames over a file in two steps, removing the old one first,
    // and gives its clusters to the next file while a reader still has it
    // open: a reader may find no file or a mix there, which the figures show.
    // The saves themselves must still all succeed.
    QTest::newRow("named temporary files on a FAT volume") << true;
}

// Two processes save one file 2,000 times each, one version A and the other
// version B, while this one reads the file as fast as it can.
void TestSavePaths::twoSaversOneReader()
{
    QFETCH(bool, onFat);

    constexpr int Saves = 2000;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.path();
    // Declared after dir, so that it is unmounted before dir is removed.
    std::optional<Mount> volume;
    if (onFat) {
        folder = dir.filePath(QStringLiteral("volume"));
        QVERIFY(QDir().mkdir(folder));
        volume.emplace(Mount::Kind::Fat, folder, dir.filePath(QStringLiteral("fat.img")),
                       ::geteuid());
        if (!volume->mounted()) {
            qWarning("FAT CASE NOT CHECKED: %s", qPrintable(volume->error()));
            QSKIP(qPrintable(QStringLiteral("the FAT volume could not be mounted (%1): the FAT "
                                            "case was NOT checked")
                                 .arg(volume->error())));
        }
    }
    const QString path = folder + QStringLiteral("/layout.bin");
    const QByteArray initial = bytesOf(Version::Initial), a = bytesOf(Version::A),
                     b = bytesOf(Version::B);
    QVERIFY(writeFile(path, initial));

    std::atomic<bool> stop{false};
    qint64 reads = 0, readInitial = 0, readA = 0, readB = 0, noFile = 0;
    QStringList wrong;
    std::thread reader([&] {
        const QByteArray name = encoded(path);
        QByteArray buffer(2 * LayoutSize, Qt::Uninitialized);
        while (!stop.load()) {
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            const int openError = fd < 0 ? errno : 0;
            qsizetype size = 0;
            ssize_t got = 0;
            if (fd >= 0) {
                while ((got = ::read(fd, buffer.data() + size, buffer.size() - size)) > 0)
                    size += got;
                ::close(fd);
            }
            ++reads;
            const QByteArray seen = buffer.left(size);
            if (onFat && openError == ENOENT)
                ++noFile;
            else if (fd >= 0 && got == 0 && seen == a)
                ++readA;
            else if (fd >= 0 && got == 0 && seen == b)
                ++readB;
            else if (fd >= 0 && got == 0 && seen == initial)
                ++readInitial;
            else if (wrong.size() < 10)
                wrong << QStringLiteral("read %1: %2")
                             .arg(reads)
                             .arg(fd < 0
                                      ? QString::fromLocal8Bit(strerror(openError))
                                      : QStringLiteral("%1 bytes, not one whole layout").arg(size));
        }
    });
    auto joinReader = qScopeGuard([&] {
        stop = true;
        reader.join();
    });

    QProcess saverA, saverB;
    for (auto [saver, letter] : {std::pair{&saverA, "a"}, std::pair{&saverB, "b"}}) {
        saver->start(
            QStringLiteral(Q9_SAVE_LOOP),
            {path, QString::number(Saves), QLatin1String(letter), QStringLiteral("again")});
        QVERIFY2(saver->waitForStarted(10000), qPrintable(saver->errorString()));
    }
    for (QProcess *saver : {&saverA, &saverB})
        QVERIFY(saver->waitForFinished(120000));
    stop = true;
    reader.join();
    joinReader.dismiss();

    // Each saver writes a letter for every save that reported success, and a
    // 't' for every one that gave up, after 1.3 s of looking again, because
    // the other kept replacing the name under it: it says so as the user is
    // told, and the save tried again lands. Under load that happens now and
    // then; any other failure ends the saver and fails the row.
    QByteArray savedA = saverA.readAllStandardOutput(), savedB = saverB.readAllStandardOutput();
    const qint64 gaveUp = savedA.count('t') + savedB.count('t');
    savedA.replace('t', QByteArray());
    savedB.replace('t', QByteArray());
    qInfo("saves reported true: %lld of %d by A, %lld of %d by B, %lld given up and tried again; "
          "reads: %lld (initial %lld, A %lld, B %lld, no file %lld, anything else %lld)",
          qint64(savedA.count('a')), Saves, qint64(savedB.count('b')), Saves, gaveUp, reads,
          readInitial, readA, readB, noFile, reads - readInitial - readA - readB - noFile);
    if (onFat && !wrong.isEmpty())
        qInfo("reads that were not one whole layout, as FUSE FAT gives them:\n%s",
              qPrintable(wrong.join(u'\n')));
    else
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    QCOMPARE(saverA.exitStatus(), QProcess::NormalExit);
    QCOMPARE(saverB.exitStatus(), QProcess::NormalExit);
    QVERIFY2(saverA.exitCode() == 0 && saverB.exitCode() == 0,
             qPrintable(QString::fromLocal8Bit(saverA.readAllStandardError() +
                                               saverB.readAllStandardError())));
    QCOMPARE(savedA, QByteArray(Saves, 'a'));
    QCOMPARE(savedB, QByteArray(Saves, 'b'));
    QVERIFY(fileBytes(path) == a || fileBytes(path) == b);
    QCOMPARE(namesIn(folder), QStringList{QStringLiteral("layout.bin")});
    // Without these the reads did not overlap the saves.
    QVERIFY2(readA > 0 && readB > 0, "the reader did not see both savers' layouts");
}

QTEST_MAIN(TestSavePaths)
#include "tst_savepaths.moc"
