// SPDX-License-Identifier: MIT
// The tile grid of the real window: where the cells lie, what they show,
// what a click places, what the caption says under the pointer, how the
// picker above the cells takes their pointer events, and that no grid is
// built when a picture is missing.

#include "app/Unit1.h"
#include "layout/Layout.h"
#include "tests/support/Bytes.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WindowTest.h"
#include "tilepictures/Picture.h"
#include "view/TileCell.h"
#include "view/TileGeometry.h"
#include "view/TileSurface.h"

#include <QComboBox>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <optional>

using namespace Fixtures;
using namespace ModalDriver;

namespace {

// Checks a real TForm1 against one generated layout file. The file is written once, and each case
// then builds its own window from it, sends pointer events and compares the caption, the layout
// bytes and the cells' picture keys with values computed from the fixture codes. Events take two
// routes: straight to the surface, which skips child widgets, or through the window, which lets
// the picker take them first. The program's layout is global state shared by all cases, so
// makeForm refuses a window whose store differs from the fixture.
const char StartCaption[] = "Varnik's gay unnamed special stage viewer and maybe soon-to-be editor";

// Every code on some tile, and a few known codes where the checks need them.
int fixtureCode(int tile)
{
    // The exceptions replace what tile % 256 would give: 130 would be code 130, which has no
    // catalogue label, and becomes a bumper. Tile 386 still yields 130, so no code is lost by the
    // overrides.
    switch (tile) {
    case 100:
    case 130:
        return 0x25;
    case 101:
        return 0x4A;
    case 102:
        return 0x4E;
    default:
        return tile % 256;
    }
}

QByteArray fixtureLayout()
{
    QByteArray bytes(LayoutSize, '\0');
    // Codes above 127 may turn negative as char but keep their byte, so tile 255 is stored as
    // 0xFF.
    for (int i = 0; i < LayoutSize; ++i)
        bytes[i] = char(fixtureCode(i));
    return bytes;
}

// The object argument is the decimal code followed by the label in brackets, such as "37(25 -
// Bumper)", where 25 is the same code in hexadecimal. A code without a label leaves the brackets
// empty, as in "78()".
QString hoverCaption(int tile, const char *object)
{
    return QString::fromUtf8("Varnik's Q9 Special Stage Editor - Currently on tile number %1, "
                             "which is object nº %2")
        .arg(tile)
        .arg(QString::fromUtf8(object));
}

// QRect::center rounds down on an even side, so the centre lies 11 pixels from the cell's
// top-left: tile 130, at (48, 48), gives (59, 59). Moves of a few pixels from there stay in the
// cell.
QPoint centreOf(int tile)
{
    return TileGeometry::tileRect(tile).center();
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name plus that suffix, so the two must
// be renamed together.
class TestTileGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void geometry_data();
    void geometry();
    void pointToTile_data();
    void pointToTile();
    void cellsInOrder();

    void placing_data();
    void placing();
    void pressAndRelease_data();
    void pressAndRelease();
    void captionAfterClick();

    void hover_data();
    void hover();
    void moveWithinCell();
    void captionStaysOffGrid();
    void pickerStrip_data();
    void pickerStrip();
    void listsScrollWithGrid();

    void gridNotBuiltAfterPictureFailure_data();
    void gridNotBuiltAfterPictureFailure();

private:
    std::unique_ptr<TForm1> makeForm(bool shown);
    // A move with no button held, straight to the surface.
    void moveOnSurface(const QPoint &pos);
    // A move of the pointer over the window, which Qt routes to the widget
    // under it; the grid scrolls first so that pos is in view.
    void moveThroughWindow(const QPoint &pos);
    QList<qint64> pictureKeys() const;

    // Removed with its contents when the test object goes, so the layout file lasts for all cases.
    QTemporaryDir m_dir;
    QString m_layoutPath;
    std::optional<ModalGuard> m_guard;
    std::unique_ptr<TForm1> m_form;
};

void TestTileGrid::initTestCase()
{
    WindowTest::initWindowTests();
    QVERIFY(m_dir.isValid());
    m_layoutPath = m_dir.filePath(QStringLiteral("fixture.bin"));
    QFile file(m_layoutPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Comparing the returned count catches a short write. The local QFile closes on return, which
    // flushes the bytes before any window reads them.
    QCOMPARE(file.write(fixtureLayout()), qint64(LayoutSize));
}

void TestTileGrid::init()
{
    WindowTest::beginCase(m_guard);
}

void TestTileGrid::cleanup()
{
    // A failed check returns from the test function at once, so the window is released here and
    // not at the end of each test. It goes before the guard's case is ended.
    m_form.reset();
    WindowTest::endCase(m_guard);
}

// Returns null instead of failing by itself, because the QVERIFY macros return no value and cannot
// be used here. Callers must check the result before touching the window. A window counts as
// usable when every dialog was answered, the store equals the fixture and the grid has its first
// cell.
std::unique_ptr<TForm1> TestTileGrid::makeForm(bool shown)
{
    auto form = createForm(m_layoutPath);
    if (!form || !allAnswered() || store() != fixtureLayout() || !form->Tiles[0])
        return nullptr;
    if (shown) {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
    }
    return form;
}

void TestTileGrid::moveOnSurface(const QPoint &pos)
{
    // Sent directly, the event reaches the surface even at a point that the picker covers, so it
    // tests the surface's own handling of such points.
    QMouseEvent event(QEvent::MouseMove, pos, m_form->Surface->mapToGlobal(pos), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_form->Surface, &event);
}

void TestTileGrid::moveThroughWindow(const QPoint &pos)
{
    // Scrolling must come before mapTo, since it moves the surface inside the window. The 30-pixel
    // margins exceed a cell's side of 24, which keeps small follow-up moves in view.
    m_form->ClientArea->ensureVisible(pos.x(), pos.y(), 30, 30);
    QTest::mouseMove(m_form->windowHandle(), m_form->Surface->mapTo(m_form.get(), pos));
}

// One key per tile, 0 for an empty cell. Copies of a pixmap share their cache key, so equal keys
// mean the very same picture, not merely one that looks alike. Every cell must exist: the loop
// dereferences each pointer.
QList<qint64> TestTileGrid::pictureKeys() const
{
    QList<qint64> keys;
    for (const TileCell *cell : m_form->Tiles)
        keys << (cell->picture().isNull() ? 0 : cell->picture().cacheKey());
    return keys;
}

void TestTileGrid::geometry_data()
{
    QTest::addColumn<int>("tile");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("cell 0") << 0 << QPoint(0, 0);
    QTest::newRow("cell 63") << 63 << QPoint(1512, 0);
    QTest::newRow("cell 64") << 64 << QPoint(0, 24);
    // Tile 100 is row 1, column 36, as 100 = 64 + 36, hence x = 36 * 24 = 864 and y = 24.
    QTest::newRow("cell 100") << 100 << QPoint(864, 24);
    QTest::newRow("cell 4095") << 4095 << QPoint(1512, 1512);
}

void TestTileGrid::geometry()
{
    QFETCH(int, tile);
    QFETCH(QPoint, topLeft);
    m_form = makeForm(false);
    QVERIFY(m_form);
    const QRect expected(topLeft, QSize(24, 24));
    // The geometry function and the cell's own bounds are checked against the same literal
    // numbers, so an error common to both would still show.
    QCOMPARE(TileGeometry::tileRect(tile), expected);
    QCOMPARE(m_form->Tiles[tile]->bounds(), expected);
}

void TestTileGrid::pointToTile_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("tile");
    // Cell 0 lies partly under the picker; the point lookup does not care.
    QTest::newRow("(23, 23)") << QPoint(23, 23) << 0;
    QTest::newRow("(0, 0)") << QPoint(0, 0) << 0;
    QTest::newRow("(24, 0)") << QPoint(24, 0) << 1;
    QTest::newRow("(0, 24)") << QPoint(0, 24) << 64;
    QTest::newRow("(1535, 0)") << QPoint(1535, 0) << 63;
    // 1535 / 24 is 63, the last row, whose first tile is 63 * 64 = 4032.
    QTest::newRow("(0, 1535)") << QPoint(0, 1535) << 4032;
    QTest::newRow("(1535, 1535)") << QPoint(1535, 1535) << 4095;
    QTest::newRow("(1536, 0), past the right edge") << QPoint(1536, 0) << -1;
    QTest::newRow("(0, 1536), past the bottom edge") << QPoint(0, 1536) << -1;
    // Integer division truncates -1 / 24 to 0, so a lookup that only divides would report cell 0
    // here; negative coordinates need a check of their own.
    QTest::newRow("(-1, 0)") << QPoint(-1, 0) << -1;
    QTest::newRow("(0, -1)") << QPoint(0, -1) << -1;
}

void TestTileGrid::pointToTile()
{
    QFETCH(QPoint, point);
    QFETCH(int, tile);
    m_form = makeForm(false);
    QVERIFY(m_form);
    // A tile of -1 stands for no cell, and the lookup must then return null.
    QCOMPARE(m_form->Surface->cellAt(point), tile < 0 ? nullptr : m_form->Tiles[tile]);
}

void TestTileGrid::cellsInOrder()
{
    m_form = makeForm(false);
    QVERIFY(m_form);
    QCOMPARE(m_form->Surface->size(), QSize(1536, 1536));
    const auto &cells = m_form->Surface->cells();
    QCOMPARE(cells.size(), std::size_t(LayoutSize));
    for (int i = 0; i < LayoutSize; ++i) {
        const TileCell *const cell = m_form->Tiles[i];
        // Carries the tile number into each failure message, since the loop makes thousands of
        // checks at the same places.
        const QByteArray where = "tile " + QByteArray::number(i);
        QVERIFY2(cells[std::size_t(i)].get() == cell, where.constData());
        QVERIFY2(m_form->Surface->tileCell(i) == cell, where.constData());
        QVERIFY2(cell->HelpContext() == i, where.constData());
        QVERIFY2(cell->bounds() == TileGeometry::tileRect(i), where.constData());
        const Picture *const picture = m_form->TilePictures[Layout[i]];
        // Code 0 is the one code with no picture. The fixture holds all 256 codes, so this loop
        // also proves that each code from 1 to 255 has one, including those past the catalogue.
        if (Layout[i] == 0) {
            QVERIFY2(!picture && cell->picture().isNull(), where.constData());
        } else {
            QVERIFY2(picture && !cell->picture().isNull(), where.constData());
            QVERIFY2(cell->picture().cacheKey() == picture->image().cacheKey(), where.constData());
        }
    }
}

void TestTileGrid::placing_data()
{
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("code");
    // Tile 256 holds 256 % 256 = 0, so it starts empty.
    QTest::newRow("bumper on an empty tile") << 256 << 0x25;
    QTest::newRow("code 0 empties a bumper tile") << 130 << 0x00;
    QTest::newRow("the same code again") << 130 << 0x25;
    // 0x32 shows the very object of 0x25: the store changes, the picture not.
    QTest::newRow("another code of the bumper object") << 130 << 0x32;
    // 77 is 0x4D, the highest index in the picker's list of 78 entries.
    QTest::newRow("the last entry on a wall") << 5 << 77;
    QTest::newRow("a wall on a question mark") << 200 << 0x01;
    QTest::newRow("a ring on the last tile") << 4095 << 0x3A;
}

void TestTileGrid::placing()
{
    QFETCH(int, tile);
    QFETCH(int, code);
    m_form = makeForm(true);
    QVERIFY(m_form);
    // The picker's index is the object code itself. It is set before the snapshots below, so that
    // whatever changes afterwards comes from the click.
    m_form->ComboBox1->setCurrentIndex(code);
    const QByteArray layoutBefore = store();
    const QList<qint64> keysBefore = pictureKeys();
    const QString captionBefore = m_form->windowTitle();

    // The click goes straight to the surface, so tile 4095 needs no scrolling into view, and no
    // move precedes it that would change the caption.
    QTest::mouseClick(m_form->Surface, Qt::LeftButton, Qt::NoModifier, centreOf(tile));

    QCOMPARE(int(Layout[tile]), code);
    // The whole store is compared, not just one byte, so a placement that spills onto another tile
    // fails too.
    QByteArray expectedLayout = layoutBefore;
    expectedLayout[tile] = char(code);
    QCOMPARE(store(), expectedLayout);

    const Picture *const picture = m_form->TilePictures[code];
    QList<qint64> expectedKeys = keysBefore;
    // The clicked cell must share the chosen code's picture and all others must keep theirs. For
    // code 0 the expected key is 0, the value pictureKeys gives an empty cell.
    expectedKeys[tile] = picture ? picture->image().cacheKey() : 0;
    QCOMPARE(pictureKeys(), expectedKeys);
    QCOMPARE(m_form->Tiles[tile]->picture().isNull(), code == 0);
    QCOMPARE(m_form->windowTitle(), captionBefore);
}

void TestTileGrid::pressAndRelease_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<Qt::MouseButton>("button");
    // The tile that receives the object, or -1 where the layout must stay as it was.
    QTest::addColumn<int>("placedOn");

