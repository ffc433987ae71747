// SPDX-License-Identifier: MIT
// The picture table: which of the 21 bitmap files each object code shows,
// what a broken or missing file does to the table build, and how a tile cell
// holds and draws its picture.

#include "catalogue/LayoutGeometry.h"
#include "exception/Exception.h"
#include "tests/support/BitmapFixtures.h"
#include "tests/support/Bytes.h"
#include "tests/support/Files.h"
#include "tilepictures/Picture.h"
#include "tilepictures/PictureTable.h"
#include "view/TileCell.h"
#include "view/TileSurface.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

using namespace Fixtures;

namespace {

// Every fixture file is one solid colour of its own, so a picture tells
// which file it came from.
QRgb fileColour(int file)
{
    // With the file index from 0 to 20, red runs from 20 to 220 and green from 250 down to 30, so
    // neither leaves the range of a byte. Red alone already differs from file to file; only blue
    // wraps, as file 6 shows: 282 % 256 = 26. File 2 gets (40, 228, 94). A longer file list would
    // have to keep these ranges, or two files could no longer be told apart.
    return qRgb(20 + file * 10, 250 - file * 11, (file * 47) % 256);
}

int fileIndex(const QString &name)
{
    // Gives -1 for a name that is not in the list, the empty name of code 0 included. Callers that
    // compare indices must keep that case out.
    return pictureFiles().indexOf(name);
}

// The file whose object code shows, or an empty name for none.
QString expectedFile(int code)
{
    if (code == 0)
        return QString();
    // Codes 1 to 36 share one file, and sharedObjects() checks that they share one object as well.
    if (code >= 1 && code <= 36)
        return QStringLiteral("block.bmp");
    switch (code) {
    case 37:
    case 50:
    case 51:
        return QStringLiteral("bumprlarge.bmp");
    case 39:
        return QStringLiteral("goal.bmp");
    case 40:
        return QStringLiteral("1up.bmp");
    case 41:
        return QStringLiteral("up.bmp");
    case 42:
        return QStringLiteral("down.bmp");
    case 43:
        return QStringLiteral("rblock.bmp");
    case 44:
        return QStringLiteral("roundblock.bmp");
    case 45:
        return QStringLiteral("glass.bmp");
    case 46:
        return QStringLiteral("glass2.bmp");
    case 47:
        return QStringLiteral("glass3.bmp");
    case 48:
        return QStringLiteral("glass4.bmp");
    case 58:
        return QStringLiteral("ring.bmp");
    case 59:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
        // Code 59 gives emerald1.bmp and code 64 gives emerald6.bmp.
        return QStringLiteral("emerald%1.bmp").arg(code - 58);
    case 65:
        return QStringLiteral("ghostblock.bmp");
    default:
        // Every code not named above falls here: 38, 49, 52 to 57, and whatever lies past 65.
        return QStringLiteral("qmark.bmp");
    }
}

// The default 24 x 24 matters to the damage done later: saved with 24 bits per pixel, a row takes
// 72 bytes and the whole file 54 + 24 * 72 = 1782.
bool writeSolidBitmap(const QString &path, QRgb colour, QSize size = QSize(24, 24))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "BMP");
}

// Writes the complete, undamaged set. It stops at the first file that cannot be written, and the
// callers check the result, so that a half-written folder is not taken for a fault in the table
// build.
bool writeFixtureFolder(const QString &folder)
{
    for (int i = 0; i < pictureFiles().size(); ++i) {
        if (!writeSolidBitmap(QDir(folder).filePath(pictureFiles().at(i)), fileColour(i)))
            return false;
    }
    return true;
}

