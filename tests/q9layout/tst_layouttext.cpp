// SPDX-License-Identifier: MIT
// The text form of a layout and its parser, and the diff and stats lines:
// what q9layout prints and reads, without running it.

#include "catalogue/ObjectLabels.h"
#include "q9layout/LayoutComparison.h"
#include "q9layout/LayoutText.h"
#include "tests/support/SeededBytes.h"

#include <QtTest>

#include <numeric>

// Checks that a layout printed as text reads back as the same bytes, that malformed text is
// refused at an exact line and column, and that change and count lines come out word for word.
// Small helpers build layouts of 4096 codes, and the tables feed them through the printer, the
// parser or both. The text of a known layout is also the raw material for the accepted and the
// refused variants, so those tests lean on the printer being right. The declaration lets a layout
// be a table column and must come before the first use as one.
Q_DECLARE_METATYPE(LayoutBytes)

namespace {

LayoutBytes filled(std::uint8_t code)
{
    LayoutBytes bytes;
    bytes.fill(code);
    return bytes;
}

// Tile i holds i mod 256: every code, each at a known place.
LayoutBytes everyCode()
{
    LayoutBytes bytes;
    // The cast keeps the low 8 bits, so tile 300 gets code 44. With 4096 tiles each code appears
    // 16 times, the count stats_data() relies on.
    for (int tile = 0; tile < LayoutSize; ++tile)
        bytes[tile] = static_cast<std::uint8_t>(tile);
    return bytes;
}

// Codes 0 to 255 in the tests' seeded sequence.
LayoutBytes randomLayout(quint32 seed)
{
    LayoutBytes bytes;
    for (int tile = 0; tile < LayoutSize; ++tile)
        bytes[tile] = SeededBytes::at(seed, std::size_t(tile), 0, 255);
    return bytes;
}

// The text form worked out another way, from Qt's hexadecimal dump of each row.
QByteArray expectedText(const LayoutBytes &bytes)
{
    QByteArray text;
    for (int row = 0; row < 64; ++row) {
        // Each slice is one row of 64 bytes; row 2, for example, starts at byte 128.
        const QByteArray codes(reinterpret_cast<const char *>(bytes.data()) + row * 64, 64);
        // toHex puts the blank between codes only, so no blank stands before the newline. It
        // writes lower case, hence toUpper.
        text += codes.toHex(' ').toUpper() + '\n';
    }
    return text;
}

QByteArray textOf(const LayoutBytes &bytes)
{
    return QByteArray::fromStdString(layoutText(bytes));
}

ParsedLayout parse(const QByteArray &text)
{
    // The size is passed along so that a zero byte inside the text reaches the parser instead of
    // ending the text.
    return parseLayoutText(std::string_view(text.constData(), std::size_t(text.size())));
}

QString shown(const ParsedLayout &parsed)
{
    // When an error was expected but the text parsed, this sentence appears in the failed
    // comparison in place of a made-up position.
    if (parsed.ok)
        return QStringLiteral("parsed without an error");
    // The message goes in last, so a percent sign in it cannot be taken for a place still to be
    // filled.
    return QStringLiteral("%1:%2: %3")
        .arg(parsed.error.line)
        .arg(parsed.error.column)
        .arg(QString::fromStdString(parsed.error.what));
}

} // namespace

// text() compares the printer with a second way of making the same text, while roundTrip() only
// asks that printer and parser agree with each other. A mistake shared by those two would pass the
// second test and fail the first.
class TestLayoutText : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void roundTrip_data();
    void roundTrip();
    void acceptedForms_data();
    void acceptedForms();
    void errors_data();
    void errors();
    void changes();
    void changeLines_data();
    void changeLines();
    void stats_data();
    void stats();
};

void TestLayoutText::text_data()
{
    QTest::addColumn<LayoutBytes>("bytes");
    QTest::newRow("all 0") << filled(0);
    QTest::newRow("all FF") << filled(0xFF);
    QTest::newRow("every code") << everyCode();
    QTest::newRow("random") << randomLayout(11);
}

void TestLayoutText::text()
{
    QFETCH(LayoutBytes, bytes);
    const QByteArray text = textOf(bytes);
    // A full comparison also settles the row length of 192 bytes on which the offsets in
    // errors_data() are built.
    QCOMPARE(text, expectedText(bytes));
    // 64 lines of 64 codes of 2 digits, 63 spaces and a newline.
    QCOMPARE(text.size(), 64 * (64 * 2 + 63 + 1));
}

