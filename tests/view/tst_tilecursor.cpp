// SPDX-License-Identifier: MIT
// The grid's keyboard cursor on its own, with no window: which keys move it,
// where each move leads at the edges and corners, and the page steps.

#include "catalogue/LayoutGeometry.h"
#include "view/TileCursor.h"
#include "view/TileGeometry.h"

#include <QtTest>

#include <climits>

using Move = TileCursor::Move;
using namespace LayoutGeometry;
using namespace TileGeometry;

// The data tables below carry Move values through Qt's meta-type system, in addColumn and in
// QFETCH. The macro specialises a template of Qt's, so it stands at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(TileCursor::Move)

namespace {

// Tiles are numbered row by row from 0, so this is the bottom-right one, 4095 in a grid of 64 by
// 64. Bare Last is a tile's index, while Move::Last is a move; some rows below use both.
constexpr int Last = Columns * Rows - 1;

// The tile's index from its row and column, both from 0: at(30, 20) is 30 * 64 + 20 = 1940.
// Nothing checks the range, so a column of 64 would quietly name the first tile of the next row.
int at(int row, int column)
{
    return row * Columns + column;
}

} // namespace

// Qt Test finds the slots by name and runs each one once for every row of the slot with the same
// name plus _data, so the two must be renamed together.
class TestTileCursor : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void moves_data();
    void moves();
    void noMoveWrapsOrLeaves();
    void clamped_data();
    void clamped();
};

void TestTileCursor::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Move>("move");
    // A value streamed into a row must have exactly its column's type. The flags type is spelled
    // out here, and a lone modifier is wrapped below, because Qt::ControlModifier by itself is an
    // enumerator; two modifiers joined with | already give the flags type.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("Left") << int(Qt::Key_Left) << none << Move::Left;
    QTest::newRow("Right") << int(Qt::Key_Right) << none << Move::Right;
    QTest::newRow("Up") << int(Qt::Key_Up) << none << Move::Up;
    QTest::newRow("Down") << int(Qt::Key_Down) << none << Move::Down;
    QTest::newRow("Home") << int(Qt::Key_Home) << none << Move::RowStart;
    QTest::newRow("End") << int(Qt::Key_End) << none << Move::RowEnd;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << Move::PageUp;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << Move::PageDown;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::ControlModifier)
                               << Move::First;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier)
                              << Move::Last;
    // The keypad's keys without Num Lock carry the keypad's flag.
    QTest::newRow("keypad Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                 << Move::Left;
    QTest::newRow("keypad Page Down")
        << int(Qt::Key_PageDown) << Qt::KeyboardModifiers(Qt::KeypadModifier) << Move::PageDown;
    // The keypad's flag has to be disregarded beside Ctrl too, not only when it is the sole
    // modifier.
    QTest::newRow("keypad Ctrl+End")
        << int(Qt::Key_End) << (Qt::ControlModifier | Qt::KeypadModifier) << Move::Last;
    // What the grid does not name belongs to the window and the menus.
    QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ControlModifier)
                               << Move::None;
    // Ctrl has a meaning with Home and End alone; with an arrow or a page key it cancels the move.
    QTest::newRow("Ctrl+Page Down")
        << int(Qt::Key_PageDown) << Qt::KeyboardModifiers(Qt::ControlModifier) << Move::None;
    QTest::newRow("Shift+Right") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << Move::None;
    QTest::newRow("Shift+Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                << Move::None;
    // Finding Ctrl among the modifiers is not enough: the added Shift must turn Move::First into
    // no move.
    QTest::newRow("Ctrl+Shift+Home")
        << int(Qt::Key_Home) << (Qt::ControlModifier | Qt::ShiftModifier) << Move::None;
    QTest::newRow("Alt+Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::AltModifier)
                              << Move::None;
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier)
                              << Move::None;
    QTest::newRow("Meta+Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::MetaModifier)
                             << Move::None;
    QTest::newRow("Space places, it does not move") << int(Qt::Key_Space) << none << Move::None;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << Move::None;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << Move::None;
    QTest::newRow("a letter") << int(Qt::Key_A) << none << Move::None;
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << Move::None;
}

void TestTileCursor::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Move, move);
    // moveFor is called on the class, with no cursor, so its answer cannot depend on where a
    // cursor stands.
    QCOMPARE(TileCursor::moveFor(key, modifiers), move);
}