    const QPoint cell130 = centreOf(130);
    QTest::newRow("press and release on one cell") << cell130 << cell130 << Qt::LeftButton << 130;
    // The corners of cell 130 are (48, 48) and (71, 71), the furthest apart that two points of one
    // cell can be.
    QTest::newRow("press and release at two points of one cell")
        << TileGeometry::tileRect(130).topLeft() << TileGeometry::tileRect(130).bottomRight()
        << Qt::LeftButton << 130;
    QTest::newRow("press on one cell, release on the next")
        << cell130 << centreOf(131) << Qt::LeftButton << -1;
    QTest::newRow("press on one cell, release on the one below")
        << cell130 << centreOf(130 + 64) << Qt::LeftButton << -1;
    // x = 1600 lies past the grid's last pixel column, 1535.
    QTest::newRow("press on one cell, release off the grid")
        << cell130 << QPoint(1600, 60) << Qt::LeftButton << -1;
    // Both points lie on cell 1: the press at (35, 11) is above the picker, whose top is y = 16,
    // and the release at (30, 20) is on it. Only the picker's cover makes this place nothing.
    QTest::newRow("press on one cell, release over the picker")
        << centreOf(1) << QPoint(30, 20) << Qt::LeftButton << -1;
    // (30, 30) lies over the picker and (30, 40) below it, both on cell 65.
    QTest::newRow("press over the picker, release on the same cell beside it")
        << QPoint(30, 30) << QPoint(30, 40) << Qt::LeftButton << -1;
    QTest::newRow("right button") << cell130 << cell130 << Qt::RightButton << -1;
}