// Overwrites four bytes in place and neither grows the array nor checks its end: offset + 4 must
// not pass the array's size.
void putLittleEndian32(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

void putLittleEndian16(QByteArray &bytes, int offset, quint16 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// A bitmap whose header announces width x height pixels (a negative height
// for rows from the top down) of bitsPerPixel bits but that holds only a few
// bytes of them.
QByteArray hugeBitmapHeader(qint32 width = 60000, qint32 height = 60000, quint16 bitsPerPixel = 24)
{
    // The 54 bytes are the file header (14) and the info header (40); 64 bytes of zeros follow as
    // the only pixel data. The default size would need 60000 * 3 * 60000 bytes, more than 10 GB,
    // so a reader has to compare the claim with the file's length before it allocates.
    QByteArray bytes(54 + 64, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLittleEndian32(bytes, 2, quint32(bytes.size()));
    putLittleEndian32(bytes, 10, 54);
    putLittleEndian32(bytes, 14, 40);
    putLittleEndian32(bytes, 18, quint32(width));
    // The cast keeps the bits of a negative height: -2^31 is stored as 0x80000000.
    putLittleEndian32(bytes, 22, quint32(height));
    putLittleEndian16(bytes, 26, 1);
    putLittleEndian16(bytes, 28, bitsPerPixel);
    return bytes;
}

// A 32-bit bitmap with an alpha mask (version 5 header) whose every pixel is
// fully transparent, so that only an opaque drawing shows its colour.
QByteArray transparentBitmap(QSize size, QRgb colour)
{
    // The file header of 14 bytes and the 124-byte version 5 header, so the pixels begin at byte
    // 138. At 4 bytes per pixel a row is always a multiple of four long and needs no padding,
    // which is why the pixels can be written below as one run.
    const int headerSize = 14 + 124;
    const int pixelBytes = size.width() * size.height() * 4;
    QByteArray bytes(headerSize + pixelBytes, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLittleEndian32(bytes, 2, quint32(bytes.size()));
    putLittleEndian32(bytes, 10, headerSize);
    putLittleEndian32(bytes, 14, 124);
    putLittleEndian32(bytes, 18, quint32(size.width()));
    putLittleEndian32(bytes, 22, quint32(size.height()));
    putLittleEndian16(bytes, 26, 1);
    putLittleEndian16(bytes, 28, 32);
    putLittleEndian32(bytes, 30, 3); // bit fields
    putLittleEndian32(bytes, 34, quint32(pixelBytes));
    putLittleEndian32(bytes, 54, 0x00FF0000);
    putLittleEndian32(bytes, 58, 0x0000FF00);
    putLittleEndian32(bytes, 62, 0x000000FF);
    putLittleEndian32(bytes, 66, 0xFF000000);
    putLittleEndian32(bytes, 70, 0x73524742); // sRGB
    for (int i = 0; i < size.width() * size.height(); ++i)
        putLittleEndian32(bytes, headerSize + i * 4, colour & 0x00FFFFFF);
    return bytes;
}

// The ways a row of buildErrors_data() can spoil a file. For Missing and Folder the expected error
// is that the file cannot be opened; the others leave a file that opens but holds no valid bitmap.
enum class Damage {
    Missing,
    Folder,
    RandomBytes,
    Png,
    Empty,
    Truncated,
    HugeHeader,
    // Rows and pixels whose sizes, multiplied, pass 2^63.
    OverflowingHeader
};

struct Fault
{
    QString file;
    Damage damage;
};

// Spoils one file of a folder that writeFixtureFolder() has filled. The file must still be there:
// removing it twice, or truncating it after it was removed, returns false, and the test then fails
// at the preparation instead of at the table build.
bool damage(const QString &folder, const Fault &fault)
{
    const QString path = QDir(folder).filePath(fault.file);
    switch (fault.damage) {
    case Damage::Missing:
        return QFile::remove(path);
    case Damage::Folder:
        // The folder takes the very name of the file, so something by that name exists and yet
        // cannot be read as a file.
        return QFile::remove(path) && QDir(folder).mkdir(fault.file);
    case Damage::RandomBytes: {
        QByteArray bytes = codes(1782, 4096);
        bytes[0] = 'X'; // never the bitmap signature
        return writeFile(path, bytes);
    }
    case Damage::Png: {
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The explicit format wins over the .bmp ending, so the file is a valid image of the wrong
        // kind. A loader that guessed the format from the contents would accept it.
        return image.save(path, "PNG");
    }
    case Damage::Empty:
        return writeFile(path, QByteArray());
    case Damage::Truncated: {
        // A whole fixture file has 1782 bytes, of which 54 + 1728 / 2 = 918 stay: an intact header
        // and 12 of the 24 rows. The size check makes the step fail if the fixture was not written
        // in full.
        const QByteArray whole = readFile(path);
        // The header and half of the rows.
        return whole.size() > 1000 && writeFile(path, whole.left(54 + (whole.size() - 54) / 2));
    }
    case Damage::HugeHeader:
        return writeFile(path, hugeBitmapHeader());
    case Damage::OverflowingHeader:
        // A row of 2^31 - 1 pixels at 4 bytes takes nearly 2^33 bytes, and 2^31 such rows nearly
        // 2^64. In signed 64-bit arithmetic the product overflows, so a size check that multiplies
        // first could let the file through.
        return writeFile(path, hugeBitmapHeader(0x7FFFFFFF, qint32(0x80000000), 32));
    }
    return false;
}

// What buildErrors() asks of the slots once the build has thrown. Whatever the value, it also
// checks that no slot shows the failing file or a later one.
enum class SlotsAtThrow { AllEmpty, EarlierFilesInPlace, NotChecked };

QRgb colourAt(const QImage &image, int x, int y)
{
    // Sets alpha to opaque, so that two colours compare by red, green and blue alone, whatever
    // format the image has. The point must lie inside the image.
    return image.pixel(x, y) | 0xFF000000;
}

QString hex(QRgb colour)
{
    // Drops alpha and pads to six digits, so that a failed comparison prints a readable colour:
    // qRgb(10, 20, 30) becomes #0a141e.
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

// QFETCH and addColumn need these types known to the meta-type system. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and after the full definition of the
// type.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(SlotsAtThrow)
Q_DECLARE_METATYPE(BitmapFixtures::Form)

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots, and a failure here keeps them from running. They
    // rely on that, as several read m_table without building it.
    void initTestCase();

    void slotFiles_data();
    void slotFiles();
    void sharedObjects();

    void buildErrors_data();
    void buildErrors();

    void bitmapForms_data();
    void bitmapForms();

    void cellCopiesPicture();
    void cellDrawing_data();
    void cellDrawing();

private:
    QTemporaryDir m_complete;
    // Filled once by initTestCase() and only read afterwards, so the tests do not depend on their
    // order. Slots start as null, which is also what slot 0 must still be after the build.
    Picture *m_table[LayoutGeometry::CodeCount] = {};
};

void TestPictures::initTestCase()
{
    QVERIFY(m_complete.isValid());
    QVERIFY(writeFixtureFolder(m_complete.path()));
    try {
        buildTilePictures(m_complete.path() + u'/', m_table);
    } catch (const Exception &error) {
        QFAIL(qPrintable(error.Message()));
    }
}

void TestPictures::slotFiles_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("file");
    for (int code = 0; code < LayoutGeometry::CodeCount; ++code) {
        const QString file = expectedFile(code);
        // The row for code 1 is called "0x01 block object". Code 0 needs its own branch, because
        // chopped(4) may not be called on a string shorter than four characters.
        QTest::addRow("0x%02X %s", code,
                      file.isEmpty() ? "none"
                                     : qPrintable(file.chopped(4) + QStringLiteral(" object")))
            << code << file;
    }
}

void TestPictures::slotFiles()
{
    QFETCH(int, code);
    QFETCH(QString, file);
    const Picture *const picture = m_table[code];
    if (file.isEmpty()) {
        QCOMPARE(picture, nullptr);
        return;
    }
    QVERIFY(picture);
    QVERIFY(!picture->isEmpty());
    QCOMPARE(picture->image().size(), QSize(24, 24));
    // The colour in the middle of the picture identifies the file it was loaded from, as each
    // fixture file has a colour of its own. Comparing the hex form makes a failure show both
    // colours.
    QCOMPARE(hex(colourAt(picture->image(), 12, 12)), hex(fileColour(fileIndex(file))));
}

void TestPictures::sharedObjects()
{
    QSet<const Picture *> objects;
    QSet<QRgb> colours;
    for (const Picture *picture : m_table) {
        // Collects one colour per distinct object, not per slot. Twenty-one objects with
        // twenty-one colours then means that no file was loaded into two objects.
        if (picture && !objects.contains(picture)) {
            objects.insert(picture);
            colours.insert(colourAt(picture->image(), 0, 0));
        }
    }
    // One object per file: with one colour per object, slots that show the
    // same file's colour hold the very same object.
    QCOMPARE(objects.size(), 21);
    QCOMPARE(colours.size(), 21);

    for (int code = 2; code <= 36; ++code)
        QVERIFY2(m_table[code] == m_table[1], qPrintable(QString::number(code)));
    QCOMPARE(m_table[50], m_table[37]);
    QCOMPARE(m_table[51], m_table[37]);
    // Checks the slots of qmark.bmp against slot 38, one of their own. Asking expectedFile()
    // instead of listing codes also covers every code past 65, up to CodeCount.
    for (int code = 1; code < LayoutGeometry::CodeCount; ++code) {
        if (expectedFile(code) == u"qmark.bmp")
            QVERIFY2(m_table[code] == m_table[38], qPrintable(QString::number(code)));
    }
}

void TestPictures::buildErrors_data()
{
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<bool>("trailingSeparator");
    // The file that the error names, and whether it could not be opened at
    // all (or else held no valid bitmap).
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("cannotOpen");
    QTest::addColumn<SlotsAtThrow>("slotsAtThrow");

    // Marks every file behind the given one in the list as missing. If the build looked at any of
    // them before it had judged the given file, the error would name another file or another
    // reason. An unknown name has index -1 and would mark the whole list.
    const auto after = [](const QString &file) {
        QList<Fault> faults;
        for (int i = fileIndex(file) + 1; i < pictureFiles().size(); ++i)
            faults << Fault{pictureFiles().at(i), Damage::Missing};
        return faults;
    };
    const QString qmark = QStringLiteral("qmark.bmp");
    const QString block = QStringLiteral("block.bmp");
    const QString ghost = QStringLiteral("ghostblock.bmp");
    const auto allEmpty = SlotsAtThrow::AllEmpty;
    const auto notChecked = SlotsAtThrow::NotChecked;
    const auto earlier = SlotsAtThrow::EarlierFilesInPlace;

    QTest::newRow("qmark.bmp missing")
        << QList<Fault>{{qmark, Damage::Missing}} << true << qmark << true << allEmpty;
    QTest::newRow("qmark.bmp missing, folder named without a separator")
        << QList<Fault>{{qmark, Damage::Missing}} << false << qmark << true << allEmpty;
    QTest::newRow("qmark.bmp is a folder")
        << QList<Fault>{{qmark, Damage::Folder}} << true << qmark << true << allEmpty;
    QTest::newRow("qmark.bmp missing, block.bmp broken")
        << QList<Fault>{{qmark, Damage::Missing}, {block, Damage::RandomBytes}} << true << qmark
        << true << allEmpty;
    // Here the two messages differ: the empty file opens but is no bitmap, while the missing ones
    // cannot be opened. Expecting the first message shows that a file's contents are judged before
    // the next file is opened.
    QTest::newRow("qmark.bmp empty, the other files missing")
        << (QList<Fault>{{qmark, Damage::Empty}} + after(qmark)) << true << qmark << false
        << allEmpty;

    QTest::newRow("block.bmp random bytes")
        << QList<Fault>{{block, Damage::RandomBytes}} << true << block << false << notChecked;
    QTest::newRow("block.bmp a PNG")
        << QList<Fault>{{block, Damage::Png}} << true << block << false << notChecked;
    QTest::newRow("block.bmp 0 bytes")
        << QList<Fault>{{block, Damage::Empty}} << true << block << false << notChecked;
    QTest::newRow("block.bmp truncated")
        << QList<Fault>{{block, Damage::Truncated}} << true << block << false << notChecked;
    QTest::newRow("block.bmp header claiming 60000 x 60000")
        << QList<Fault>{{block, Damage::HugeHeader}} << true << block << false << notChecked;
    QTest::newRow("block.bmp header claiming 2^31 - 1 x 2^31 rows from the top, 32 bits")
        << QList<Fault>{{block, Damage::OverflowingHeader}} << true << block << false << notChecked;
    // With two faults, the error has to name the file that comes first in the list, although the
    // later one fails in a more obvious way.
    QTest::newRow("block.bmp random bytes, goal.bmp missing")
        << QList<Fault>{{block, Damage::RandomBytes}, {"goal.bmp", Damage::Missing}} << true
        << block << false << notChecked;
    QTest::newRow("block.bmp 0 bytes, ring.bmp a folder")
        << QList<Fault>{{block, Damage::Empty}, {"ring.bmp", Damage::Folder}} << true << block
        << false << notChecked;

    // Slots whose files come before bumprlarge.bmp must hold their pictures already when the error
    // is thrown, so each picture has to be put in place as it is loaded and not all at the end.
    QTest::newRow("bumprlarge.bmp truncated, the files after it missing")
        << (QList<Fault>{{"bumprlarge.bmp", Damage::Truncated}} + after("bumprlarge.bmp")) << true
        << QStringLiteral("bumprlarge.bmp") << false << earlier;
    QTest::newRow("glass2.bmp random bytes, the files after it missing")
        << (QList<Fault>{{"glass2.bmp", Damage::RandomBytes}} + after("glass2.bmp")) << true
        << QStringLiteral("glass2.bmp") << false << earlier;
    QTest::newRow("emerald6.bmp a PNG, ghostblock.bmp missing")
        << QList<Fault>{{"emerald6.bmp", Damage::Png}, {ghost, Damage::Missing}} << true
        << QStringLiteral("emerald6.bmp") << false << earlier;
    QTest::newRow("ghostblock.bmp missing")
        << QList<Fault>{{ghost, Damage::Missing}} << true << ghost << true << earlier;
    QTest::newRow("ghostblock.bmp truncated")
        << QList<Fault>{{ghost, Damage::Truncated}} << true << ghost << false << earlier;
}

// Each row gets a fresh folder, spoils it, and lets the build run into the fault. The test then
// checks three things in turn: that an error came, its exact text, and what the table holds at
// that moment.
void TestPictures::buildErrors()
{
    QFETCH(QList<Fault>, faults);
    QFETCH(bool, trailingSeparator);
    QFETCH(QString, failing);
    QFETCH(bool, cannotOpen);
    QFETCH(SlotsAtThrow, slotsAtThrow);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFixtureFolder(dir.path()));
    for (const Fault &fault : faults)
        QVERIFY2(damage(dir.path(), fault), qPrintable(fault.file));

    const QString appDir = dir.path() + (trailingSeparator ? QStringLiteral("/") : QString());
    // The separator is added even when the folder name already ends in one, so a row with
    // trailingSeparator expects a path with "//" before the file name. The message is compared as
    // a whole, which ties the build to joining its paths in just this way.
    const QString path = appDir + u'/' + failing;
    const QString expected =
        cannotOpen ? QStringLiteral("Cannot open the picture file \"%1\".").arg(path)
                   : QStringLiteral("The picture file \"%1\" holds no valid bitmap.").arg(path);

    // Starts with null in every slot, so anything found there after the throw was put there by
    // this build.
    Picture *table[LayoutGeometry::CodeCount] = {};
    QString message;
    bool thrown = false;
    try {
        buildTilePictures(appDir, table);
    } catch (const Exception &error) {
        thrown = true;
        message = error.Message();
    }
    QVERIFY2(thrown, "the table was built from a broken picture set");
    QCOMPARE(message, expected);

    // No file from the failing one on reached the table.
    const int failingIndex = fileIndex(failing);
    for (int code = 0; code < LayoutGeometry::CodeCount; ++code) {
        const Picture *const picture = table[code];
        // A slot may be null or hold an object that has no image yet; only a loaded picture has a
        // colour to compare.
        if (!picture || picture->isEmpty())
            continue;
        const QRgb colour = colourAt(picture->image(), 0, 0);
        for (int file = failingIndex; file < pictureFiles().size(); ++file)
            QVERIFY2(
                colour != fileColour(file),
                qPrintable(
                    QStringLiteral("slot %1 shows %2").arg(code).arg(pictureFiles().at(file))));
    }

    if (slotsAtThrow == SlotsAtThrow::AllEmpty) {
        for (int code = 0; code < LayoutGeometry::CodeCount; ++code)
            QVERIFY2(!table[code], qPrintable(QString::number(code)));
    }
    if (slotsAtThrow == SlotsAtThrow::EarlierFilesInPlace) {
        // The pictures loaded before the failure stand in their own slots.
        for (int code = 1; code < LayoutGeometry::CodeCount; ++code) {
            // The loop starts at 1 because code 0 has no file: its index of -1 would count as
            // earlier than the failing file, and the check would demand a picture in a slot that
            // must stay empty.
            const int file = fileIndex(expectedFile(code));
            // Codes whose file is the failing one or a later one have nothing to show yet. Slots
            // 50 and 51 use slot 37's picture, and the test leaves open whether they are filled
            // before the build ends.
            if (file >= failingIndex || code == 50 || code == 51)
                continue;
            QVERIFY2(table[code] && !table[code]->isEmpty(), qPrintable(QString::number(code)));
            QCOMPARE(hex(colourAt(table[code]->image(), 0, 0)), hex(fileColour(file)));
        }
    }
}

void TestPictures::bitmapForms_data()
{
    using BitmapFixtures::Form;
    QTest::addColumn<Form>("form");
    // Whether the picture loads, whole; else it holds no valid bitmap.
    QTest::addColumn<bool>("loads");

    // The compression values are those of the bitmap format: 0 for plain rows, 1 for 8-bit runs, 2
    // for 4-bit runs, 3 for bit fields. Fields not set here keep the defaults of Form.
    const auto form = [](int infoSize, int bits, int compression = 0) {
        Form f;
        f.infoSize = infoSize;
        f.bits = bits;
        f.compression = compression;
        return f;
    };
    QTest::newRow("12-byte header, 24 bits") << form(12, 24) << true;
    QTest::newRow("12-byte header, 8 bits, colours of 3 bytes") << form(12, 8) << true;
    QTest::newRow("12-byte header, 1 bit") << form(12, 1) << true;
    QTest::newRow("40-byte header, 1 bit") << form(40, 1) << true;
    QTest::newRow("40-byte header, 4 bits") << form(40, 4) << true;
    QTest::newRow("40-byte header, 8 bits") << form(40, 8) << true;
    QTest::newRow("40-byte header, 16 bits 5-5-5") << form(40, 16) << true;
    QTest::newRow("40-byte header, 16 bits in bit fields 5-6-5") << form(40, 16, 3) << true;
    QTest::newRow("40-byte header, 24 bits") << form(40, 24) << true;
    QTest::newRow("40-byte header, 32 bits") << form(40, 32) << true;
    QTest::newRow("40-byte header, 32 bits in bit fields") << form(40, 32, 3) << true;
    QTest::newRow("64-byte header, 24 bits") << form(64, 24) << true;
    QTest::newRow("108-byte header, 16 bits in bit fields") << form(108, 16, 3) << true;
    QTest::newRow("124-byte header, 24 bits") << form(124, 24) << true;
    QTest::newRow("124-byte header, 8 bits") << form(124, 8) << true;
    Form topDown = form(40, 24);
    topDown.topDown = true;
    QTest::newRow("24 bits, rows from the top down") << topDown << true;
    Form gap = form(40, 8);
    gap.gap = 6;
    QTest::newRow("8 bits, 6 bytes between the colours and the rows") << gap << true;
    Form inTable = form(40, 8);
    // A colour entry takes 4 bytes after a 40-byte header, so the offset points at the last two
    // entries. A reader that trusted it would take colours for pixels; the picture must load as if
    // the rows began after the table.
    inTable.gap = -8;
    QTest::newRow("8 bits, data offset inside the colours, rows whole after them")
        << inTable << true;
    Form negativeOffset = form(40, 24);
    // Read as a signed 32-bit number, this offset is negative. It must not be used as a position
    // in the file.
    negativeOffset.dataOffset = 0x80000000;
    QTest::newRow("24 bits, data offset past 2 GiB: rows after the header")
        << negativeOffset << true;

    QTest::newRow("8 bits run-length") << form(40, 8, 1) << true;
    QTest::newRow("4 bits run-length") << form(40, 4, 2) << true;
    Form rle8Gaps = form(40, 8, 1);
    rle8Gaps.rleGaps = true;
    QTest::newRow("8 bits run-length, a delta and a short row: colour 0 where nothing is written")
        << rle8Gaps << true;
    Form rle4Gaps = form(40, 4, 2);
    rle4Gaps.rleGaps = true;
    QTest::newRow("4 bits run-length, a delta and a short row: colour 0 where nothing is written")
        << rle4Gaps << true;
    Form rleAllRows = form(40, 8, 1);
    rleAllRows.rleEndMarker = false;
    // The data simply stops after the last row. This loads because all rows are complete, unlike
    // the row below where the end marker is cut while it is still needed.
    QTest::newRow("8 bits run-length, every row ended by an end of line") << rleAllRows << true;

    // Refused.
    QTest::newRow("52-byte header, 24 bits") << form(52, 24) << false;
    QTest::newRow("56-byte header, 24 bits") << form(56, 24) << false;
    // The same pixel layout loads with a 40-byte header above, so the refusal comes from the
    // header size alone.
    QTest::newRow("56-byte header, 32 bits in bit fields") << form(56, 32, 3) << false;
    Form cutRow = form(40, 24);
    cutRow.cut = 1;
    QTest::newRow("24 bits, the last byte cut") << cutRow << false;
    Form cutMarker = form(40, 8, 1);
    cutMarker.cut = 2;
    QTest::newRow("8 bits run-length, its end marker cut") << cutMarker << false;
    Form cutRun = form(40, 8, 1);
    // The end marker takes two bytes and a run is a pair of length and value, so cutting three
    // bytes leaves a length with no value behind it.
    cutRun.cut = 3;
    QTest::newRow("8 bits run-length, cut after a run's length") << cutRun << false;
    Form cutRun4 = form(40, 4, 2);
    cutRun4.cut = 3;
    QTest::newRow("4 bits run-length, cut after a run's length") << cutRun4 << false;
    Form cutDelta = form(40, 8, 1);
    cutDelta.rleGaps = true;
    // Has to be set before the cut is worked out, as runLengthData() builds its bytes from this
    // form and the cut is counted from their end.
    cutDelta.rleEndMarker = false;
    // Up to the delta's two steps: the bottom row, then the middle row's
    // first pixel and the delta's escape.
    cutDelta.cut = int(BitmapFixtures::runLengthData(cutDelta).size()) -
                   (BitmapFixtures::Width * 2 + 2) - 2 - 2;
    QTest::newRow("8 bits run-length, cut inside a delta") << cutDelta << false;
}

void TestPictures::bitmapForms()
{
    QFETCH(BitmapFixtures::Form, form);
    QFETCH(bool, loads);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("form.bmp"));
    QVERIFY(writeFile(path, BitmapFixtures::bitmap(form)));
    Picture picture;
    QString message;
    try {
        picture.LoadFromFile(path);
    } catch (const Exception &error) {
        message = error.Message();
    }
    if (!loads) {
        // A refused file must leave the picture empty as well as raise the error, so that no
        // partly read image can be used.
        QCOMPARE(message,
                 QStringLiteral("The picture file \"%1\" holds no valid bitmap.").arg(path));
        QVERIFY(picture.isEmpty());
        return;
    }
    QCOMPARE(message, QString());
    const QImage expected = BitmapFixtures::expectedImage(form);
    // Comes before the loop because the loop reads the loaded image at every point of the expected
    // one. It also means that a fixture may be no larger than 24 x 24, as a picture keeps no more
    // than that.
    QCOMPARE(picture.image().size(), expected.size());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb seen = colourAt(picture.image(), x, y);
            if (seen != colourAt(expected, x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(hex(seen), hex(colourAt(expected, x, y)))));
        }
    }
}

