// SPDX-License-Identifier: MIT
// Drawing a layout into a PNG: each tile's square against the top-left
// 24 × 24 of its picture, scaled; what empty tiles and small pictures leave
// transparent or fill with the background; the colour that marks transparency
// never hiding a visible pixel; and the PNG stream itself, band by band.

#include "render/LayoutRaster.h"
#include "render/PngEncoder.h"
#include "tilepictures/Picture.h"
#include "tilepictures/PictureTable.h"

#include "tests/render/RenderCheck.h"

#include "tests/support/SeededBytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace RenderCheck;

namespace {

QByteArray encode(const LayoutRaster &raster, int threads = 0)
{
    PngEncoder encoder(raster.side(), raster.sourceRows(), raster.scale());
    encoder.setTransparentKey(raster.transparentKey());
    encoder.setThreadCount(threads);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!encoder.write(&buffer, [&](int y, unsigned char *rgb) { raster.sourceRow(y, rgb); }))
        return QByteArray();
    return buffer.data();
}

} // namespace

class TestLayoutRaster : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tilesShowTheirPictures_data();
    void tilesShowTheirPictures();

    void picturesOfOtherSizes_data();
    void picturesOfOtherSizes();

    void transparencyMarksOnlyEmptyPixels();

    void encoderRoundTrip_data();
    void encoderRoundTrip();

    void encoderReportsARefusedWrite();

private:
    PictureTable m_pictures = {};
};

void TestLayoutRaster::initTestCase()
{
    // The program's own pictures, built beside this test.
    buildTilePictures(QCoreApplication::applicationDirPath() + u'/', m_pictures);
}

void TestLayoutRaster::tilesShowTheirPictures_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("background"); // -1 for none

    const LayoutBytes every = everyCode();
    const QByteArray everyBytes(reinterpret_cast<const char *>(every.data()), LayoutSize);
    QByteArray randomBytes(LayoutSize, 0);
    for (int i = 0; i < LayoutSize; ++i)
        randomBytes[i] = char(SeededBytes::at(11, i, 0, 255));

    QTest::newRow("every code, scale 1") << everyBytes << 1 << -1;
    QTest::newRow("every code, scale 2") << everyBytes << 2 << -1;
    QTest::newRow("every code, scale 3, background") << everyBytes << 3 << 0x204060;
    QTest::newRow("random, scale 1, background") << randomBytes << 1 << 0xFFFFFF;
    QTest::newRow("all empty, scale 1") << QByteArray(LayoutSize, 0) << 1 << -1;
    QTest::newRow("all empty, background") << QByteArray(LayoutSize, 0) << 2 << 0x000000;
    QTest::newRow("no empty tile, scale 2") << QByteArray(LayoutSize, char(0x3A)) << 2 << -1;
}

void TestLayoutRaster::tilesShowTheirPictures()
{
    QFETCH(QByteArray, layout);
    QFETCH(int, scale);
    QFETCH(int, background);

    const LayoutBytes bytes = layoutOf(layout);
    const std::optional<QRgb> fill =
        background < 0 ? std::nullopt : std::optional<QRgb>(0xFF000000u | QRgb(background));
    const LayoutRaster raster(bytes, m_pictures, scale, fill);
    const QByteArray png = encode(raster);
    QVERIFY(!png.isEmpty());
    const QImage image = decode(png);
    QVERIFY2(!image.isNull(), "the PNG does not decode");

    const QString mismatch = firstMismatch(image, bytes, m_pictures, scale, fill);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Without anything to see through the image has no transparency at all.
    const bool anyEmpty = layout.contains(char(0));
    QCOMPARE(raster.transparentKey().has_value(), anyEmpty && !fill);
}

void TestLayoutRaster::picturesOfOtherSizes_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<int>("background");

    // Larger pictures show their top-left corner; smaller ones leave the rest
    // of the tile to the background.
    const QList<QSize> mixed = {QSize(40, 30), QSize(10, 24),  QSize(24, 7),
                                QSize(1, 1),   QSize(25, 100), QSize(23, 23)};
    QTest::newRow("transparent") << mixed << -1;
    QTest::newRow("background") << mixed << 0x808000;
}

void TestLayoutRaster::picturesOfOtherSizes()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(int, background);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writePictureSet(folder.path(), sizes, 0x102030));
    PictureTable table = {};
    buildTilePictures(folder.path() + u'/', table);

    const std::optional<QRgb> fill =
        background < 0 ? std::nullopt : std::optional<QRgb>(0xFF000000u | QRgb(background));
    for (int scale : {1, 2}) {
        const LayoutBytes layout = everyCode();
        const QImage image = decode(encode(LayoutRaster(layout, table, scale, fill)));
        const QString mismatch = firstMismatch(image, layout, table, scale, fill);
        QVERIFY2(mismatch.isEmpty(),
                 qPrintable(QStringLiteral("scale %1: ").arg(scale) + mismatch));
    }
}

