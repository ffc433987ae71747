// SPDX-License-Identifier: MIT
// Opening layout files that are short, long, odd or unreadable through the
// real window: what the store and the tiles get, and that nothing on disk
// changes until the user saves. Pipes, terminals and sockets as the layout,
// each in a child process that is given 10 s, so that a read that waits
// shows as a failure rather than a hung suite. Names typed without an
// extension in the open dialog and in Save As.

#include "tests/faults/FaultFixtures.h"

#include "app/Unit1.h"
#include "catalogue/LayoutGeometry.h"
#include "fileservice/FileDescriptor.h"
#include "layout/Layout.h"
#include "tests/support/Bytes.h"
#include "tests/support/Children.h"
#include "tests/support/Files.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Privileges.h"
#include "tests/support/WindowTest.h"
#include "tilepictures/Picture.h"
#include "view/TileCell.h"
#include "view/TileGeometry.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

using namespace Fixtures;
using namespace ModalDriver;

namespace {

enum class Kind { File, Folder, Missing };

// What a layout that is no plain file is: a named pipe in the folder, a
// socket bound there, or a link to /dev/stdin with the child's standard
// input a pipe, a terminal or a socket.
enum class Source { NamedPipe, SocketFile, StdinPipe, StdinTerminal, StdinSocket };

// Set for the child run of pipeLayout: the layout's path, the seed of the
// bytes waiting in it and how many of them the store must get.
constexpr char PipeChildPath[] = "Q9_PIPE_CHILD_PATH";
constexpr char PipeChildSeed[] = "Q9_PIPE_CHILD_SEED";
constexpr char PipeChildDelivered[] = "Q9_PIPE_CHILD_DELIVERED";
constexpr int PipeTimeLimitMs = 10000;

bool writeAll(int fd, const QByteArray &bytes)
{
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

// A pseudo-terminal in raw mode, so that bytes typed reach its reader as they
// stand. Its slave side is what the child gets as standard input.
bool openTerminal(FileDescriptor &master, FileDescriptor &slave)
{
    master = FileDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master.isOpen() || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0)
        return false;
    const char *name = ::ptsname(master.get());
    if (!name)
        return false;
    slave = FileDescriptor(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios settings;
    if (!slave.isOpen() || ::tcgetattr(slave.get(), &settings) != 0)
        return false;
    ::cfmakeraw(&settings);
    return ::tcsetattr(slave.get(), TCSANOW, &settings) == 0;
}

// Waits until the terminal's reader has at least count bytes waiting: the
// kernel hands typed bytes on to the reader's side a moment later.
bool terminalHolds(int slave, int count)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        int waiting = 0;
        if (::ioctl(slave, FIONREAD, &waiting) != 0)
            return false;
        if (waiting >= count)
            return true;
        QTest::qSleep(5);
    }
    return false;
}

