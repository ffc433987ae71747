// Missing and broken tile pictures. The program loads them from its own
// folder, so each case copies this test program into a folder of its own
// with the pictures as the case wants them, and runs the copy's child case
// there, which opens the real window and answers what it shows.

#include "FaultFixtures.h"

#include <BrokenPictures.h>
#include <ModalDriver.h>
#include <Unit1.h>
#include <WindowTest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Faults;
using namespace Fixtures;
using namespace ModalDriver;

namespace {

constexpr qint64 MemoryLimitKiB = 200 * 1024;

enum class Damage {
    Missing,
    Empty,
    CutInRows,
    CutInHeader,
    RandomBytes,
    Png,
    HugeHeader,
    HugeCompressedHeader
};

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

QByteArray pngPicture()
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestPictureFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void brokenPicture_data();
    void brokenPicture();

    void pictureChild();
};

void TestPictureFaults::initTestCase()
{
    WindowTest::initWindowTests();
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

    BrokenPictures::PictureFolder pictures;
    QVERIFY2(pictures.ready(), qPrintable(pictures.failure()));
    const QString folder = pictures.folder();
    QVERIFY(pictures.remove(picture));

    const QByteArray good = fileBytes(programFolder.filePath(picture));
    QVERIFY(good.startsWith("BM") && good.size() > 100);
    const quint32 seed = Faults::seed(0xB17E5);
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
    }

    // The program's folder ends with a separator and each name begins with
    // one, so the name that the box shows holds a doubled separator.
    const QString shown = folder + QStringLiteral("//") + picture;
    const QString message =
        damage == Damage::Missing
            ? QStringLiteral("Cannot open the picture file \"%1\".").arg(shown)
            : QStringLiteral("The picture file \"%1\" holds no valid bitmap.").arg(shown);

    const ChildRun child = pictures.run("pictureChild", message);
    QCOMPARE(childFailure(child, "TestPictureFaults", "pictureChild"), QString());
}

void TestPictureFaults::pictureChild()
{
    // Run on its own it would only see the good pictures of the build.
    if (!BrokenPictures::inCopy())
        QSKIP("checks the copy that brokenPicture runs beside the pictures it broke: here "
              "every picture is good");
    const QString expected = BrokenPictures::expectation();

    ModalGuard guard;
    auto boxes = std::make_shared<QList<Box>>();
    const QString folder = QCoreApplication::applicationDirPath();
    answerFileDialog(folder + QStringLiteral("/layout.bin"));
    answerEveryBox(boxes);
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>();
    } catch (...) {
        QFAIL("building the window threw");
    }
    QVERIFY(form);
    QCOMPARE(form->AppDir, folder + u'/');
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!form->grab().isNull());
    // A box that would open late opens from what the window has queued by
    // now: once a call queued after all of it has run and no box stands
    // open, every such box has been answered.
    bool queuedRan = false;
    QTimer::singleShot(0, form.get(), [&queuedRan] { queuedRan = true; });
    QTRY_VERIFY(queuedRan && !QApplication::activeModalWidget());

    const qint64 peak = statusKiB("VmHWM");
    qInfo("boxes: %lld; memory peak (VmHWM): %lld KiB", qint64(boxes->size()), peak);
    for (const Box &box : std::as_const(*boxes))
        qInfo("box \"%s\", icon %d: %s", qPrintable(box.caption), box.icon, qPrintable(box.text));
    QCOMPARE(boxes->size(), 1);
    QCOMPARE(boxes->first().text, expected);
    QCOMPARE(boxes->first().icon, int(QMessageBox::Critical));
    QCOMPARE(boxes->first().caption, QLatin1String(ExpectedTitle));
    QVERIFY2(guard.unexpected().isEmpty(), qPrintable(guard.unexpected().join(u'\n')));
    QVERIFY(peak > 0);
    QVERIFY2(peak < MemoryLimitKiB, qPrintable(QStringLiteral("%1 KiB").arg(peak)));
}

QTEST_MAIN(TestPictureFaults)
#include "tst_picturefaults.moc"