void TestLayoutText::roundTrip_data()
{
    QTest::addColumn<LayoutBytes>("bytes");
    QTest::newRow("all 0") << filled(0);
    QTest::newRow("all FF") << filled(0xFF);
    QTest::newRow("every code") << everyCode();
    // The seed is part of the row's name, so a failure tells which layout to rebuild.
    for (quint32 seed = 1; seed <= 20; ++seed)
        QTest::addRow("random %u", seed) << randomLayout(seed);
}

void TestLayoutText::roundTrip()
{
    QFETCH(LayoutBytes, bytes);
    const ParsedLayout parsed = parse(textOf(bytes));
    // On failure the parser's own line, column and message are printed, which a bare check of the
    // flag would not show.
    QVERIFY2(parsed.ok, qPrintable(shown(parsed)));
    QVERIFY(parsed.bytes == bytes);
}

// Forms of the text of everyCode() that people and editors make, which must
// read back as that layout.
void TestLayoutText::acceptedForms_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray plain = textOf(everyCode());
    QByteArray lower = plain.toLower();
    QByteArray crlf = plain;
    // A carriage return before the newline must count as a blank, not as part of the row's last
    // code.
    crlf.replace("\n", "\r\n");
    QByteArray tabs = plain;
    tabs.replace(' ', '\t');
    QByteArray wide = plain;
    wide.replace(" ", "   ");
    QByteArray indented = plain;
    // Blanks go in after each newline, the last one too, so the text ends in a line of blanks
    // without a newline. The first row follows no newline and gets its blank from the prepend
    // below.
    indented.replace("\n", "\n  \t");
    indented.prepend(' ');
    QByteArray commented = "# a layout\n   # indented comment\n" + plain;
    // Searching for a newline from the middle on and adding 1 puts the insertion between two rows,
    // not inside one. The comment holds valid codes, which would make a short row if they were
    // read.
    commented.insert(commented.indexOf('\n', commented.size() / 2) + 1, "#00 11 22\n\n   \n\t\n");
    QByteArray noFinalNewline = plain;
    noFinalNewline.chop(1);

    QTest::newRow("as printed") << plain;
    QTest::newRow("lower case") << lower;
    // The half is 6144 bytes, exactly 32 rows of 192, so the first 32 rows are in upper case and
    // the rest in lower case.
    QTest::newRow("mixed case") << plain.left(plain.size() / 2) + lower.mid(plain.size() / 2);
    QTest::newRow("CR LF line ends") << crlf;
    QTest::newRow("tabs between codes") << tabs;
    QTest::newRow("several spaces between codes") << wide;
    QTest::newRow("blanks before and after rows") << indented;
    QTest::newRow("comments and blank lines") << commented;
    QTest::newRow("blank lines at the end") << plain + "\n\n  \n";
    QTest::newRow("no newline after the last row") << noFinalNewline;
}

void TestLayoutText::acceptedForms()
{
    QFETCH(QByteArray, text);
    const ParsedLayout parsed = parse(text);
    QVERIFY2(parsed.ok, qPrintable(shown(parsed)));
    QVERIFY(parsed.bytes == everyCode());
}

