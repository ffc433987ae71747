// SPDX-License-Identifier: MIT
// Missing, broken, odd and large tile pictures. Each case builds the real
// window on a folder of pictures of its own, broken as the case wants them,
// answers what it shows and measures the memory that building it took. A
// picture that is a pipe, a device or a socket gets 10 s, so that a load that
// waits shows as a failure rather than a hung suite.

#include "tests/faults/FaultFixtures.h"

#include "app/Unit1.h"
#include "fileservice/FileDescriptor.h"
#include "tests/support/BitmapFixtures.h"
#include "tests/support/Bytes.h"
#include "tests/support/Files.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WindowTest.h"
#include "tilepictures/Picture.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace Faults;
using namespace Fixtures;
using namespace ModalDriver;

namespace {

// What building the window may add to the peak memory. A test program holds
// about 32 MiB before it builds one; with this, the whole stays under 200 MiB.
constexpr qint64 MemoryLimitKiB = 164 * 1024;
constexpr int NotPlainTimeLimitMs = 10000;

enum class Damage {
    Missing,
    Empty,
    CutInRows,
    CutInHeader,
    RandomBytes,
    Png,
    HugeHeader,
    HugeCompressedHeader,
    // What Qt's reader takes for a whole picture, with rows it never read.
    ShortHeader,
    InfoSize0,
    InfoSize16,
    InfoSize52,
    InfoSize56,
    OffsetInTable,
    OffsetInMasks,
    RunLengthEndingEarly,
    // A valid bitmap whose header Qt's reader does not know.
    Version3Header,
    // No plain file.
    NamedPipe,
    NamedPipeWithWriter,
    LinkToDevice,
    LinkToStdin,
    Socket,
    // Valid pictures, drawn large.
    Rle5700,
    Rle8000,
    Rgb8000,
    Rle8192,
    Rle8193
};

enum class Outcome { CannotOpen, NoValidBitmap, TooLarge, Loads };

Outcome outcomeOf(Damage damage)
{
    switch (damage) {
    case Damage::Missing:
    case Damage::NamedPipe:
    case Damage::NamedPipeWithWriter:
    case Damage::LinkToDevice:
    case Damage::LinkToStdin:
    case Damage::Socket:
        return Outcome::CannotOpen;
    case Damage::HugeCompressedHeader:
    case Damage::Rle8193:
        return Outcome::TooLarge;
    case Damage::Rle5700:
    case Damage::Rle8000:
    case Damage::Rgb8000:
    case Damage::Rle8192:
        return Outcome::Loads;
    default:
        return Outcome::NoValidBitmap;
    }
}

bool notPlain(Damage damage)
{
    return outcomeOf(damage) == Outcome::CannotOpen && damage != Damage::Missing;
}

void putLittleEndian(QByteArray &bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
}

// A bitmap header that announces 60000 x 60000 pixels (10.8 GB at 24 bits a
// pixel) in front of a few bytes of pixels; run-length coded, the reader
// cannot tell from the file's size that they are missing.
QByteArray hugeBitmap(bool compressed)
{
    const int bitsPerPixel = compressed ? 8 : 24;
    const quint32 palette = compressed ? 256 * 4 : 0;
    const quint32 dataOffset = 14 + 40 + palette;
    const QByteArray pixels(64, '\x01');
    QByteArray bytes("BM");
    putLittleEndian(bytes, dataOffset + quint32(pixels.size()), 4);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, dataOffset, 4);
    putLittleEndian(bytes, 40, 4);
    putLittleEndian(bytes, 60000, 4);
    putLittleEndian(bytes, 60000, 4);
    putLittleEndian(bytes, 1, 2);
    putLittleEndian(bytes, quint32(bitsPerPixel), 2);
    putLittleEndian(bytes, compressed ? 1 : 0, 4); // BI_RLE8 or BI_RGB
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, 2835, 4);
    putLittleEndian(bytes, 2835, 4);
    putLittleEndian(bytes, compressed ? 256 : 0, 4);
    putLittleEndian(bytes, 0, 4);
    bytes += QByteArray(int(palette), '\x40');
    return bytes + pixels;
}