void TestPictures::cellCopiesPicture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.bmp"));
    const QString second = dir.filePath(QStringLiteral("second.bmp"));
    QVERIFY(writeSolidBitmap(first, qRgb(10, 20, 30)));
    QVERIFY(writeSolidBitmap(second, qRgb(200, 100, 50)));

    Picture picture;
    picture.LoadFromFile(first);
    TileCell cell;
    // The loads in this test are not wrapped in a try block, as both files are plain valid
    // bitmaps; an error from them would be a failure of the test itself.
    cell.setPicture(&picture);
    // A copy that shares the picture's pixels, not a deep copy per cell.
    QCOMPARE(cell.picture().cacheKey(), picture.image().cacheKey());
    QCOMPARE(cell.picture().constBits(), picture.image().constBits());

    // Loading the picture again later leaves the cell with what it was given.
    picture.LoadFromFile(second);
    // Loading replaces the picture's image and does not paint over the shared pixels, so the cell
    // still shows the first colour. A cell that only kept the pointer would show the second.
    QCOMPARE(hex(colourAt(cell.picture(), 0, 0)), hex(qRgb(10, 20, 30)));
    QCOMPARE(hex(colourAt(picture.image(), 0, 0)), hex(qRgb(200, 100, 50)));

    // Slot 0 holds no picture; the cell then shows none.
    QCOMPARE(m_table[0], nullptr);
    cell.setPicture(m_table[0]);
    QVERIFY(cell.picture().isNull());

    // Gives the cell a picture again, so that the null image checked at the end can only come from
    // the empty picture and not be left over from slot 0.
    cell.setPicture(m_table[1]);
    QCOMPARE(cell.picture().cacheKey(), m_table[1]->image().cacheKey());
    const Picture empty;
    cell.setPicture(&empty);
    QVERIFY(cell.picture().isNull());
}