void TestLayoutText::errors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("what");

    const QByteArray plain = textOf(filled(0x5A));
    // Row r (from 0) of plain starts at r * 192; its code c at r * 192 + c * 3.
    auto with = [&](int row, int code, int length, const QByteArray &replacement) {
        // The edit is made on a copy, so plain stays whole for the next row. For example, row 2
        // and code 4 give 2 * 192 + 4 * 3 = 396.
        return QByteArray(plain).replace(row * 192 + code * 3, length, replacement);
    };
    auto rows = [&](int count) { return plain.left(count * 192); };
    const QString notCode = QStringLiteral("\"%1\" is not two hexadecimal digits");
    const QString shortRow = QStringLiteral("the row ends after %1 codes; a row has 64 codes");
    const QString fewRows = QStringLiteral("the text ends after %1 rows; a layout has 64 rows");

    QTest::newRow("one digit") << with(2, 4, 2, "7") << 3 << 13 << notCode.arg("7");
    QTest::newRow("three digits") << with(0, 0, 2, "5A5") << 1 << 1 << notCode.arg("5A5");
    QTest::newRow("not hexadecimal") << with(63, 63, 2, "5G") << 64 << 190 << notCode.arg("5G");
    QTest::newRow("0x prefix") << with(10, 1, 2, "0x5A") << 11 << 4 << notCode.arg("0x5A");
    // A length of 3 also removes the blank after the code, which joins the new "5A" to the next
    // one.
    QTest::newRow("codes run together") << with(1, 0, 3, "5A") << 2 << 1 << notCode.arg("5A5A");
    // A '#' begins a comment only as the first thing on a line; after a code it is part of the
    // token.
    QTest::newRow("comment after codes")
        << with(5, 63, 2, "5A#x") << 6 << 190 << notCode.arg("5A#x");
    // The length keeps the zero byte in the replacement, and the message must show both bytes in
    // escaped form.
    QTest::newRow("control bytes")
        << with(4, 2, 2, QByteArray("\x01\0", 2)) << 5 << 7 << notCode.arg("\\x01\\x00");
    // A long token is cut and given dots, so that the message stays short.
    QTest::newRow("long token") << with(0, 1, 2, QByteArray(40, 'Z')) << 1 << 4
                                << notCode.arg("ZZZZZZZZZZZZ...");
    // The place of a short row is just after its last code.
    QTest::newRow("row of 63 codes") << with(7, 62, 3, "") << 8 << 189 << shortRow.arg(63);
    // 63 codes take 63 * 3 - 1 = 188 characters, so the place is column 189 and the trailing
    // blanks do not move it.
    QTest::newRow("row of 63 codes, blanks after")
        << with(7, 63, 2, "  ") << 8 << 189 << shortRow.arg(63);
    // Row 0 keeps its first two characters; the 189 after them go, and the newline at offset 191
    // stays.
    QTest::newRow("row of one code")
        << QByteArray(plain).remove(2, 189) << 1 << 3
        << QStringLiteral("the row ends after 1 code; a row has 64 codes");
    // The place is the start of the extra code: 64 * 3 + 1 = 193.
    QTest::newRow("row of 65 codes") << with(9, 63, 2, "5A 00") << 10 << 193
                                     << QStringLiteral("a 65th code; a row has 64 codes");
    // The extra row is refused at its first code, before its own length matters.
    QTest::newRow("65 rows") << plain + " 00\n"
                             << 65 << 2 << QStringLiteral("a 65th row; a layout has 64 rows");
    QTest::newRow("65 rows, comments between")
        << "#\n" + rows(32) + "\n# half\n" + rows(33) << 68 << 1
        << QStringLiteral("a 65th row; a layout has 64 rows");
    QTest::newRow("63 rows") << rows(63) << 64 << 1 << fewRows.arg(63);
    QTest::newRow("63 rows, no newline at the end")
        << rows(63).chopped(1) << 63 << 192 << fewRows.arg(63);
    QTest::newRow("63 rows and a comment") << rows(63) + "# end" << 64 << 6 << fewRows.arg(63);
    QTest::newRow("one row") << rows(1) << 2 << 1
                             << QStringLiteral("the text ends after 1 row; a layout has 64 rows");
    QTest::newRow("empty text") << QByteArray() << 1 << 1 << fewRows.arg(0);
    QTest::newRow("comments only") << QByteArray("# a\n\n# b\n") << 4 << 1 << fewRows.arg(0);
    QTest::newRow("first error wins") << with(3, 0, 2, "x") + " 00\n" << 4 << 1 << notCode.arg("x");
}

void TestLayoutText::errors()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, what);
    const ParsedLayout parsed = parse(text);
    // Place and wording are compared as one string, so a right message at the wrong column fails
    // too.
    QCOMPARE(shown(parsed), QStringLiteral("%1:%2: %3").arg(line).arg(column).arg(what));
}

void TestLayoutText::changes()
{
    LayoutBytes a = randomLayout(5);
    LayoutBytes b = a;
    // Equal layouts must give an empty list, not entries whose two codes are the same.
    QVERIFY(changedTiles(a, b).empty());
    // Changed out of order; reported in tile order, first and last tile too.
    const int tiles[] = {4095, 100, 0, 64, 63};
    // Inverting all bits differs from the old code whatever it was, so each of the five tiles
    // really changes.
    for (const int tile : tiles)
        b[tile] = static_cast<std::uint8_t>(~a[tile]);
    const std::vector<TileChange> changes = changedTiles(a, b);
    // A failed comparison leaves the function, so the loop below cannot index past a list that
    // came out too short.
    QCOMPARE(int(changes.size()), 5);
    const int inOrder[] = {0, 63, 64, 100, 4095};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(changes[i].tile, inOrder[i]);
        QCOMPARE(changes[i].from, a[inOrder[i]]);
        QCOMPARE(changes[i].to, b[inOrder[i]]);
    }
}

