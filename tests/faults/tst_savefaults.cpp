// SPDX-License-Identifier: MIT
// Saving under faults: a process killed in the middle of its saves, a disk
// that is full, and a target that changed under the running window.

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
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Fixtures;
using namespace ModalDriver;

namespace {

QByteArray bytesOf(Version version)
{
    return Fixtures::bytesOf(versionBytes(version));
}

// How many bytes of a file are not part of one whole version: those that
// differ from the version it is closest to, and any it lacks or has too many.
qint64 bytesLost(const QByteArray &bytes)
{
    qint64 best = LayoutSize;
    for (Version version : {Version::Initial, Version::A, Version::B}) {
        const QByteArray whole = bytesOf(version);
        qint64 lost = qAbs(bytes.size() - whole.size());
        for (qsizetype i = 0; i < std::min(bytes.size(), whole.size()); ++i)
            lost += bytes[i] != whole[i];
        best = std::min(best, lost);
    }
    return best;
}

QString versionName(const QByteArray &bytes)
{
    if (bytes == bytesOf(Version::Initial))
        return QStringLiteral("initial");
    if (bytes == bytesOf(Version::A))
        return QStringLiteral("A");
    if (bytes == bytesOf(Version::B))
        return QStringLiteral("B");
    return QStringLiteral("none of them (%1 bytes)").arg(bytes.size());
}

enum class Fault {
    None,
    FullDisk,
    FolderRemoved,
    ReplacedByFolder,
    ReadOnly,
};

// How the killed process names the file, which decides how its saves go.
enum class Naming {
    Plain,       // replaced through a temporary file of each save's own
    ThroughLink, // the same, beside the file that the link names
    SecondLink,  // a file with two hard links, written in place
    OnFat,       // on a FAT volume: replaced through a named temporary file
};

// The names that a save gives its temporary file, as a killed save may leave
// one behind.
const QRegularExpression TemporaryName(QStringLiteral("^\\.layout\\.bin\\.q9save-[a-z0-9]{8}$"));

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Naming)

class TestSaveFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void killedWhileSaving_data();
    void killedWhileSaving();

    void saveRefused_data();
    void saveRefused();

private:
    std::optional<ModalGuard> m_guard;
};

void TestSaveFaults::initTestCase()
{
    WindowTest::initWindowTests();
}

void TestSaveFaults::init()
{
    WindowTest::beginCase(m_guard);
}

void TestSaveFaults::cleanup()
{
    WindowTest::endCase(m_guard);
}

void TestSaveFaults::killedWhileSaving_data()
{
    QTest::addColumn<Naming>("naming");
    QTest::addColumn<int>("kills");

    QTest::newRow("plain file, replaced") << Naming::Plain << 200;
    QTest::newRow("file named through a symbolic link, replaced") << Naming::ThroughLink << 200;
    QTest::newRow("file with a second hard link, written in place") << Naming::SecondLink << 200;
    QTest::newRow("file on a FAT volume, replaced through a named temporary file")
        << Naming::OnFat << 200;
}