void TestTileGrid::pressAndRelease()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, placedOn);
    m_form = makeForm(true);
    QVERIFY(m_form);
    // None of the pressed or released cells holds 0x3A at the start, so a wrong placement always
    // alters the store.
    m_form->ComboBox1->setCurrentIndex(0x3A);
    QByteArray expected = store();
    if (placedOn >= 0)
        expected[placedOn] = char(0x3A);

    QTest::mousePress(m_form->Surface, button, Qt::NoModifier, press);
    QTest::mouseRelease(m_form->Surface, button, Qt::NoModifier, release);
    QCOMPARE(store(), expected);
}

void TestTileGrid::captionAfterClick()
{
    m_form = makeForm(true);
    QVERIFY(m_form);
    m_form->ComboBox1->setCurrentIndex(0x3A);
    const QPoint point = centreOf(130);
    moveThroughWindow(point);
    // The caption as it was before the click: tile 130 holds 0x25, which is 37.
    const QString before = hoverCaption(130, "37(25 - Bumper)");
    QCOMPARE(m_form->windowTitle(), before);

    QTest::mouseClick(m_form->Surface, Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(int(Layout[130]), 0x3A);
    // The tile now holds another object, yet the caption still names the old one; a click does not
    // refresh it.
    QCOMPARE(m_form->windowTitle(), before);

    // One pixel on, from x = 59 to 60, is still cell 130. This move is what makes the caption read
    // the new code.
    moveThroughWindow(point + QPoint(1, 0));
    QCOMPARE(m_form->windowTitle(), hoverCaption(130, "58(3A - Ring)"));
}

void TestTileGrid::hover_data()
{
    QTest::addColumn<int>("tile");
    QTest::addColumn<QString>("caption");
    // This row and the next spell the caption out in full instead of calling hoverCaption, so the
    // helper's own wording is checked as well.
    QTest::newRow("tile 100, a bumper")
        << 100
        << QString::fromUtf8("Varnik's Q9 Special Stage Editor - Currently on tile number 100, "
                             "which is object nº 37(25 - Bumper)");
    QTest::newRow("tile 0, empty")
        << 0
        << QString::fromUtf8("Varnik's Q9 Special Stage Editor - Currently on tile number 0, "
                             "which is object nº 0(0 - Empty Tile)");
    QTest::newRow("tile 10, a yellow wall") << 10 << hoverCaption(10, "10(A - Wall (Yellow))");
    QTest::newRow("tile 101, 0x4A as the lookup list names it")
        << 101 << hoverCaption(101, "74(4A - Glass (4 hits))");
    QTest::newRow("tile 77, the last entry") << 77 << hoverCaption(77, "77(4D - Glass (1 hits))");
    // 0x4E is 78, one past the last label, so the number appears with empty brackets.
    QTest::newRow("tile 102, 0x4E past the catalogue") << 102 << hoverCaption(102, "78()");
    QTest::newRow("tile 4095, 0xFF") << 4095 << hoverCaption(4095, "255()");
}

void TestTileGrid::hover()
{
    QFETCH(int, tile);
    QFETCH(QString, caption);
    m_form = makeForm(true);
    QVERIFY(m_form);
    // A fresh window keeps its start caption until the pointer first moves over a cell.
    QCOMPARE(m_form->windowTitle(), QLatin1String(StartCaption));

    moveOnSurface(centreOf(tile));
    QCOMPARE(m_form->windowTitle(), caption);

    // Clearing the title forces the second move to write it again; otherwise the comparison would
    // pass on the text left by the first.
    m_form->setWindowTitle(QString());
    moveThroughWindow(centreOf(tile) + QPoint(2, 3));
    QCOMPARE(m_form->windowTitle(), caption);
    // Hovering changes nothing in the layout.
    QCOMPARE(store(), fixtureLayout());
}

void TestTileGrid::moveWithinCell()
{
    m_form = makeForm(true);
    QVERIFY(m_form);
    const QPoint point = centreOf(130);
    moveOnSurface(point);
    QCOMPARE(m_form->windowTitle(), hoverCaption(130, "37(25 - Bumper)"));

    // Writing to the layout behind the window's back shows that the caption reads the current code
    // on every move, even when the pointer has not left the cell.
    Layout[130] = 0x4A;
    moveOnSurface(point + QPoint(1, 0));
    QCOMPARE(m_form->windowTitle(), hoverCaption(130, "74(4A - Glass (4 hits))"));

    Layout[130] = 0x00;
    moveThroughWindow(point + QPoint(1, 1));
    QCOMPARE(m_form->windowTitle(), hoverCaption(130, "0(0 - Empty Tile)"));
}

void TestTileGrid::captionStaysOffGrid()
{
    m_form = makeForm(true);
    QVERIFY(m_form);
    moveThroughWindow(centreOf(130));
    const QString caption = hoverCaption(130, "37(25 - Bumper)");
    QCOMPARE(m_form->windowTitle(), caption);

    QMenuBar *const menuBar = m_form->menuBar();
    QVERIFY(menuBar->isVisible());
    // The menu bar lies outside the surface, so the caption must keep the last tile named.
    QTest::mouseMove(m_form->windowHandle(), menuBar->mapTo(m_form.get(), QPoint(400, 5)));
    QCOMPARE(m_form->windowTitle(), caption);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_form->Surface, &leave);
    QCOMPARE(m_form->windowTitle(), caption);
    // x = 1540 is past the last column, so the surface gets the move but finds no cell there.
    moveOnSurface(QPoint(1540, 30));
    QCOMPARE(m_form->windowTitle(), caption);
}