void TestTileCursor::moves_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<Move>("move");
    QTest::addColumn<int>("pageRows");
    QTest::addColumn<int>("expected");
    // Far enough from all edges that a page of 10 rows is not cut short either way, and with
    // unequal row and column, so that mixing the two up shows.
    const int middle = at(30, 20);
    QTest::newRow("Left inside") << middle << Move::Left << 10 << at(30, 19);
    QTest::newRow("Right inside") << middle << Move::Right << 10 << at(30, 21);
    QTest::newRow("Up inside") << middle << Move::Up << 10 << at(29, 20);
    QTest::newRow("Down inside") << middle << Move::Down << 10 << at(31, 20);
    // At an edge the cursor stays; it never wraps to the next or last row.
    QTest::newRow("Left at the left edge") << at(5, 0) << Move::Left << 10 << at(5, 0);
    // The literal 63 here and below is the last column or row of a 64 by 64 grid; these rows must
    // change if Columns or Rows does.
    QTest::newRow("Right at the right edge") << at(5, 63) << Move::Right << 10 << at(5, 63);
    QTest::newRow("Up on the first row") << at(0, 7) << Move::Up << 10 << at(0, 7);
    QTest::newRow("Down on the last row") << at(63, 7) << Move::Down << 10 << at(63, 7);
    QTest::newRow("Left at the top-left corner") << 0 << Move::Left << 10 << 0;
    QTest::newRow("Up at the top-left corner") << 0 << Move::Up << 10 << 0;
    QTest::newRow("Right at the top-right corner") << at(0, 63) << Move::Right << 10 << at(0, 63);
    QTest::newRow("Up at the top-right corner") << at(0, 63) << Move::Up << 10 << at(0, 63);
    QTest::newRow("Left at the bottom-left corner") << at(63, 0) << Move::Left << 10 << at(63, 0);
    QTest::newRow("Down at the bottom-left corner") << at(63, 0) << Move::Down << 10 << at(63, 0);
    QTest::newRow("Right at the bottom-right corner") << Last << Move::Right << 10 << Last;
    QTest::newRow("Down at the bottom-right corner") << Last << Move::Down << 10 << Last;
    // Adding 1 to index 319 gives 320, a valid tile but the start of row 5. A check against the
    // grid's range alone would miss this wrap.
    QTest::newRow("Right from the end of a row") << at(4, 63) << Move::Right << 10 << at(4, 63);
    QTest::newRow("Left from the start of a row") << at(4, 0) << Move::Left << 10 << at(4, 0);
    // Home and End keep the row.
    QTest::newRow("Home") << middle << Move::RowStart << 10 << at(30, 0);
    QTest::newRow("End") << middle << Move::RowEnd << 10 << at(30, 63);
    QTest::newRow("Home at the start") << at(30, 0) << Move::RowStart << 10 << at(30, 0);
    QTest::newRow("End at the end") << at(30, 63) << Move::RowEnd << 10 << at(30, 63);
    QTest::newRow("End on the last row") << at(63, 1) << Move::RowEnd << 10 << Last;
    QTest::newRow("Ctrl+Home") << middle << Move::First << 10 << 0;
    QTest::newRow("Ctrl+End") << middle << Move::Last << 10 << Last;
    QTest::newRow("Ctrl+End at the end") << Last << Move::Last << 10 << Last;
    // A page is the rows in view; it keeps the column and stops at the
    // first and last row.
    QTest::newRow("Page Down") << middle << Move::PageDown << 10 << at(40, 20);
    QTest::newRow("Page Up") << middle << Move::PageUp << 10 << at(20, 20);
    QTest::newRow("Page Up to the first row exactly")
        << at(10, 3) << Move::PageUp << 10 << at(0, 3);
    // The row is what must be clamped, not the index: 259 - 640 is negative and would clamp to
    // tile 0, losing column 3.
    QTest::newRow("Page Up past the first row") << at(4, 3) << Move::PageUp << 10 << at(0, 3);
    QTest::newRow("Page Down to the last row exactly")
        << at(53, 62) << Move::PageDown << 10 << at(63, 62);
    // Here too the column tells: 3902 + 640 clamped as an index would give 4095, in column 63,
    // instead of 4094.
    QTest::newRow("Page Down past the last row")
        << at(60, 62) << Move::PageDown << 10 << at(63, 62);
    QTest::newRow("Page Down on the last row") << Last << Move::PageDown << 10 << Last;
    QTest::newRow("Page Up on the first row") << at(0, 9) << Move::PageUp << 10 << at(0, 9);
    QTest::newRow("a page of one row") << middle << Move::PageDown << 1 << at(31, 20);
    QTest::newRow("a page of the whole grid") << middle << Move::PageUp << 64 << at(0, 20);
    // A view too small to hold a whole row still pages by one row.
    QTest::newRow("a page of no rows") << middle << Move::PageDown << 0 << at(31, 20);
    QTest::newRow("no move") << middle << Move::None << 10 << middle;
}