// The colours of a large picture drawn for file index file: 1 in the top-left
// 12 x 12, 2 in the rest of the top-left 24 x 24, 3 everywhere else, so that
// a shifted, flipped or uncut corner shows.
QRgb largeColour(int file, int part)
{
    return qRgb((file * 37 + part * 80) % 256, (file * 11 + part * 50) % 256,
                (200 + file * 5 + part * 30) % 256);
}

int partAt(int x, int y)
{
    if (x < 12 && y < 12)
        return 1;
    return x < 24 && y < 24 ? 2 : 3;
}

QByteArray bitmapHeader(int width, int height, int bitsPerPixel, int compression,
                        quint32 paletteSize, quint32 pixelBytes)
{
    const quint32 dataOffset = 14 + 40 + paletteSize * 4;
    QByteArray bytes("BM");
    putLittleEndian(bytes, dataOffset + pixelBytes, 4);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, dataOffset, 4);
    putLittleEndian(bytes, 40, 4);
    putLittleEndian(bytes, quint32(width), 4);
    putLittleEndian(bytes, quint32(height), 4);
    putLittleEndian(bytes, 1, 2);
    putLittleEndian(bytes, quint32(bitsPerPixel), 2);
    putLittleEndian(bytes, quint32(compression), 4);
    putLittleEndian(bytes, pixelBytes, 4);
    putLittleEndian(bytes, 2835, 4);
    putLittleEndian(bytes, 2835, 4);
    putLittleEndian(bytes, paletteSize, 4);
    putLittleEndian(bytes, 0, 4);
    return bytes;
}

// A valid run-length coded 8-bit bitmap of width x height pixels: a few
// hundred KiB even when it is thousands of pixels wide and high.
QByteArray largeRleBitmap(int width, int height, int file)
{
    const auto runs = [width](std::initializer_list<std::pair<int, int>> parts) {
        QByteArray row;
        int left = width;
        for (auto [count, index] : parts) {
            count = qMin(count < 0 ? left : count, left);
            left -= count;
            for (; count > 0; count -= 255)
                row += char(qMin(count, 255)) + QByteArray(1, char(index));
        }
        return row + QByteArray("\0\0", 2); // end of the row
    };
    const QByteArray topRow = runs({{12, 1}, {12, 2}, {-1, 3}});
    const QByteArray upperRow = runs({{24, 2}, {-1, 3}});
    const QByteArray otherRow = runs({{-1, 3}});
    QByteArray pixels;
    // Rows run from the bottom up.
    for (int y = height - 1; y >= 0; --y)
        pixels += y < 12 ? topRow : y < 24 ? upperRow : otherRow;
    pixels += QByteArray("\0\1", 2); // end of the picture
    QByteArray bytes = bitmapHeader(width, height, 8, 1, 256, quint32(pixels.size()));
    for (int index = 0; index < 256; ++index)
        putLittleEndian(bytes, index >= 1 && index <= 3 ? largeColour(file, index) & 0xFFFFFF : 0,
                        4);
    return bytes + pixels;
}

// A valid uncompressed 24-bit bitmap of width x height pixels, written as a
// sparse file: only the rows of the top-left corner take room on disk, the
// other pixels are 0.
bool writeLargeRgbBitmap(const QString &path, int width, int height, int file)
{
    const qint64 rowBytes = (qint64(width) * 3 + 3) / 4 * 4;
    const QByteArray header = bitmapHeader(width, height, 24, 0, 0, quint32(rowBytes * height));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(header) != header.size() ||
        !out.resize(header.size() + rowBytes * height))
        return false;
    for (int y = 0; y < 24; ++y) {
        QByteArray row;
        for (int x = 0; x < 24; ++x) {
            const QRgb colour = largeColour(file, partAt(x, y));
            row += char(qBlue(colour));
            row += char(qGreen(colour));
            row += char(qRed(colour));
        }
        if (!out.seek(header.size() + (height - 1 - y) * rowBytes) || out.write(row) != row.size())
            return false;
    }
    return out.flush();
}