// A socket bound at path, listening, as a server leaves it.
bool bindSocket(const QString &path, FileDescriptor &socket)
{
    socket = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = encoded(path);
    if (!socket.isOpen() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return ::bind(socket.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
           ::listen(socket.get(), 1) == 0;
}

// Names typed in the open dialog and in Save As, and what exists beside them.
enum class Typed { FullPath, BareName };

// Builds the window with its open dialog answered by answer.
std::unique_ptr<TForm1> openWindow(std::function<void(QFileDialog *)> answer)
{
    whenFileDialog(std::move(answer));
    return buildForm();
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Typed)

class TestReadFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openLayout_data();
    void openLayout();

    void pipeLayout_data();
    void pipeLayout();
    void pipeChild();

    void nameWithoutExtension_data();
    void nameWithoutExtension();

    void underAWriteLease();
    void namedPipeWithWaitingWriter();

private:
    std::optional<ModalGuard> m_guard;
};

void TestReadFaults::initTestCase()
{
    WindowTest::initWindowTests();
}

void TestReadFaults::init()
{
    WindowTest::beginCase(m_guard);
}

void TestReadFaults::cleanup()
{
    WindowTest::endCase(m_guard);
}

void TestReadFaults::openLayout_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Who>("who");
    // How many leading tiles take the file's bytes; the others stay 0.
    QTest::addColumn<int>("delivered");

    const auto file = Kind::File;
    const auto cur = Who::Current;
    const QString plain = QStringLiteral("layout.bin");
    QTest::newRow("0 bytes") << file << plain << 0 << 0644 << cur << 0;
    QTest::newRow("1 byte") << file << plain << 1 << 0644 << cur << 1;
    QTest::newRow("4095 bytes") << file << plain << 4095 << 0644 << cur << 4095;
    QTest::newRow("4096 bytes") << file << plain << 4096 << 0644 << cur << 4096;
    QTest::newRow("4097 bytes") << file << plain << 4097 << 0644 << cur << 4096;
    QTest::newRow("1 MiB") << file << plain << 1024 * 1024 << 0644 << cur << 4096;
    QTest::newRow("folder") << Kind::Folder << plain << 0 << 0755 << cur << 0;
    QTest::newRow("missing file") << Kind::Missing << plain << 0 << 0 << cur << 0;
    QTest::newRow("name with spaces and non-ASCII characters")
        << file << QStringLiteral("mein L\u00E4yout \u540D\u524D.bin") << 3000 << 0644 << cur
        << 3000;
    QTest::newRow("unreadable file (000), unprivileged")
        << file << plain << 4096 << 0000 << Who::Unprivileged << 0;
    // Root reads what nobody may; the layout opens as any other.
    QTest::newRow("unreadable file (000), as root")
        << file << plain << 4096 << 0000 << Who::Root << 4096;
}

void TestReadFaults::openLayout()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, mode);
    QFETCH(Who, who);
    QFETCH(int, delivered);

    if (who == Who::Root && !rowRunsAsRoot())
        return;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    const QByteArray bytes = seededBytes(quint32(size) + 3, size);
    if (kind == Kind::File)
        QVERIFY(putFile(path, bytes, mode_t(mode)));
    if (kind == Kind::Folder) {
        QVERIFY(QDir().mkdir(path));
        QVERIFY(putFile(path + QStringLiteral("/inside.bin"), seededBytes(5, LayoutSize), 0644));
    }
    if (who == Who::Unprivileged)
        QVERIFY(giveToNobody(dir.path()));
    const Snapshot before = snapshot(dir.path());

    ActAs user(who);
    QVERIFY2(user.ok(), user.failure());
    if (who == Who::Unprivileged)
        QCOMPARE(openError(path, O_RDONLY), EACCES);
    if (who == Who::Root)
        QCOMPARE(openError(path, O_RDONLY), 0);
    std::unique_ptr<TForm1> form;
    if (kind == Kind::Folder) {
        // The dialog opens a folder rather than return it, yet the chosen
        // name can be a folder by the time it is read; the dialog is closed
        // as accepted with the name in its field, past that check.
        form = openWindow([path](QFileDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            dialog->QDialog::accept();
        });
    } else {
        form = createForm(path);
    }
    QVERIFY(form);
    QVERIFY(allAnswered());
    QCOMPARE(form->FileName, path);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QByteArray expected(LayoutSize, '\0');
    expected.replace(0, delivered, bytes.left(delivered));
    QVERIFY2(store() == expected, difference(store(), expected).constData());
    QCOMPARE(form->Surface->cells().size(), std::size_t(LayoutSize));
    for (int tile = 0; tile < LayoutSize; ++tile) {
        TileCell *cell = form->Tiles[tile];
        QVERIFY(cell);
        QCOMPARE(cell->HelpContext(), qint16(tile));
        const Picture *picture = form->TilePictures[Layout[tile]];
        const qint64 wanted = picture ? picture->image().cacheKey() : QImage().cacheKey();
        QVERIFY2(cell->picture().cacheKey() == wanted,
                 qPrintable(QStringLiteral("tile %1 does not show the picture of code %2")
                                .arg(tile)
                                .arg(Layout[tile])));
    }

    // Clicks through the window change the store, and still nothing is written.
    form->ComboBox1->setCurrentIndex(0x2A);
    const int clicked[] = {3 * LayoutGeometry::Columns + 10, 10 * LayoutGeometry::Columns + 2};
    for (int tile : clicked) {
        const QPoint at = form->Surface->mapTo(form.get(), TileGeometry::tileRect(tile).center());
        QTest::mouseMove(form->windowHandle(), at);
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(Layout[tile], std::uint8_t(0x2A));
    }
    QCoreApplication::processEvents();
    user.end();

    const Snapshot after = snapshot(dir.path());
    qInfo("read %d of %d bytes; on disk:\n%s", delivered, size, qPrintable(describe(after)));
    QCOMPARE(differences(before, after), QString());
}