void TestTileGrid::pickerStrip_data()
{
    QTest::addColumn<QPoint>("point");
    // The cell that takes the pointer there and how the caption names its
    // object, or -1 where the picker takes it.
    QTest::addColumn<int>("tile");
    QTest::addColumn<QString>("object");
    QTest::newRow("(20, 20), over the picker and cell 0") << QPoint(20, 20) << -1 << QString();
    QTest::newRow("(20, 30), over the picker and cell 64") << QPoint(20, 30) << -1 << QString();
    // The picker covers x from 8 to 96 and y from 16 to 36. This row and the next probe its two
    // extreme pixels, and the later rows step one pixel outside each edge.
    QTest::newRow("(8, 16), the picker's top-left pixel") << QPoint(8, 16) << -1 << QString();
    QTest::newRow("(96, 36), the picker's bottom-right pixel") << QPoint(96, 36) << -1 << QString();
    QTest::newRow("(90, 25), over the picker's button") << QPoint(90, 25) << -1 << QString();
    QTest::newRow("(3, 3), cell 0 beside the picker")
        << QPoint(3, 3) << 0 << QStringLiteral("0(0 - Empty Tile)");
    QTest::newRow("(7, 20), left of the picker")
        << QPoint(7, 20) << 0 << QStringLiteral("0(0 - Empty Tile)");
    QTest::newRow("(20, 15), above the picker")
        << QPoint(20, 15) << 0 << QStringLiteral("0(0 - Empty Tile)");
    // 97 / 24 is 4, so the first pixel right of the picker belongs to cell 4.
    QTest::newRow("(97, 20), right of the picker")
        << QPoint(97, 20) << 4 << QStringLiteral("4(4 - Wall (B/G))");
    QTest::newRow("(20, 37), below the picker")
        << QPoint(20, 37) << 64 << QStringLiteral("64(40 - Emerald (Gray))");
    // The lookup list occupies (8, 40) with a size of 89 by 21 but is hidden, so the cells under
    // it must still get the pointer.
    QTest::newRow("(20, 45), under the hidden lookup list")
        << QPoint(20, 45) << 64 << QStringLiteral("64(40 - Emerald (Gray))");
    QTest::newRow("(90, 45), under the hidden lookup list")
        << QPoint(90, 45) << 67 << QStringLiteral("67(43 - Ring Sparkle)");
}