void TestSaveFaults::killedWhileSaving()
{
    QFETCH(Naming, naming);
    QFETCH(int, kills);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder that holds the file and whatever a killed save leaves.
    QString folder = dir.path();
    // Declared after dir, so that it is unmounted before dir is removed.
    std::optional<Mount> volume;
    if (naming == Naming::OnFat) {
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
    const QString real = folder + QStringLiteral("/layout.bin");
    const QString link = folder + QStringLiteral("/link.bin");
    const QString named = naming == Naming::ThroughLink ? link : real;
    QStringList settled{QStringLiteral("layout.bin")};
    const QByteArray initial = bytesOf(Version::Initial);
    // FAT has no modes to set.
    QVERIFY(naming == Naming::OnFat ? writeFile(real, initial) : putFile(real, initial, 0644));
    if (naming == Naming::ThroughLink)
        QCOMPARE(::symlink("layout.bin", encoded(link).constData()), 0);
    if (naming == Naming::SecondLink)
        QCOMPARE(::link(encoded(real).constData(), encoded(link).constData()), 0);
    const bool twoNames = naming == Naming::ThroughLink || naming == Naming::SecondLink;
    if (twoNames) {
        settled << QStringLiteral("link.bin");
        settled.sort();
    }
    const quint64 inode = entryAt(real).inode;

    const quint32 seed = Faults::seed(0x51AFE);
    QRandomGenerator random(seed);
    // Long enough to span many saves, each a write, an fsync and a rename.
    constexpr int MaxDelayUs = 20000;
    qInfo("killing the saving process %d times, at 0 to %d us after it starts saving, seed %u",
          kills, MaxDelayUs, seed);

    int killed = 0, leftTemporary = 0, beforeFirstSave = 0;
    qint64 savesCompleted = 0, lost = 0;
    QStringList failures;
    for (int round = 0; round < kills; ++round) {
        const int delayUs = int(random.bounded(MaxDelayUs + 1));
        QProcess saver;
        saver.start(QStringLiteral(Q9_SAVE_LOOP), {named});
        QVERIFY2(saver.waitForStarted(10000), qPrintable(saver.errorString()));
        QByteArray output;
        while (!output.startsWith('r') && saver.waitForReadyRead(10000))
            output += saver.readAllStandardOutput();
        QVERIFY2(output.startsWith('r'), "the saving process did not start its saves");
        QThread::usleep(delayUs);
        saver.kill();
        QVERIFY(saver.waitForFinished(10000));
        output += saver.readAllStandardOutput();
        if (saver.exitStatus() != QProcess::CrashExit) {
            failures << QStringLiteral(
                            "round %1: the saving process ended by itself with %2 (66: a "
                            "save failed)")
                            .arg(round)
                            .arg(saver.exitCode());
            break;
        }
        ++killed;

        const QByteArray letters = output.mid(1);
        savesCompleted += letters.size();
        beforeFirstSave += letters.isEmpty();
        const QByteArray now = fileBytes(real);
        // Until a save completes the file may still hold what it held; after
        // one it holds that save's version or the one of the save under way.
        const QList<QByteArray> allowed =
            letters.isEmpty() ? QList<QByteArray>{initial, bytesOf(Version::A)}
                              : QList<QByteArray>{bytesOf(Version::A), bytesOf(Version::B)};
        const qint64 roundLost = bytesLost(now);
        lost += roundLost;
        if (!allowed.contains(now))
            failures << QStringLiteral(
                            "round %1 (killed after %2 us, %3 saves completed): the file "
                            "holds %4, %5 bytes lost")
                            .arg(round)
                            .arg(delayUs)
                            .arg(letters.size())
                            .arg(versionName(now))
                            .arg(roundLost);

        // A save never removes another's file, so the test clears what the
        // killed one left: at most one file, named as a save's temporary.
        QStringList names = namesIn(folder);
        const QStringList left = names.filter(TemporaryName);
        leftTemporary += int(left.size());
        for (const QString &name : left) {
            names.removeAll(name);
            QVERIFY(QFile::remove(folder + u'/' + name));
        }
        if (left.size() > (naming == Naming::SecondLink ? 0 : 1))
            failures << QStringLiteral("round %1: the killed save left %2")
                            .arg(round)
                            .arg(left.join(QStringLiteral(", ")));
        if (names != settled)
            failures << QStringLiteral("round %1: the folder holds %2")
                            .arg(round)
                            .arg(names.join(QStringLiteral(", ")));
        if (naming == Naming::SecondLink && entryAt(real).inode != inode)
            failures << QStringLiteral("round %1: the file was replaced, not written in place")
                            .arg(round);

        // The next save, by a process that is not killed.
        const SaveResult next =
            saveLayout(encoded(named).toStdString(), versionBytes(Version::Initial));
        if (!next.ok())
            failures << QStringLiteral("round %1: the save after the kill failed: %2")
                            .arg(round)
                            .arg(QString::fromStdString(next.reason()));
        if (namesIn(folder) != settled)
            failures << QStringLiteral("round %1: after the next save the folder holds %2")
                            .arg(round)
                            .arg(namesIn(folder).join(QStringLiteral(", ")));
        if (fileBytes(real) != initial || (twoNames && fileBytes(link) != initial))
            failures << QStringLiteral("round %1: the next save left %2")
                            .arg(round)
                            .arg(versionName(fileBytes(real)));
        if (failures.size() > 20)
            break;
    }

    qInfo("kills done: %d; killed before any save completed: %d; temporary files left "
          "behind: %d; saves completed by the killed "
          "processes: %lld; bytes lost: %lld",
          killed, beforeFirstSave, leftTemporary, savesCompleted, lost);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QCOMPARE(lost, 0);
    QCOMPARE(killed, kills);
    // Without these the kills missed what they are meant to hit.
    QVERIFY2(beforeFirstSave < killed, "no kill landed after a completed save");
    QVERIFY2(savesCompleted > 0, "no save completed before a kill");
}

void TestSaveFaults::saveRefused_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Who>("who");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");

    const QString saved = QStringLiteral("Layout saved!");
    const QString failed = QStringLiteral("An error occurred while saving.");
    // Shows that a save through the window does reach the disk, so that an
    // unchanged file in the other rows means the save was refused.
    QTest::newRow("no fault: the save goes through")
        << Fault::None << Who::Current << 0644 << saved;
    // Mounting the small disk needs root.
    QTest::newRow("full disk") << Fault::FullDisk << Who::Root << 0644 << failed;
    QTest::newRow("target folder removed while the program runs")
        << Fault::FolderRemoved << Who::Current << 0644 << failed;
    QTest::newRow("target replaced by a folder")
        << Fault::ReplacedByFolder << Who::Current << 0644 << failed;
    QTest::newRow("read-only file (0444), as root")
        << Fault::ReadOnly << Who::Root << 0444 << failed;
    QTest::newRow("read-only file (0444), unprivileged")
        << Fault::ReadOnly << Who::Unprivileged << 0444 << failed;
}

