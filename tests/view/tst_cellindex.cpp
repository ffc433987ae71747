// SPDX-License-Identifier: MIT
// The index that finds the surface's cells by place, on its own, with no
// window: every tile of the grid, points between cells and beside them,
// cells over cells, cells across several buckets or beyond the origin, and
// the cells that an area to paint meets.

#include "catalogue/LayoutGeometry.h"
#include "view/CellIndex.h"
#include "view/TileCell.h"
#include "view/TileGeometry.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace LayoutGeometry;
using namespace TileGeometry;

namespace {

// Cells told apart by the number they carry.
struct Cells
{
    CellIndex::Cells cells;
    CellIndex index{cells};

    TileCell *add(int id, const QRect &bounds)
    {
        cells.push_back(std::make_unique<TileCell>());
        TileCell *cell = cells.back().get();
        cell->setHelpContext(qint16(id));
        cell->setLeft(bounds.left());
        cell->setTop(bounds.top());
        cell->setWidth(bounds.width());
        cell->setHeight(bounds.height());
        index.invalidate();
        return cell;
    }

    // The number of the cell at pos, 0 for none.
    int at(const QPoint &pos) const
    {
        const TileCell *cell = index.cellAt(pos);
        return cell ? cell->HelpContext() : 0;
    }

    QList<int> meeting(const QRect &area) const
    {
        QList<int> ids;
        index.forEachCellMeeting(area, [&](const TileCell *cell) { ids << cell->HelpContext(); });
        return ids;
    }
};

// Cells apart, over each other, across buckets, beyond the origin and empty.
enum Id { A = 1, B, C, Wide, Offside, Empty };

void addScattered(Cells &cells)
{
    cells.add(A, QRect(0, 0, 10, 10));
    cells.add(B, QRect(30, 0, 10, 10));
    // Over A, and into the next bucket on both axes.
    cells.add(C, QRect(5, 5, 20, 20));
    // Four buckets wide and two high.
    cells.add(Wide, QRect(40, 48, 60, 30));
    // Half of it left of the origin.
    cells.add(Offside, QRect(-10, 100, 20, 10));
    cells.add(Empty, QRect(120, 0, 0, 0));
}

} // namespace

class TestCellIndex : public QObject
{
    Q_OBJECT

private slots:
    void gridPoints_data();
    void gridPoints();
    void everyTileFound();
    void scatteredPoints_data();
    void scatteredPoints();
    void followsMoves();
    void noCells();
    void cellsMeeting_data();
    void cellsMeeting();
};

void TestCellIndex::gridPoints_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("tile");
    QTest::newRow("tile 0, top-left pixel") << QPoint(0, 0) << 0;
    QTest::newRow("tile 0, bottom-right pixel") << QPoint(23, 23) << 0;
    QTest::newRow("tile 1, first pixel") << QPoint(24, 0) << 1;
    QTest::newRow("tile 63, last pixel of the first row") << QPoint(1535, 23) << 63;
    QTest::newRow("tile 64, first pixel of the second row") << QPoint(0, 24) << 64;
    QTest::newRow("tile 4095, last pixel") << QPoint(1535, 1535) << 4095;
    QTest::newRow("right of the grid") << QPoint(1536, 0) << -1;
    QTest::newRow("below the grid") << QPoint(0, 1536) << -1;
    QTest::newRow("beyond the bottom-right corner") << QPoint(1536, 1536) << -1;
    QTest::newRow("left of the grid") << QPoint(-1, 0) << -1;
    QTest::newRow("above the grid") << QPoint(0, -1) << -1;
    QTest::newRow("far away") << QPoint(-100000, 100000) << -1;
}

void TestCellIndex::gridPoints()
{
    QFETCH(QPoint, point);
    QFETCH(int, tile);
    Cells grid;
    for (int i = 0; i < Columns * Rows; ++i)
        grid.add(i + 1, tileRect(i));
    QCOMPARE(grid.at(point) - 1, tile);
}

// Each cell of the grid at its corners and its centre, as the grid builds it.
void TestCellIndex::everyTileFound()
{
    Cells grid;
    std::vector<TileCell *> tiles;
    for (int i = 0; i < Columns * Rows; ++i)
        tiles.push_back(grid.add(i + 1, tileRect(i)));
    for (int i = 0; i < Columns * Rows; ++i) {
        const QRect rect = tileRect(i);
        for (const QPoint &point : {rect.topLeft(), rect.topRight(), rect.bottomLeft(),
                                    rect.bottomRight(), rect.center()}) {
            const QByteArray where = "tile " + QByteArray::number(i) + " at " +
                                     QByteArray::number(point.x()) + ", " +
                                     QByteArray::number(point.y());
            QVERIFY2(grid.index.cellAt(point) == tiles[std::size_t(i)], where.constData());
        }
    }
}