void TestTileGrid::pickerStrip()
{
    QFETCH(QPoint, point);
    QFETCH(int, tile);
    QFETCH(QString, object);
    m_form = makeForm(true);
    QVERIFY(m_form);
    m_form->ComboBox1->setCurrentIndex(0x3A);
    // Back to the origin, so that the window route meets the picker where the rows place it.
    m_form->ClientArea->horizontalScrollBar()->setValue(0);
    m_form->ClientArea->verticalScrollBar()->setValue(0);
    // Tile 200 holds code 200, which has no label. Its caption differs from every row's, so an
    // unchanged caption can be told from a newly written one.
    const QString elsewhere = hoverCaption(200, "200()");
    const QString expected = tile < 0 ? elsewhere : hoverCaption(tile, qPrintable(object));

    moveOnSurface(centreOf(200));
    QCOMPARE(m_form->windowTitle(), elsewhere);
    moveOnSurface(point);
    // Over the picker the surface must ignore even a move delivered to it directly, leaving the
    // caption of tile 200.
    QCOMPARE(m_form->windowTitle(), expected);

    // The same through the window, where the picker gets the pointer first.
    moveOnSurface(centreOf(200));
    QCOMPARE(m_form->windowTitle(), elsewhere);
    moveThroughWindow(point);
    QCOMPARE(m_form->windowTitle(), expected);

    QByteArray layout = store();
    if (tile >= 0)
        layout[tile] = char(0x3A);
    // Also sent straight to the surface: at a point the picker covers, nothing may be placed.
    QTest::mouseClick(m_form->Surface, Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(store(), layout);
}

void TestTileGrid::listsScrollWithGrid()
{
    m_form = makeForm(true);
    QVERIFY(m_form);
    QWidget *const viewport = m_form->ClientArea->viewport();
    QCOMPARE(m_form->ComboBox1->mapTo(viewport, QPoint(0, 0)), QPoint(8, 16));
    QCOMPARE(m_form->ComboBox2->mapTo(viewport, QPoint(0, 0)), QPoint(8, 40));

    // Neither offset is a multiple of 24, so the view's corner cuts through a cell: 200 / 24 = 8
    // and 300 / 24 = 12 give tile 8 * 64 + 12 = 524, which the last check expects.
    m_form->ClientArea->horizontalScrollBar()->setValue(300);
    m_form->ClientArea->verticalScrollBar()->setValue(200);
    // setValue clamps to the bar's range, so this confirms that the window really scrolled that
    // far before positions are compared.
    QCOMPARE(m_form->ClientArea->horizontalScrollBar()->value(), 300);
    QCOMPARE(m_form->ClientArea->verticalScrollBar()->value(), 200);
    QCOMPARE(m_form->Surface->pos(), QPoint(-300, -200));
    // Both lists are children of the surface: their geometry there stays fixed, and only their
    // place in the viewport shifts with the scroll.
    QCOMPARE(m_form->ComboBox1->geometry(), QRect(8, 16, 89, 21));
    QCOMPARE(m_form->ComboBox2->geometry(), QRect(8, 40, 89, 21));
    QCOMPARE(m_form->ComboBox1->mapTo(viewport, QPoint(0, 0)), QPoint(8 - 300, 16 - 200));
    QCOMPARE(m_form->ComboBox2->mapTo(viewport, QPoint(0, 0)), QPoint(8 - 300, 40 - 200));
    // A cell in view is still found where it is drawn.
    QCOMPARE(m_form->Surface->cellAt(m_form->Surface->mapFrom(viewport, QPoint(0, 0))),
             m_form->Tiles[(200 / 24) * 64 + 300 / 24]);
}

void TestTileGrid::gridNotBuiltAfterPictureFailure_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("missing");
    QTest::newRow("qmark.bmp missing") << QStringLiteral("qmark.bmp") << true;
    QTest::newRow("ghostblock.bmp missing") << QStringLiteral("ghostblock.bmp") << true;
    // Here the file exists but is empty, which leads to a different message from that of a missing
    // file.
    QTest::newRow("block.bmp 0 bytes") << QStringLiteral("block.bmp") << false;
}