void TestReadFaults::pipeLayout_data()
{
    QTest::addColumn<Source>("source");
    // Bytes waiting when the program opens the layout.
    QTest::addColumn<int>("waiting");
    // Whether a writer still holds the pipe, terminal or socket open, so that
    // a read that waits for more would wait for ever.
    QTest::addColumn<bool>("writerOpen");
    QTest::addColumn<int>("delivered");

    QTest::newRow("named pipe, nobody writing") << Source::NamedPipe << 0 << false << 0;
    QTest::newRow("named pipe, writer open, nothing written")
        << Source::NamedPipe << 0 << true << 0;
    QTest::newRow("named pipe, writer open, 100 bytes waiting")
        << Source::NamedPipe << 100 << true << 100;
    QTest::newRow("named pipe, writer open, 5000 bytes waiting")
        << Source::NamedPipe << 5000 << true << 4096;
    QTest::newRow("socket in the folder") << Source::SocketFile << 0 << true << 0;
    QTest::newRow("/dev/stdin behind a link: pipe, writer open, nothing written")
        << Source::StdinPipe << 0 << true << 0;
    QTest::newRow("/dev/stdin behind a link: pipe, writer open, 100 bytes waiting")
        << Source::StdinPipe << 100 << true << 100;
    QTest::newRow("/dev/stdin behind a link: pipe, 300 bytes, writer gone")
        << Source::StdinPipe << 300 << false << 300;
    QTest::newRow("/dev/stdin behind a link: terminal, nothing typed")
        << Source::StdinTerminal << 0 << true << 0;
    QTest::newRow("/dev/stdin behind a link: terminal, 100 bytes typed")
        << Source::StdinTerminal << 100 << true << 100;
    // A socket cannot be opened by name (ENXIO): nothing is read.
    QTest::newRow("/dev/stdin behind a link: socket, 100 bytes waiting")
        << Source::StdinSocket << 100 << true << 0;
}