QByteArray pngPicture()
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// Ends the test program when the scope has not ended within its time: a load
// that waits on a pipe or a device would hang the suite until its timeout,
// without saying which row waited.
class Watchdog
{
public:
    Watchdog(int timeLimitMs, const QString &what)
        : m_thread([this, timeLimitMs, what = what.toLocal8Bit()] {
              std::unique_lock lock(m_mutex);
              if (!m_ended.wait_for(lock, std::chrono::milliseconds(timeLimitMs),
                                    [this] { return m_done; }))
                  qFatal("%s did not end within %d ms", what.constData(), timeLimitMs);
          })
    {}
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread; // last: it starts once the rest is there
};

// Standard input, while this lives, is a pipe whose writing end this process
// holds and never writes; the one it was comes back at the end.
class PipeOnStdin
{
public:
    PipeOnStdin()
    {
        int ends[2];
        m_saved = FileDescriptor(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3));
        if (!m_saved.isOpen() || ::pipe2(ends, O_CLOEXEC) != 0)
            return;
        const FileDescriptor reader(ends[0]);
        m_writer = FileDescriptor(ends[1]);
        m_ready = ::dup2(reader.get(), STDIN_FILENO) == STDIN_FILENO;
    }
    ~PipeOnStdin()
    {
        if (m_saved.isOpen())
            ::dup2(m_saved.get(), STDIN_FILENO);
    }
    PipeOnStdin(const PipeOnStdin &) = delete;
    PipeOnStdin &operator=(const PipeOnStdin &) = delete;

    bool ready() const { return m_ready; }

private:
    FileDescriptor m_saved;
    FileDescriptor m_writer;
    bool m_ready = false;
};

// Starts the process's peak memory (VmHWM) again from what it holds now, with
// the memory that earlier rows freed given back first, so that the peak that
// follows is this row's. Returns the figure the peak starts from, or -1.
qint64 restartPeak()
{
    ::malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1 || !clearRefs.flush())
        return -1;
    return statusKiB("VmHWM");
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestPictureFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void brokenPicture_data();
    void brokenPicture();

private:
    std::optional<ModalGuard> m_guard;
};

void TestPictureFaults::initTestCase()
{
    WindowTest::initWindowTests();
}

void TestPictureFaults::init()
{
    WindowTest::beginCase(m_guard);
}

void TestPictureFaults::cleanup()
{
    WindowTest::endCase(m_guard);
}

