// SPDX-License-Identifier: MIT
// The merge rule of q9layout merge on its own, without git: what a tile takes
// for each way its two sides may have changed it, and which tiles are listed
// as conflicts, in what words.

#include "q9layout/LayoutMerge.h"

#include <QtTest>

class TestLayoutMerge : public QObject
{
    Q_OBJECT

private slots:
    void oneTile_data();
    void oneTile();
    void wholeLayouts();
    void conflictText_data();
    void conflictText();
};

void TestLayoutMerge::oneTile_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("ours");
    QTest::addColumn<int>("theirs");
    QTest::addColumn<int>("merged");
    QTest::addColumn<bool>("conflict");

    QTest::newRow("nobody changed it") << 5 << 5 << 5 << 5 << false;
    QTest::newRow("only ours changed it") << 5 << 7 << 5 << 7 << false;
    QTest::newRow("only theirs changed it") << 5 << 5 << 9 << 9 << false;
    QTest::newRow("both, to the same code") << 5 << 9 << 9 << 9 << false;
    QTest::newRow("both, to other codes: ours kept") << 5 << 7 << 9 << 7 << true;
    QTest::newRow("ours erased it, theirs changed it") << 5 << 0 << 9 << 0 << true;
    QTest::newRow("theirs erased it") << 58 << 58 << 0 << 0 << false;
    QTest::newRow("from 0 to 255 on one side") << 0 << 255 << 0 << 255 << false;
    QTest::newRow("255 to two codes") << 255 << 0 << 1 << 0 << true;
}

void TestLayoutMerge::oneTile()
{
    QFETCH(int, base);
    QFETCH(int, ours);
    QFETCH(int, theirs);
    QFETCH(int, merged);
    QFETCH(bool, conflict);

    // The tile under test at 1000 and a tile at its side that nobody
    // changed, in layouts whose other tiles differ from code to code.
    LayoutBytes b{}, o{}, t{};
    for (int tile = 0; tile < LayoutSize; ++tile)
        b[tile] = o[tile] = t[tile] = std::uint8_t(tile * 7);
    b[1000] = std::uint8_t(base);
    o[1000] = std::uint8_t(ours);
    t[1000] = std::uint8_t(theirs);
    const LayoutMergeResult result = mergeLayouts(b, o, t);
    QCOMPARE(int(result.merged[1000]), merged);
    QCOMPARE(int(result.merged[1001]), int(b[1001]));
    QCOMPARE(result.conflicts.size(), std::size_t(conflict ? 1 : 0));
    if (conflict) {
        const TileConflict &c = result.conflicts[0];
        QCOMPARE(c.tile, 1000);
        QCOMPARE(int(c.base), base);
        QCOMPARE(int(c.ours), ours);
        QCOMPARE(int(c.theirs), theirs);
    }
}

void TestLayoutMerge::wholeLayouts()
{
    // Ours changed the top-left corner, theirs the bottom-right one; both
    // changed tiles 0 and 4095, 2000 and 2001: to the same code at 2000, to
    // codes of their own at 0, 2001 and 4095.
    LayoutBytes base{};
    for (int tile = 0; tile < LayoutSize; ++tile)
        base[tile] = std::uint8_t(tile % 251);
    LayoutBytes ours = base, theirs = base, expected = base;
    for (int tile : {1, 2, 64, 65}) {
        ours[tile] = 0x3A;
        expected[tile] = 0x3A;
    }
    for (int tile : {4094, 4031, 4030}) {
        theirs[tile] = 0x25;
        expected[tile] = 0x25;
    }
    ours[2000] = theirs[2000] = expected[2000] = 0x27;
    ours[0] = 0x01;
    theirs[0] = 0x02;
    ours[2001] = 0x40;
    theirs[2001] = 0x41;
    ours[4095] = 0xFF;
    theirs[4095] = 0x00;
    expected[0] = 0x01;
    expected[2001] = 0x40;
    expected[4095] = 0xFF;

    const LayoutMergeResult result = mergeLayouts(base, ours, theirs);
    QVERIFY(result.merged == expected);
    std::vector<int> tiles;
    for (const TileConflict &conflict : result.conflicts)
        tiles.push_back(conflict.tile);
    QCOMPARE(tiles, (std::vector<int>{0, 2001, 4095}));

    // The same two sides the other way round: the same tiles in conflict,
    // theirs kept as ours now.
    const LayoutMergeResult swapped = mergeLayouts(base, theirs, ours);
    QCOMPARE(swapped.conflicts.size(), std::size_t(3));
    QCOMPARE(int(swapped.merged[0]), 0x02);
    QCOMPARE(int(swapped.merged[1]), 0x3A);
    QCOMPARE(int(swapped.merged[4094]), 0x25);
}

void TestLayoutMerge::conflictText_data()
{
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("ours");
    QTest::addColumn<int>("theirs");
    QTest::addColumn<QString>("text");

    QTest::newRow("labelled codes")
        << 100 << 37 << 0 << 58
        << "tile 100 (column 36, row 1): base 37 (25 - Bumper), ours 0 (0 - Empty Tile), "
           "theirs 58 (3A - Ring)";
    QTest::newRow("a code without a label, the last tile")
        << 4095 << 200 << 74 << 255
        << "tile 4095 (column 63, row 63): base 200, ours 74 (4A - Glass (4 hits)), theirs 255";
}

void TestLayoutMerge::conflictText()
{
    QFETCH(int, tile);
    QFETCH(int, base);
    QFETCH(int, ours);
    QFETCH(int, theirs);
    QFETCH(QString, text);
    const TileConflict conflict{tile, std::uint8_t(base), std::uint8_t(ours), std::uint8_t(theirs)};
    QCOMPARE(QString::fromStdString(::conflictText(conflict)), text);
}

QTEST_GUILESS_MAIN(TestLayoutMerge)
#include "tst_layoutmerge.moc"