void TestLayoutRaster::transparencyMarksOnlyEmptyPixels()
{
    // Pictures in the darkest colours, black first, and the two shown here
    // hold them: a key colour picked without looking at the pixels would make
    // visible ones transparent.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writePictureSet(folder.path(), {}, 0x000000));
    PictureTable table = {};
    buildTilePictures(folder.path() + u'/', table);

    LayoutBytes layout{};
    for (int i = 0; i < LayoutSize; ++i)
        layout[i] = i % 3 == 0 ? 0 : i % 3 == 1 ? 0x26 : 0x01; // empty, question mark, wall
    const LayoutRaster raster(layout, table, 1, std::nullopt);
    QVERIFY(raster.transparentKey().has_value());
    const QImage image = decode(encode(raster));
    const QString mismatch = firstMismatch(image, layout, table, 1, std::nullopt);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestLayoutRaster::encoderRoundTrip_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("up"); // the first rows of runs as "up" rows: 1, 0, or -1 the default

    // One band, a few, more threads than bands allow, odd sizes: every band
    // boundary and the stream's checksum across bands must come out right,
    // and an "up" row at the start of a band must be taken from the last row
    // of the band before.
    QTest::newRow("one thread") << 37 << 300 << 1 << 1 << 2 << -1;
    QTest::newRow("two bands") << 37 << 300 << 1 << 2 << 2 << -1;
    QTest::newRow("seven bands, repeats") << 53 << 999 << 3 << 7 << 1 << -1;
    QTest::newRow("threads beyond bands") << 8 << 70 << 2 << 64 << 9 << -1;
    QTest::newRow("one row") << 5 << 1 << 4 << 0 << 6 << -1;
    QTest::newRow("wide rows") << 5000 << 64 << 1 << 2 << 2 << -1;
    QTest::newRow("up rows, one band") << 37 << 300 << 1 << 1 << 6 << 1;
    QTest::newRow("up rows, seven bands, repeats") << 53 << 999 << 3 << 7 << 6 << 1;
    QTest::newRow("up rows, wide, repeats") << 12000 << 64 << 2 << 3 << 6 << 1;
    QTest::newRow("plain rows, seven bands") << 53 << 999 << 1 << 7 << 1 << 0;
}

void TestLayoutRaster::encoderRoundTrip()
{
    QFETCH(int, width);
    QFETCH(int, rows);
    QFETCH(int, repeat);
    QFETCH(int, threads);
    QFETCH(int, level);
    QFETCH(int, up);

    // Random pixels with some runs, so that zlib both matches and gives up.
    QImage source(width, rows, QImage::Format_RGB888);
    const quint32 seed = quint32(width * rows);
    for (int y = 0; y < rows; ++y) {
        unsigned char *line = source.scanLine(y);
        for (int x = 0; x < width * 3; ++x)
            line[x] = (x / 12) % 3 == 0
                          ? 0x40
                          : SeededBytes::at(seed, std::size_t(y) * width * 3 + x, 0, 255);
    }

    PngEncoder encoder(width, rows, repeat);
    encoder.setThreadCount(threads);
    encoder.setCompressionLevel(level);
    if (up >= 0)
        encoder.setUpRows(up == 1);
    const QRgb key = source.pixel(0, 0);
    encoder.setTransparentKey(key);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(encoder.write(&buffer, [&](int y, unsigned char *rgb) {
        std::memcpy(rgb, source.constScanLine(y), std::size_t(width) * 3);
    }));

    const QImage image = decode(buffer.data());
    QCOMPARE(image.size(), QSize(width, rows * repeat));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb want = source.pixel(x, y / repeat);
            const QRgb got = image.pixel(x, y);
            if (want == key ? qAlpha(got) != 0 : got != want)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(got, 8, 16)
                                     .arg(want == key ? QStringLiteral("transparent")
                                                      : QString::number(want, 16))));
        }
    }
}

void TestLayoutRaster::encoderReportsARefusedWrite()
{
    PngEncoder encoder(10, 10, 1);
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    QVERIFY(!encoder.write(&buffer, [](int, unsigned char *rgb) { std::memset(rgb, 0, 30); }));
}

QTEST_GUILESS_MAIN(TestLayoutRaster)
#include "tst_layoutraster.moc"