void TestTileCursor::moves()
{
    QFETCH(int, start);
    QFETCH(Move, move);
    QFETCH(int, pageRows);
    QFETCH(int, expected);
    TileCursor cursor;
    cursor.setIndex(start);
    // Proves that the start was taken as given; a start outside the grid would be clamped and the
    // row would test another tile.
    QCOMPARE(cursor.index(), start);
    QCOMPARE(cursor.target(move, pageRows), expected);
    // Asking leaves the cursor where it is.
    QCOMPARE(cursor.index(), start);
}

// From every tile, every move stays in the grid, the arrows step at most one
// tile along one axis, and Home, End and the pages keep their line.
void TestTileCursor::noMoveWrapsOrLeaves()
{
    TileCursor cursor;
    QCOMPARE(cursor.index(), 0);
    for (int index = 0; index <= Last; ++index) {
        cursor.setIndex(index);
        // The inverse of at(): 1940 gives row 30 and column 20.
        const int row = index / Columns, column = index % Columns;
        // First and Last are left out because they may change row and column at once, which no
        // case below allows.
        for (const Move move : {Move::Left, Move::Right, Move::Up, Move::Down, Move::RowStart,
                                Move::RowEnd, Move::PageUp, Move::PageDown}) {
            // The page of 7 rows must match the bound in the default case.
            const int target = cursor.target(move, 7);
            const QByteArray where =
                "tile " + QByteArray::number(index) + ", move " + QByteArray::number(int(move));
            // This must come before the division: from tile 0 a target of -1 gives row 0 and
            // column -1, which would pass as one step to the left.
            QVERIFY2(target >= 0 && target <= Last, where.constData());
            const int rowStep = target / Columns - row, columnStep = target % Columns - column;
            switch (move) {
            case Move::Left:
            case Move::Right:
                // A step of 0 is allowed for the edges. The direction is not checked here; the
                // rows of moves_data() pin it.
                QVERIFY2(rowStep == 0 && qAbs(columnStep) <= 1, where.constData());
                break;
            case Move::Up:
            case Move::Down:
                QVERIFY2(columnStep == 0 && qAbs(rowStep) <= 1, where.constData());
                break;
            case Move::RowStart:
            case Move::RowEnd:
                QVERIFY2(rowStep == 0, where.constData());
                break;
            // Page Up and Page Down, which may fall short of 7 rows near the first and last row.
            default:
                QVERIFY2(columnStep == 0 && qAbs(rowStep) <= 7, where.constData());
                break;
            }
        }
    }
}

void TestTileCursor::clamped_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("last") << Last << Last;
    QTest::newRow("one before the grid") << -1 << 0;
    QTest::newRow("one past the grid") << Last + 1 << Last;
    // Clamped, not wrapped: the remainder of 100000 by 4096 would be 1696.
    QTest::newRow("far past the grid") << 100000 << Last;
    QTest::newRow("smallest int") << INT_MIN << 0;
    QTest::newRow("largest int") << INT_MAX << Last;
}

void TestTileCursor::clamped()
{
    QFETCH(int, index);
    QFETCH(int, expected);
    TileCursor cursor;
    // Starts from a tile that no row expects, so a setIndex() that ignored a bad index would leave
    // 1234 and fail, where a new cursor's 0 could pass unnoticed.
    cursor.setIndex(1234);
    cursor.setIndex(index);
    QCOMPARE(cursor.index(), expected);
}

// Builds no application object, which is enough while the tests use no widgets, windows or events.
QTEST_APPLESS_MAIN(TestTileCursor)
#include "tst_tilecursor.moc"