void TestLayoutText::changeLines_data()
{
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("line");
    // Tile 100 is column 100 mod 64 = 36 of row 100 / 64 = 1.
    QTest::newRow("bumper to empty")
        << 100 << 0x25 << 0
        << "tile 100 (column 36, row 1): 37 (25 - Bumper) -> 0 (0 - Empty Tile)";
    QTest::newRow("first tile")
        << 0 << 0 << 1 << "tile 0 (column 0, row 0): 0 (0 - Empty Tile) -> 1 (1 - Wall (Blue))";
    QTest::newRow("last tile") << 4095 << 0x3A << 0x27
                               << "tile 4095 (column 63, row 63): 58 (3A - Ring) -> 39 (27 - GOAL)";
    // The caption's labels, not the picker's, for 4A to 4D.
    QTest::newRow("lookup list's 4A") << 64 << 0x4A << 0x4D
                                      << "tile 64 (column 0, row 1): 74 (4A - Glass (4 hits)) -> "
                                         "77 (4D - Glass (1 hits))";
    QTest::newRow("first code without a label") << 127 << 0x4D << 0x4E
                                                << "tile 127 (column 63, row 1): 77 (4D - Glass (1 "
                                                   "hits)) -> 78";
    // A code without a label is printed as its decimal number alone, with no brackets and no
    // hexadecimal form.
    QTest::newRow("no labels") << 2000 << 0xFF << 0x80
                               << "tile 2000 (column 16, row 31): 255 -> 128";
    QTest::newRow("quotes in a label") << 1 << 0x29 << 0x2A
                                       << "tile 1 (column 1, row 0): 41 (29 - 'UP' Block) -> "
                                          "42 (2A - 'DOWN' Block)";
}

void TestLayoutText::changeLines()
{
    QFETCH(int, tile);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, line);
    const TileChange change{tile, std::uint8_t(from), std::uint8_t(to)};
    // The line comes with its newline; the table leaves it out, and it is added here.
    QCOMPARE(QString::fromStdString(changeLine(change)), line + '\n');
}

void TestLayoutText::stats_data()
{
    QTest::addColumn<LayoutBytes>("bytes");
    QTest::addColumn<QStringList>("lines");

    // Four tiles are changed, which leaves 4096 - 4 = 4092 rings. The empty tile is the last one,
    // yet its line is expected first, because lines go by code and not by place.
    LayoutBytes few = filled(0x3A);
    few[4095] = 0;
    few[7] = 0xFF;
    few[8] = 0xFF;
    few[100] = 0x4E;

    QTest::newRow("all empty") << filled(0) << QStringList{"0\t4096\t0 - Empty Tile"};
    // The tab before a missing label stays, so each line keeps three fields. Codes that do not
    // occur get no line.
    QTest::newRow("unlabelled codes keep an empty label")
        << few << QStringList{"0\t1\t0 - Empty Tile", "58\t4092\t3A - Ring", "78\t1\t", "255\t2\t"};
    QStringList all;
    for (int code = 0; code < 256; ++code)
        all << QStringLiteral("%1\t16\t%2")
                   .arg(code)
                   .arg(QString::fromUtf8(ObjectLabels::lookup(code).data(),
                                          qsizetype(ObjectLabels::lookup(code).size())));
    QTest::newRow("every code") << everyCode() << all;
}

void TestLayoutText::stats()
{
    QFETCH(LayoutBytes, bytes);
    QFETCH(QStringList, lines);
    const QString text = QString::fromStdString(statsText(bytes));
    QVERIFY(text.endsWith('\n'));
    // Splitting with the final newline still there would add an empty string to the list.
    const QStringList seen = text.chopped(1).split('\n');
    QCOMPARE(seen, lines);
    int sum = 0;
    for (const QString &line : seen)
        sum += line.section('\t', 1, 1).toInt();
    // The counts must add up to the whole layout, so a tile that is skipped or counted twice shows
    // here.
    QCOMPARE(sum, LayoutSize);
}

QTEST_GUILESS_MAIN(TestLayoutText)
#include "tst_layouttext.moc"