void TestPictures::cellDrawing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("transparent");
    QTest::newRow("24 x 24") << QSize(24, 24) << false;
    QTest::newRow("30 x 30, cut at the cell") << QSize(30, 30) << false;
    QTest::newRow("10 x 10, background around it") << QSize(10, 10) << false;
    // Too wide and too low at once: the right side is cut while the background shows below row 10.
    QTest::newRow("30 x 10") << QSize(30, 10) << false;
    QTest::newRow("1 x 24") << QSize(1, 24) << false;
    QTest::newRow("transparent pixels, drawn opaque") << QSize(24, 24) << true;
}

void TestPictures::cellDrawing()
{
    QFETCH(QSize, size);
    QFETCH(bool, transparent);
    // The colours of background, marker, pattern and flat picture cannot be confused: blue is 0 in
    // the first two, 200 in the pattern and 160 in the flat one.
    const QRgb background = qRgb(0, 255, 0);
    const QRgb marker = qRgb(255, 255, 0);
    const QRgb flat = qRgb(90, 30, 160);
    // Each pixel tells where in the picture it lies, so that a scaled or
    // shifted drawing shows.
    const auto pattern = [&](int x, int y) { return transparent ? flat : qRgb(8 * x, 8 * y, 200); };

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picturePath = dir.filePath(QStringLiteral("picture.bmp"));
    if (transparent) {
        // Built by hand because Qt saves bitmaps without alpha. If the cell blended this picture,
        // the green background would show through instead of the flat colour.
        QVERIFY(writeFile(picturePath, transparentBitmap(size, flat)));
    } else {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, pattern(x, y));
        }
        QVERIFY(image.save(picturePath, "BMP"));
    }
    const QString markerPath = dir.filePath(QStringLiteral("marker.bmp"));
    QVERIFY(writeSolidBitmap(markerPath, marker));
    Picture picture, markerPicture;
    picture.LoadFromFile(picturePath);
    markerPicture.LoadFromFile(markerPath);
    // Only what a cell can show is kept: the picture's top-left 24 x 24 pixels.
    QCOMPARE(picture.image().size(), size.boundedTo(QSize(24, 24)));

    // Three by three cells: the picture in the middle one, the marker in the
    // top-left one, the others empty.
    TileSurface surface;
    QPalette palette = surface.palette();
    palette.setColor(QPalette::Window, background);
    surface.setPalette(palette);
    for (int i = 0; i < 9; ++i) {
        TileCell *cell = surface.addCell();
        cell->setWidth(24);
        cell->setHeight(24);
        // Cells run row by row: cell 4 lies at left 24, top 24 and cell 5 at left 48, top 24.
        cell->setLeft(i % 3 * 24);
        cell->setTop(i / 3 * 24);
        if (i == 4)
            cell->setPicture(&picture);
        if (i == 0)
            cell->setPicture(&markerPicture);
    }
    // The test never sizes the surface, so it must have grown to enclose its cells. Otherwise the
    // grab below would cut some of them off.
    QCOMPARE(surface.size(), QSize(72, 72));

    const QImage drawn = surface.grab().toImage();
    // Guards the pixel loop: on a screen with a scale factor of 2 the grab would measure 144 x
    // 144, and its pixels would no longer match the cells' coordinates one to one.
    QCOMPARE(drawn.size(), QSize(72, 72));
    const QRect middle(24, 24, 24, 24);
    for (int y = 0; y < 72; ++y) {
        for (int x = 0; x < 72; ++x) {
            QRgb expected = background;
            if (x < 24 && y < 24)
                expected = marker;
            const QPoint inPicture = QPoint(x, y) - middle.topLeft();
            // Both limits are needed. With the 30 x 30 picture, point (48, 30) lies at (24, 6) in
            // the picture but outside the middle cell, so background is expected there. With the
            // 10 x 10 picture, point (34, 30) is in the cell but at (10, 6), just past the
            // picture's edge.
            if (middle.contains(x, y) && inPicture.x() < size.width() &&
                inPicture.y() < size.height())
                expected = pattern(inPicture.x(), inPicture.y());
            const QRgb seen = colourAt(drawn, x, y);
            if (seen != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(hex(seen), hex(expected))));
        }
    }
}

// Creates a full application object before the tests run, which the surface needs as a widget and
// the grab needs for its pixmap.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