void TestTileGrid::gridNotBuiltAfterPictureFailure()
{
    QFETCH(QString, picture);
    QFETCH(bool, missing);

    WindowTest::PictureFolder pictures;
    QVERIFY2(pictures.ready(), qPrintable(pictures.failure()));
    QVERIFY(missing ? pictures.remove(picture) : pictures.put(picture, QByteArray()));
    // The message is compared character for character, so the expected path needs the same double
    // slash.
    const QString path = pictures.folder() + QStringLiteral("//") + picture;
    const QString error =
        missing ? QStringLiteral("Cannot open the picture file \"%1\".").arg(path)
                : QStringLiteral("The picture file \"%1\" holds no valid bitmap.").arg(path);

    auto box = std::make_shared<Box>();
    // Both answers are set up before buildForm, because a modal dialog blocks inside that call and
    // the test could not reply afterwards.
    answerFileDialog(m_layoutPath);
    answerBox(box);
    // makeForm would reject this window, since it demands a first cell. The window must still come
    // up without its grid.
    m_form = buildForm(pictures.folder());
    QVERIFY2(m_form, "the window was not built");
    QVERIFY(allAnswered());
    QVERIFY(box->seen);
    QCOMPARE(box->icon, int(QMessageBox::Critical));
    QCOMPARE(box->caption, QLatin1String(ExpectedTitle));
    QCOMPARE(box->text, error);

    QVERIFY(m_form->Surface->cells().empty());
    for (const TileCell *cell : m_form->Tiles)
        QCOMPARE(cell, nullptr);
    QCOMPARE(m_form->windowTitle(), QLatin1String(StartCaption));
    // The layout was read before the pictures failed.
    QCOMPARE(store(), fixtureLayout());

    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(m_form->ComboBox1->isVisible());
    // The picker is there and filled although no cell was built, so the window can be shown after
    // the error.
    QCOMPARE(m_form->ComboBox1->parentWidget(), m_form->Surface);
    QCOMPARE(m_form->ComboBox1->count(), 78);
    // Pointer events over the empty surface reach no cell.
    const QByteArray before = store();
    moveOnSurface(centreOf(200));
    QTest::mouseClick(m_form->Surface, Qt::LeftButton, Qt::NoModifier, centreOf(200));
    QCOMPARE(m_form->windowTitle(), QLatin1String(StartCaption));
    QCOMPARE(store(), before);
}

// The Q_OBJECT class is defined in a source file, so the moc output has to be included here for
// the test to link.
QTEST_MAIN(TestTileGrid)
#include "tst_tilegrid.moc"