void TestPictureFaults::brokenPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<Damage>("damage");

    for (const QString &name : pictureFiles())
        QTest::addRow("%s missing", qPrintable(name)) << name << Damage::Missing;
    // Each kind of damage at another place in the order of loading.
    QTest::newRow("qmark.bmp of 0 bytes") << QStringLiteral("qmark.bmp") << Damage::Empty;
    QTest::newRow("ghostblock.bmp cut in its pixel rows")
        << QStringLiteral("ghostblock.bmp") << Damage::CutInRows;
    QTest::newRow("glass2.bmp cut in its header")
        << QStringLiteral("glass2.bmp") << Damage::CutInHeader;
    QTest::newRow("ring.bmp of random bytes") << QStringLiteral("ring.bmp") << Damage::RandomBytes;
    QTest::newRow("goal.bmp holds a PNG") << QStringLiteral("goal.bmp") << Damage::Png;
    QTest::newRow("block.bmp claims 60000 x 60000 pixels")
        << QStringLiteral("block.bmp") << Damage::HugeHeader;
    QTest::newRow("emerald3.bmp claims 60000 x 60000 run-length coded pixels")
        << QStringLiteral("emerald3.bmp") << Damage::HugeCompressedHeader;
    // Bitmaps that Qt's reader decodes without the pixels they announce.
    QTest::newRow("qmark.bmp of 27 bytes, info size 0, 24 x 24 pixels")
        << QStringLiteral("qmark.bmp") << Damage::ShortHeader;
    QTest::newRow("block.bmp of info size 0 read with 16-bit sizes, one row of 24")
        << QStringLiteral("block.bmp") << Damage::InfoSize0;
    QTest::newRow("up.bmp of info size 16 read with 16-bit sizes, one row of 24")
        << QStringLiteral("up.bmp") << Damage::InfoSize16;
    QTest::newRow("down.bmp of info size 52 read with 16-bit sizes, one row of 24")
        << QStringLiteral("down.bmp") << Damage::InfoSize52;
    QTest::newRow("rblock.bmp of info size 56 read with 16-bit sizes, one row of 24")
        << QStringLiteral("rblock.bmp") << Damage::InfoSize56;
    QTest::newRow("glass3.bmp, its data offset inside the colour table")
        << QStringLiteral("glass3.bmp") << Damage::OffsetInTable;
    QTest::newRow("emerald1.bmp, its data offset inside the bit masks")
        << QStringLiteral("emerald1.bmp") << Damage::OffsetInMasks;
    QTest::newRow("ghostblock.bmp, run-length data ending after the first of 24 rows")
        << QStringLiteral("ghostblock.bmp") << Damage::RunLengthEndingEarly;
    QTest::newRow("1up.bmp valid with a 56-byte header, which Qt does not read")
        << QStringLiteral("1up.bmp") << Damage::Version3Header;

    // No plain file: the load would wait for a writer or read for ever.
    QTest::newRow("ring.bmp is a named pipe nobody writes")
        << QStringLiteral("ring.bmp") << Damage::NamedPipe;
    QTest::newRow("qmark.bmp is a named pipe, writer open with a bitmap header waiting")
        << QStringLiteral("qmark.bmp") << Damage::NamedPipeWithWriter;
    QTest::newRow("up.bmp is a link to /dev/zero")
        << QStringLiteral("up.bmp") << Damage::LinkToDevice;
    QTest::newRow("glass.bmp is a link to /dev/stdin, a pipe nobody writes")
        << QStringLiteral("glass.bmp") << Damage::LinkToStdin;
    QTest::newRow("emerald4.bmp is a socket") << QStringLiteral("emerald4.bmp") << Damage::Socket;

    // Valid large pictures load, and only their cells' corners stay in memory.
    QTest::newRow("all 21 pictures 5700 x 5700, run-length coded")
        << QStringLiteral("*") << Damage::Rle5700;
    QTest::newRow("goal.bmp 8000 x 8000, run-length coded")
        << QStringLiteral("goal.bmp") << Damage::Rle8000;
    QTest::newRow("ring.bmp 8000 x 8000, 24 bits a pixel")
        << QStringLiteral("ring.bmp") << Damage::Rgb8000;
    QTest::newRow("block.bmp 8192 x 8192, run-length coded")
        << QStringLiteral("block.bmp") << Damage::Rle8192;
    QTest::newRow("emerald5.bmp 8193 x 8192, run-length coded")
        << QStringLiteral("emerald5.bmp") << Damage::Rle8193;
}