void TestReadFaults::pipeLayout()
{
    QFETCH(Source, source);
    QFETCH(int, waiting);
    QFETCH(bool, writerOpen);
    QFETCH(int, delivered);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const quint32 seed = quint32(waiting) * 7 + 11;
    const QByteArray bytes = seededBytes(seed, waiting);
    QString path = dir.filePath(QStringLiteral("layout.bin"));
    // The writer's side, and what the child gets as standard input.
    FileDescriptor writer, input, server;

    switch (source) {
    case Source::NamedPipe:
        QVERIFY(::mkfifo(encoded(path).constData(), 0644) == 0);
        if (writerOpen) {
            // Open for reading too, so that the open does not wait and the
            // bytes stay in the pipe until the child reads them.
            writer =
                FileDescriptor(::open(encoded(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
            QVERIFY(writer.isOpen());
            QVERIFY(writeAll(writer.get(), bytes));
        }
        break;
    case Source::SocketFile:
        QVERIFY(bindSocket(path, server));
        break;
    case Source::StdinPipe: {
        int ends[2];
        QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
        input = FileDescriptor(ends[0]);
        writer = FileDescriptor(ends[1]);
        QVERIFY(writeAll(writer.get(), bytes));
        break;
    }
    case Source::StdinTerminal:
        QVERIFY(openTerminal(writer, input));
        QVERIFY(writeAll(writer.get(), bytes));
        QVERIFY(terminalHolds(input.get(), waiting));
        break;
    case Source::StdinSocket: {
        int ends[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
        input = FileDescriptor(ends[0]);
        writer = FileDescriptor(ends[1]);
        QVERIFY(writeAll(writer.get(), bytes));
        break;
    }
    }
    if (source == Source::StdinPipe || source == Source::StdinTerminal ||
        source == Source::StdinSocket) {
        path = dir.filePath(QStringLiteral("stdin.bin"));
        QVERIFY(QFile::link(QStringLiteral("/dev/stdin"), path));
    }
    if (!writerOpen && source == Source::StdinPipe)
        writer = FileDescriptor();

    // Killed when it has not ended within PipeTimeLimitMs.
    const ChildRun child =
        runChild(QCoreApplication::applicationFilePath(), {QStringLiteral("pipeChild")},
                 {{QString::fromLatin1(PipeChildPath), path},
                  {QString::fromLatin1(PipeChildSeed), QString::number(seed)},
                  {QString::fromLatin1(PipeChildDelivered), QString::number(delivered)}},
                 QString(), PipeTimeLimitMs, input.get());
    for (const QString &line : child.output.split(u'\n')) {
        if (line.startsWith(QLatin1String("QINFO")) || line.startsWith(QLatin1String("FAIL")) ||
            line.startsWith(QLatin1String("   ")))
            qInfo("child: %s", qPrintable(line));
    }
    qInfo("the child ended after %lld ms (limit %d ms)", child.elapsedMs, PipeTimeLimitMs);
    QVERIFY2(child.finished, qPrintable(QStringLiteral("the child hung:\n") + child.output));
    QVERIFY2(child.exitStatus == QProcess::NormalExit && child.exitCode == 0 &&
                 child.output.contains(QLatin1String("PASS   : TestReadFaults::pipeChild()")),
             qPrintable(child.output));
    if (source == Source::NamedPipe && writerOpen) {
        // What the program did not take is still in the pipe.
        QByteArray left(8192, '\0');
        const ssize_t got = ::read(writer.get(), left.data(), size_t(left.size()));
        QCOMPARE(qMax<qsizetype>(got, 0), bytes.size() - qMin(bytes.size(), qsizetype(4097)));
    }
}

void TestReadFaults::pipeChild()
{
    // Run by pipeLayout in a child process of its own, whose standard input
    // the parent chose.
    if (!qEnvironmentVariableIsSet(PipeChildPath))
        QSKIP("run by pipeLayout in a child process");
    const QString path = qEnvironmentVariable(PipeChildPath);
    const quint32 seed = qEnvironmentVariable(PipeChildSeed).toUInt();
    const int delivered = qEnvironmentVariableIntValue(PipeChildDelivered);

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TForm1> form = ModalDriver::createForm(path);
    QVERIFY(form);
    QVERIFY(ModalDriver::allAnswered());
    QCOMPARE(form->FileName, path);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    qInfo("window shown %lld ms after the dialog opened", timer.elapsed());

    QByteArray expected(LayoutSize, '\0');
    expected.replace(0, delivered, seededBytes(seed, delivered));
    QVERIFY2(store() == expected, difference(store(), expected).constData());
    QCOMPARE(form->Surface->cells().size(), std::size_t(LayoutSize));
    QCOMPARE(form->Tiles[LayoutSize - 1]->HelpContext(), qint16(LayoutSize - 1));
}

void TestReadFaults::nameWithoutExtension_data()
{
    // What lies in the folder beside the name "stage", what is typed, and
    // which name the window then has. Every file holds a layout of its own.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Typed>("how");
    QTest::addColumn<QString>("opened");

    const QString stage = QStringLiteral("stage");
    const QString stageBin = QStringLiteral("stage.bin");
    const auto full = Typed::FullPath;
    QTest::newRow("only stage exists") << QStringList{stage} << stage << full << stage;
    QTest::newRow("only stage exists, typed in the dialog's folder")
        << QStringList{stage} << stage << Typed::BareName << stage;
    QTest::newRow("stage and stage.bin exist")
        << QStringList{stage, stageBin} << stage << full << stageBin;
    QTest::newRow("only stage.bin exists") << QStringList{stageBin} << stage << full << stageBin;
    QTest::newRow("neither exists: a new stage.bin") << QStringList{} << stage << full << stageBin;
    QTest::newRow("stage exists, stage.bin typed: a new stage.bin")
        << QStringList{stage} << stageBin << full << stageBin;
    // A link that leads nowhere is a name of its own: a save writes through it.
    QTest::newRow("stage exists, stage.bin a link to nothing")
        << QStringList{stage, QStringLiteral("stage.bin->gone")} << stage << full << stageBin;
    QTest::newRow("stage is a link to a file, no stage.bin")
        << QStringList{QStringLiteral("stage->real.lay"), QStringLiteral("real.lay")} << stage
        << full << stage;
    QTest::newRow("stage is a named pipe, no stage.bin")
        << QStringList{QStringLiteral("stage|")} << stage << full << stage;
}

void TestReadFaults::nameWithoutExtension()
{
    QFETCH(QStringList, present);
    QFETCH(QString, typed);
    QFETCH(Typed, how);
    QFETCH(QString, opened);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    // Each file's bytes come from its name, so the store tells which was read.
    const auto bytesOf = [](const QString &name) {
        return seededBytes(quint32(qHash(name)) | 1, LayoutSize);
    };
    for (const QString &entry : std::as_const(present)) {
        const QString path = folder + u'/' + entry.section(QLatin1String("->"), 0, 0);
        if (entry.contains(QLatin1String("->")))
            QVERIFY(QFile::link(entry.section(QLatin1String("->"), 1), path));
        else if (entry.endsWith(u'|'))
            QVERIFY(::mkfifo(encoded(path.chopped(1)).constData(), 0644) == 0);
        else
            QVERIFY(putFile(path, bytesOf(entry), 0644));
    }
    const Snapshot before = snapshot(folder);

    whenFileDialog([=](QFileDialog *dialog) {
        if (how == Typed::BareName)
            dialog->setDirectory(folder);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit->setFocus();
        edit->setText(how == Typed::BareName ? typed : folder + u'/' + typed);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const std::unique_ptr<TForm1> form = buildForm();
    QVERIFY(form);
    QVERIFY(ModalDriver::allAnswered());
    QCOMPARE(form->FileName, folder + u'/' + opened);

    // The store holds the file that was opened, through links; a pipe and a
    // name that names nothing give zeros.
    const QFileInfo target(form->FileName);
    const QString real = target.isSymLink() ? target.symLinkTarget() : form->FileName;
    const QString realName = QFileInfo(real).fileName();
    const QByteArray expected =
        present.contains(realName) ? bytesOf(realName) : QByteArray(LayoutSize, '\0');
    QVERIFY2(store() == expected, difference(store(), expected).constData());
    QCOMPARE(differences(before, snapshot(folder)), QString());

    // Save As keeps adding the extension to a name without one, even when a
    // file of that very name exists; that file stays as it was.
    if (how == Typed::FullPath && present == QStringList{QStringLiteral("stage")}) {
        const QByteArray stageBytes = fileBytes(folder + QStringLiteral("/stage"));
        ModalDriver::answerFileDialog(folder + QStringLiteral("/stage"));
        auto box = std::make_shared<Box>();
        answerBox(box);
        form->SaveAs1->trigger();
        QVERIFY(ModalDriver::allAnswered());
        QCOMPARE(boxMismatch(*box, QStringLiteral("Layout saved!"), QMessageBox::NoIcon),
                 QString());
        QCOMPARE(form->FileName, folder + QStringLiteral("/stage.bin"));
        QCOMPARE(fileBytes(folder + QStringLiteral("/stage")), stageBytes);
        QCOMPARE(fileBytes(QFileInfo(folder + QStringLiteral("/stage.bin")).canonicalFilePath()),
                 store());
    }
}

// A file under a write lease, as Samba takes one for an oplock: the window's
// open breaks it and waits for its holder to let go, and then shows the
// file's tiles, not an empty layout that a save would write over them.
void TestReadFaults::underAWriteLease()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layout.bin"));
    const QByteArray bytes = seededBytes(91, LayoutSize);
    QVERIFY(putFile(path, bytes, 0644));
    Faults::LeaseHolder holder(QStringLiteral(Q9_LEASE_HOLDER), path, true);
    QVERIFY2(holder.holding(), qPrintable(holder.error()));

    std::unique_ptr<TForm1> form = createForm(path);
    QVERIFY(form);
    const QByteArray said = holder.finish();
    qInfo("the lease holder says %s", said.constData());
    QVERIFY2(store() == bytes, difference(store(), bytes).constData());
    QCOMPARE(said, QByteArray("broken"));
    QCOMPARE(fileBytes(path), bytes);
}

// A named pipe whose writer already waits when q9layout looks at it: the
// look must not open the pipe, which would let the writer write and go, and
// its bytes be dropped when the look is closed. The look is slowed, so that
// a look that opens the pipe loses the bytes every time, and a second open
// then waits for ever.
void TestReadFaults::namedPipeWithWaitingWriter()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    const QByteArray bytes = seededBytes(92, LayoutSize);
    QVERIFY(writeFile(source, bytes));
    const ChildRun text =
        runChild(Faults::programUnderTest("q9layout"), {QStringLiteral("text"), source}, {});
    QVERIFY2(text.finished && text.exitCode == 0, qPrintable(text.output));
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(encoded(fifo).constData(), 0600) == 0);

    constexpr int Runs = 100;
    int read = 0;
    for (int run = 0; run < Runs; ++run) {
        QProcess writer;
        writer.start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("exec cat \"$0\" > \"$1\""), source, fifo});
        QVERIFY(writer.waitForStarted(10000));
        // Until the writer waits in its open of the pipe.
        const QString wchan = QStringLiteral("/proc/%1/wchan").arg(writer.processId());
        QElapsedTimer waited;
        waited.start();
        while (readFile(wchan) != "wait_for_partner" && waited.elapsed() < 5000)
            QTest::qSleep(1);
        QVERIFY2(readFile(wchan) == "wait_for_partner",
                 "the writer never waited in its open: the run does not test what it means to");
        const ChildRun looked = runChild(
            Faults::programUnderTest("q9layout"), {QStringLiteral("text"), fifo},
            {{QStringLiteral("LD_PRELOAD"), QStringLiteral(Q9_GAPS_PRELOAD)},
             {QStringLiteral("Q9_GAPS_SLOW_LOOK_US"), QStringLiteral("50000")},
             {QStringLiteral("ASAN_OPTIONS"),
              qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0")}},
            QString(), 5000);
        if (!writer.waitForFinished(5000))
            writer.kill();
        writer.waitForFinished(5000);
        if (!looked.finished || looked.exitCode != 0 || looked.output != text.output) {
            qInfo("run %d: %s, %lld bytes of text: %s", run + 1,
                  looked.finished ? "ended" : "hung and was killed", qint64(looked.output.size()),
                  qPrintable(looked.output.left(200)));
            break;
        }
        ++read;
    }
    qInfo("%d of %d runs read every byte", read, Runs);
    QCOMPARE(read, Runs);
}

QTEST_MAIN(TestReadFaults)
#include "tst_readfaults.moc"