void TestSaveFaults::saveRefused()
{
    QFETCH(Fault, fault);
    QFETCH(Who, who);
    QFETCH(int, mode);
    QFETCH(QString, message);

    if (who == Who::Root &&
        !rowRunsAsRoot(fault == Fault::FullDisk ? RootFor::FilesAndMounts : RootFor::Files))
        return;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("stage"));
    QVERIFY(QDir().mkdir(folder));
    // Declared after dir, so that it is unmounted before dir is removed.
    std::unique_ptr<Mount> disk;
    if (fault == Fault::FullDisk) {
        disk = std::make_unique<Mount>(Mount::Kind::SmallDisk, folder);
        if (!disk->mounted()) {
            qWarning("FULL-DISK CASE NOT CHECKED: cannot mount a tmpfs on %s: %s",
                     qPrintable(folder), qPrintable(disk->error()));
            QSKIP("cannot mount a tmpfs: the full-disk case was NOT checked");
        }
    }
    const QString path = folder + QStringLiteral("/layout.bin");
    const QByteArray old = seededBytes(7, LayoutSize);
    QVERIFY(putFile(path, old, mode_t(mode)));
    if (who == Who::Unprivileged)
        QVERIFY(giveToNobody(dir.path()));

    ActAs user(who);
    QVERIFY2(user.ok(), user.failure());
    auto form = createForm(path);
    QVERIFY(form);
    QVERIFY(form->Tiles[LayoutSize - 1]);
    QVERIFY2(store() == old, difference(store(), old).constData());

    // Tiles placed through the window, so that a save that went through
    // would change the file.
    const int placed[] = {0, 65, 2080, LayoutSize - 1};
    form->ComboBox1->setCurrentIndex(0x27);
    for (int tile : placed)
        form->TileClick(form->Tiles[tile]);
    QByteArray edited = old;
    for (int tile : placed)
        edited[tile] = '\x27';
    QVERIFY2(store() == edited, difference(store(), edited).constData());

    switch (fault) {
    case Fault::None:
        break;
    case Fault::FullDisk:
        QVERIFY(fillDisk(folder + QStringLiteral("/filler")));
        QVERIFY2(freeBytes(folder) < LayoutSize,
                 qPrintable(QStringLiteral("%1 bytes free").arg(freeBytes(folder))));
        break;
    case Fault::FolderRemoved:
        QVERIFY(QDir(folder).removeRecursively());
        break;
    case Fault::ReplacedByFolder:
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        QVERIFY(putFile(path + QStringLiteral("/inside.bin"), seededBytes(8, 300), 0644));
        break;
    case Fault::ReadOnly:
        // The kernel would let root write; the save must still refuse.
        QCOMPARE(openError(path, O_WRONLY), who == Who::Root ? 0 : EACCES);
        break;
    }
    // A refused save may have made and removed a temporary file beside the
    // target, which only the folder's times would show.
    const Snapshot before = snapshot(dir.path(), FolderTimes::Ignored);

    // A refused save says on standard error which file and why.
    const int reason = fault == Fault::FullDisk           ? ENOSPC
                       : fault == Fault::FolderRemoved    ? ENOENT
                       : fault == Fault::ReplacedByFolder ? EISDIR
                                                          : EACCES;
    if (fault != Fault::None)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Could not save \"%1\": %2")
                                            .arg(path, QString::fromLocal8Bit(strerror(reason)))));
    auto box = std::make_shared<Box>();
    answerBox(box);
    form->Save1->trigger();
    QVERIFY(box->seen);
    QCOMPARE(box->text, message);
    QCOMPARE(box->caption, QLatin1String(ExpectedTitle));
    QVERIFY(allAnswered());
    // The file functions' own answer for the same bytes, which the box above
    // only words, and the system's reason with it.
    const SaveResult again = saveLayout(encoded(path).toStdString(), layoutBytes(edited));
    user.end();

    qInfo("box: \"%s\"; a second save reports %s", qPrintable(box->text),
          again.ok() ? "success" : again.reason().c_str());
    if (fault == Fault::None) {
        QVERIFY(again.ok());
        QVERIFY2(fileBytes(path) == edited, difference(fileBytes(path), edited).constData());
        QCOMPARE(namesIn(dir.path()),
                 QStringList({QStringLiteral("stage"), QStringLiteral("stage/layout.bin")}));
        return;
    }
    QVERIFY(!again.ok());
    QCOMPARE(differences(before, snapshot(dir.path(), FolderTimes::Ignored)), QString());
    if (fault == Fault::FullDisk || fault == Fault::ReadOnly)
        QVERIFY2(fileBytes(path) == old, difference(fileBytes(path), old).constData());
    qInfo("on disk afterwards, as before the save:\n%s", qPrintable(describe(before)));
}

QTEST_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