void TestPictureFaults::brokenPicture()
{
    QFETCH(QString, picture);
    QFETCH(Damage, damage);

    const QDir programFolder(QCoreApplication::applicationDirPath());
    QStringList present = programFolder.entryList({QStringLiteral("*.bmp")}, QDir::Files);
    // The pictures that the program's folder holds, as the build puts them there.
    QStringList wanted = pictureFiles();
    present.sort();
    wanted.sort();
    QCOMPARE(present, wanted);

    WindowTest::PictureFolder pictures;
    QVERIFY2(pictures.ready(), qPrintable(pictures.failure()));
    const QString folder = pictures.folder();
    const QStringList damaged = picture == u"*" ? pictureFiles() : QStringList{picture};
    for (const QString &name : damaged)
        QVERIFY(pictures.remove(name));

    // The first picture that the program loads of those damaged.
    picture = damaged.first();
    const QString target = pictures.pathOf(picture);
    const QByteArray good = fileBytes(programFolder.filePath(picture));
    QVERIFY(good.startsWith("BM") && good.size() > 100);
    const quint32 seed = Faults::seed(0xB17E5);
    FileDescriptor writer, server;
    std::optional<PipeOnStdin> stdinPipe;
    qint64 largestFile = 0;
    switch (damage) {
    case Damage::Missing:
        break;
    case Damage::Empty:
        QVERIFY(pictures.put(picture, QByteArray()));
        break;
    case Damage::CutInRows:
        QVERIFY(pictures.put(picture, good.left(good.size() / 2)));
        break;
    case Damage::CutInHeader:
        QVERIFY(pictures.put(picture, good.left(30)));
        break;
    case Damage::RandomBytes:
        qInfo("random bytes from seed %u", seed);
        QVERIFY(pictures.put(picture, codes(3000, seed)));
        break;
    case Damage::Png:
        QVERIFY(pictures.put(picture, pngPicture()));
        break;
    case Damage::HugeHeader:
        QVERIFY(pictures.put(picture, hugeBitmap(false)));
        break;
    case Damage::HugeCompressedHeader:
        QVERIFY(pictures.put(picture, hugeBitmap(true)));
        break;
    case Damage::ShortHeader:
        QVERIFY(pictures.put(picture, BitmapFixtures::shortHeader()));
        break;
    case Damage::InfoSize0:
    case Damage::InfoSize16:
    case Damage::InfoSize52:
    case Damage::InfoSize56: {
        const quint32 infoSize = damage == Damage::InfoSize0    ? 0
                                 : damage == Damage::InfoSize16 ? 16
                                 : damage == Damage::InfoSize52 ? 52
                                                                : 56;
        QVERIFY(pictures.put(picture, BitmapFixtures::oldLayoutInfoSize(infoSize)));
        break;
    }
    case Damage::OffsetInTable:
    case Damage::OffsetInMasks:
        QVERIFY(
            pictures.put(picture, BitmapFixtures::offsetInTable(damage == Damage::OffsetInMasks)));
        break;
    case Damage::RunLengthEndingEarly:
        QVERIFY(pictures.put(picture, BitmapFixtures::runLengthEndingEarly()));
        break;
    case Damage::Version3Header: {
        BitmapFixtures::Form form;
        form.infoSize = 56;
        QVERIFY(pictures.put(picture, BitmapFixtures::bitmap(form)));
        break;
    }
    case Damage::NamedPipe:
        QVERIFY(::mkfifo(encoded(target).constData(), 0644) == 0);
        break;
    case Damage::NamedPipeWithWriter:
        QVERIFY(::mkfifo(encoded(target).constData(), 0644) == 0);
        // Open for reading too, so that this open does not wait; the pipe
        // never ends while it is held.
        writer =
            FileDescriptor(::open(encoded(target).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        QVERIFY(writer.isOpen());
        QCOMPARE(::write(writer.get(), good.constData(), 54), ssize_t(54));
        break;
    case Damage::LinkToDevice:
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), target));
        break;
    case Damage::LinkToStdin:
        stdinPipe.emplace();
        QVERIFY(stdinPipe->ready());
        QVERIFY(QFile::link(QStringLiteral("/dev/stdin"), target));
        break;
    case Damage::Socket: {
        server = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        QVERIFY(server.isOpen());
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = encoded(target);
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QVERIFY(::bind(server.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        break;
    }
    case Damage::Rle5700:
    case Damage::Rle8000:
    case Damage::Rle8192:
    case Damage::Rle8193: {
        const QSize size = damage == Damage::Rle5700   ? QSize(5700, 5700)
                           : damage == Damage::Rle8000 ? QSize(8000, 8000)
                           : damage == Damage::Rle8192 ? QSize(8192, 8192)
                                                       : QSize(8193, 8192);
        for (const QString &name : damaged) {
            const QByteArray bytes =
                largeRleBitmap(size.width(), size.height(), int(pictureFiles().indexOf(name)));
            largestFile = qMax(largestFile, qint64(bytes.size()));
            QVERIFY(pictures.put(name, bytes));
        }
        break;
    }
    case Damage::Rgb8000:
        QVERIFY(writeLargeRgbBitmap(target, 8000, 8000, int(pictureFiles().indexOf(picture))));
        largestFile = QFileInfo(target).size();
        break;
    }

    if (largestFile > 0)
        qInfo("largest picture file: %lld bytes", largestFile);

    // The program's folder ends with a separator and each name begins with
    // one, so the name that the box shows holds a doubled separator.
    const QString shown = folder + QStringLiteral("//") + picture;
    QString message;
    switch (outcomeOf(damage)) {
    case Outcome::CannotOpen:
        message = QStringLiteral("Cannot open the picture file \"%1\".").arg(shown);
        break;
    case Outcome::NoValidBitmap:
        message = QStringLiteral("The picture file \"%1\" holds no valid bitmap.").arg(shown);
        break;
    case Outcome::TooLarge:
        message = QStringLiteral("The picture file \"%1\" is too large: it has more than 8192 x "
                                 "8192 pixels.")
                      .arg(shown);
        break;
    case Outcome::Loads:
        break;
    }
    // Qt decodes a whole picture before its corner is cut, 4 bytes a pixel
    // at 24 bits; that one picture may take its room for a moment.
    const qint64 memoryLimitKiB =
        MemoryLimitKiB + (damage == Damage::Rgb8000 ? qint64(8000) * 8000 * 4 / 1024 : 0);

    auto box = std::make_shared<Box>();
    answerFileDialog(folder + QStringLiteral("/layout.bin"));
    if (!message.isEmpty())
        answerBox(box);
    const qint64 start = restartPeak();
    QVERIFY2(start > 0, "the peak memory cannot be started again");
    std::unique_ptr<TForm1> form;
    QElapsedTimer timer;
    timer.start();
    {
        const Watchdog watchdog(notPlain(damage) ? NotPlainTimeLimitMs : 120000,
                                QStringLiteral("building the window on ") + picture);
        form = buildForm(folder);
    }
    qInfo("the window was built in %lld ms", timer.elapsed());
    QVERIFY(form);
    QCOMPARE(form->AppDir, folder + u'/');
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!form->grab().isNull());
    // A box that would open late opens from what the window has queued by
    // now: once a call queued after all of it has run and no box stands
    // open, every such box has been answered, and one that nobody answers
    // has been closed by the guard.
    bool queuedRan = false;
    QTimer::singleShot(0, form.get(), [&queuedRan] { queuedRan = true; });
    QTRY_VERIFY(queuedRan && !QApplication::activeModalWidget());

    const qint64 peak = statusKiB("VmHWM");
    qInfo("memory peak (VmHWM): %lld KiB, %lld KiB over its start; limit %lld KiB", peak,
          peak - start, memoryLimitKiB);
    if (box->seen)
        qInfo("box \"%s\", icon %d: %s", qPrintable(box->caption), box->icon,
              qPrintable(box->text));
    if (message.isEmpty()) {
        QVERIFY2(!box->seen, "a box opened for pictures that load");
    } else {
        QVERIFY2(box->seen, "no box opened");
        QCOMPARE(box->text, message);
        QCOMPARE(box->icon, int(QMessageBox::Critical));
        QCOMPARE(box->caption, QLatin1String(ExpectedTitle));
    }
    QVERIFY2(m_guard->unexpected().isEmpty(), qPrintable(m_guard->unexpected().join(u'\n')));

    // A code that shows each picture file, in the order of loading.
    static const int codeOf[21] = {38, 1,  37, 39, 40, 41, 42, 43, 44, 45, 46,
                                   47, 48, 58, 59, 60, 61, 62, 63, 64, 65};
    const QStringList generated = outcomeOf(damage) == Outcome::Loads ? damaged : QStringList();
    for (const QString &name : generated) {
        const int file = int(pictureFiles().indexOf(name));
        QVERIFY2(file >= 0, qPrintable(name));
        const Picture *loaded = form->TilePictures[codeOf[file]];
        QVERIFY2(loaded && !loaded->isEmpty(), qPrintable(name));
        // Only the corner that a cell shows is kept.
        QCOMPARE(loaded->image().size(), QSize(24, 24));
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const QRgb seen = loaded->image().pixel(x, y) | 0xFF000000;
                const QRgb wanted = largeColour(file, partAt(x, y)) | 0xFF000000;
                if (seen != wanted)
                    QFAIL(qPrintable(QStringLiteral("%1: pixel (%2, %3) is #%4, expected #%5")
                                         .arg(name)
                                         .arg(x)
                                         .arg(y)
                                         .arg(seen & 0xFFFFFF, 6, 16, QChar(u'0'))
                                         .arg(wanted & 0xFFFFFF, 6, 16, QChar(u'0'))));
            }
        }
    }

    if (underAddressSanitizer() && !generated.isEmpty()) {
        // Its quarantine keeps each freed decode resident on purpose.
        qInfo("memory peak not bounded under AddressSanitizer");
        return;
    }
    QVERIFY2(peak - start < memoryLimitKiB, qPrintable(QStringLiteral("%1 KiB").arg(peak - start)));
}

QTEST_MAIN(TestPictureFaults)
#include "tst_picturefaults.moc"