void TestCellIndex::scatteredPoints_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("cell");
    QTest::newRow("A alone") << QPoint(2, 2) << int(A);
    QTest::newRow("A and C: the one put there last") << QPoint(7, 7) << int(C);
    QTest::newRow("C's last pixel, in the next bucket") << QPoint(24, 24) << int(C);
    QTest::newRow("between A and B, right of C") << QPoint(27, 5) << 0;
    QTest::newRow("just left of B") << QPoint(29, 5) << 0;
    QTest::newRow("B's first pixel") << QPoint(30, 0) << int(B);
    QTest::newRow("just right of B") << QPoint(40, 0) << 0;
    QTest::newRow("just below C") << QPoint(10, 25) << 0;
    QTest::newRow("wide, first pixel") << QPoint(40, 48) << int(Wide);
    QTest::newRow("wide, middle bucket") << QPoint(70, 60) << int(Wide);
    QTest::newRow("wide, last pixel") << QPoint(99, 77) << int(Wide);
    QTest::newRow("right of wide") << QPoint(100, 77) << 0;
    QTest::newRow("below wide") << QPoint(99, 78) << 0;
    QTest::newRow("offside, at the origin's column") << QPoint(0, 100) << int(Offside);
    QTest::newRow("offside, last pixel") << QPoint(9, 109) << int(Offside);
    QTest::newRow("offside, its part left of the origin") << QPoint(-5, 105) << 0;
    QTest::newRow("right of offside") << QPoint(10, 100) << 0;
    QTest::newRow("where the empty cell lies") << QPoint(120, 0) << 0;
}

void TestCellIndex::scatteredPoints()
{
    QFETCH(QPoint, point);
    QFETCH(int, cell);
    Cells cells;
    addScattered(cells);
    QCOMPARE(cells.at(point), cell);
}

// A cell that moves is found where it is now, also beyond where any cell
// lay when the index was last built, and no longer where it was.
void TestCellIndex::followsMoves()
{
    Cells cells;
    addScattered(cells);
    QCOMPARE(cells.at(QPoint(35, 5)), int(B));
    TileCell *b = cells.cells[1].get();
    b->setLeft(300);
    b->setTop(200);
    cells.index.invalidate();
    QCOMPARE(cells.at(QPoint(35, 5)), 0);
    QCOMPARE(cells.at(QPoint(305, 205)), int(B));
    // Moved under C, which lies above it.
    b->setLeft(10);
    b->setTop(10);
    cells.index.invalidate();
    QCOMPARE(cells.at(QPoint(12, 12)), int(C));
    QCOMPARE(cells.at(QPoint(19, 19)), int(C));
    QCOMPARE(cells.at(QPoint(305, 205)), 0);
    // The empty cell given a size.
    cells.cells[5]->setWidth(5);
    cells.cells[5]->setHeight(5);
    cells.index.invalidate();
    QCOMPARE(cells.at(QPoint(124, 4)), int(Empty));
}

void TestCellIndex::noCells()
{
    Cells none;
    QCOMPARE(none.at(QPoint(0, 0)), 0);
    QCOMPARE(none.meeting(QRect(0, 0, 1536, 1536)), QList<int>());
    none.add(A, QRect(0, 0, 0, 0));
    QCOMPARE(none.at(QPoint(0, 0)), 0);
    QCOMPARE(none.meeting(QRect(-10, -10, 100, 100)), QList<int>());
}

void TestCellIndex::cellsMeeting_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QList<int>>("cells");
    // Bucket by bucket, row by row; a cell over several buckets is met in
    // the first of them that the area reaches.
    QTest::newRow("everything") << QRect(-50, -50, 500, 500) << QList<int>{A, C, B, Wide, Offside};
    QTest::newRow("the first bucket") << QRect(0, 0, 24, 24) << QList<int>{A, C};
    QTest::newRow("the second bucket: C from there, after B")
        << QRect(24, 0, 24, 24) << QList<int>{B, C};
    QTest::newRow("inside C alone, in a bucket with A") << QRect(12, 12, 1, 1) << QList<int>{C};
    QTest::newRow("inside A alone, in a bucket with C") << QRect(1, 1, 2, 2) << QList<int>{A};
    QTest::newRow("between the cells of a bucket") << QRect(27, 12, 2, 2) << QList<int>();
    QTest::newRow("the last pixel of wide") << QRect(99, 77, 1, 1) << QList<int>{Wide};
    QTest::newRow("wide, across all its buckets once")
        << QRect(30, 40, 100, 50) << QList<int>{Wide};
    QTest::newRow("above and left of the origin") << QRect(-20, -20, 21, 21) << QList<int>{A};
    QTest::newRow("offside's shown part") << QRect(0, 100, 5, 5) << QList<int>{Offside};
    QTest::newRow("offside's part left of the origin")
        << QRect(-10, 100, 10, 10) << QList<int>{Offside};
    QTest::newRow("beyond every cell") << QRect(2000, 2000, 10, 10) << QList<int>();
    QTest::newRow("the empty cell's place") << QRect(118, 0, 4, 4) << QList<int>();
}

void TestCellIndex::cellsMeeting()
{
    QFETCH(QRect, area);
    QFETCH(QList<int>, cells);
    Cells scattered;
    addScattered(scattered);
    QCOMPARE(scattered.meeting(area), cells);
}

QTEST_APPLESS_MAIN(TestCellIndex)
#include "tst_cellindex.moc"
