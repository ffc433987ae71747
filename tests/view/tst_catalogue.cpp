// SPDX-License-Identifier: MIT
// The object catalogue: the picker and the hidden lookup list of the real
// window, their entries, their settings, and how the picker keeps a selection
// while the user types into it.

#include "app/Unit1.h"
#include "layout/Layout.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WindowTest.h"
#include "view/PickerLists.h"
#include "view/TileGeometry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <optional>

namespace {

// The codes run from 0x00 to 0x4D without a gap, and 0x4D is 77, so there are 78 entries. An
// entry's index in a list is its code, and EntryCount is the first index past the end.
constexpr int EntryCount = 78;

// A run of neighbouring codes that share one name. Both ends belong to the run, so a single code
// has first equal to last.
struct Range
{
    int first;
    int last;
    const char *name;
};

// Typed from the catalogue's list of objects, code by code; the lists must
// hold exactly these, in code order.
QStringList pickerLabels()
{
    // The runs must stay in ascending order, with no gap and no overlap, because a label's
    // position in the result is taken as its code. A missing code would shift the labels after it
    // by one.
    static const Range ranges[] = {
        {0x00, 0x00, "Empty Tile"},
        {0x01, 0x01, "Wall (Blue)"},
        {0x02, 0x09, "Wall (B/G)"},
        {0x0A, 0x0A, "Wall (Yellow)"},
        {0x0B, 0x12, "Wall (Y/B)"},
        {0x13, 0x13, "Wall (Pink)"},
        {0x14, 0x1B, "Wall (P/Y)"},
        {0x1C, 0x1C, "Wall (Green)"},
        {0x1D, 0x24, "Wall (G/P)"},
        {0x25, 0x25, "Bumper"},
        {0x26, 0x26, "W Block"},
        {0x27, 0x27, "GOAL"},
        {0x28, 0x28, "1-up"},
        {0x29, 0x29, "'UP' Block"},
        {0x2A, 0x2A, "'DOWN' Block"},
        {0x2B, 0x2B, "R Block"},
        {0x2C, 0x2C, "Red/White Block"},
        {0x2D, 0x2D, "Glass (4 hits)"},
        {0x2E, 0x2E, "Glass (3 hits)"},
        {0x2F, 0x2F, "Glass (2 hits)"},
        {0x30, 0x30, "Glass (1 hit)"},
        {0x31, 0x31, "R Block"},
        {0x32, 0x33, "Bumper"},
        {0x34, 0x34, "1 Block"},
        {0x35, 0x35, "2 Block"},
        {0x36, 0x36, "3 Block"},
        {0x37, 0x37, "4 Block"},
        {0x38, 0x38, "5 Block"},
        {0x39, 0x39, "6 Block"},
        {0x3A, 0x3A, "Ring"},
        {0x3B, 0x3B, "Emerald (Blue)"},
        {0x3C, 0x3C, "Emerald (Yellow)"},
        {0x3D, 0x3D, "Emerald (Pink)"},
        {0x3E, 0x3E, "Emerald (Green)"},
        {0x3F, 0x3F, "Emerald (Red)"},
        {0x40, 0x40, "Emerald (Gray)"},
        {0x41, 0x41, "Transparent Block"},
        {0x42, 0x49, "Ring Sparkle"},
        {0x4A, 0x4A, "Ghost -> Solid"},
        {0x4B, 0x4D, "Unknown"},
    };
    QStringList labels;
    for (const Range &range : ranges) {
        // The run {0x02, 0x09} gives eight labels, "2 - Wall (B/G)" to "9 - Wall (B/G)". The code
        // is upper-case hex without a leading zero, so 0x0A gives "A - Wall (Yellow)".
        for (int code = range.first; code <= range.last; ++code)
            labels << QString::number(code, 16).toUpper() + QStringLiteral(" - ") +
                          QLatin1String(range.name);
    }
    return labels;
}

QStringList lookupLabels()
{
    // The lookup list differs from the picker in its last four entries, where the picker has
    // "Ghost -> Solid" and three times "Unknown". The codes serve directly as indexes here, which
    // needs the full 78 labels from pickerLabels.
    QStringList labels = pickerLabels();
    labels[0x4A] = QStringLiteral("4A - Glass (4 hits)");
    labels[0x4B] = QStringLiteral("4B - Glass (3 hits)");
    labels[0x4C] = QStringLiteral("4C - Glass (2 hits)");
    // The wording "(1 hits)" belongs to this list. The picker's entry for 0x30 reads "(1 hit)",
    // and the comparison is exact, so the two spellings have to stay apart.
    labels[0x4D] = QStringLiteral("4D - Glass (1 hits)");
    return labels;
}

// Reads the labels from the items and not from the edit field, so text typed into the field shows
// up here only if it was taken in as an item.
QStringList entries(const QComboBox *box)
{
    QStringList labels;
    for (int i = 0; i < box->count(); ++i)
        labels << box->itemText(i);
    return labels;
}

// A tile away from both lists, where a click reaches its cell.
constexpr int FreeTile = 200;

} // namespace

// Each test function, and each of its data rows, runs on a window newly built by init and taken
// down by cleanup, so a case may add entries or move the selection freely. The expected labels
// come from the tables above. The cases drive the two lists through their widgets or through
// PickerLists, and then placedCode shows what the picker's selection means for the layout.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void labels_data();
    void labels();
    void settings_data();
    void settings();
    void tabOrder();
    void initialState();

    void pickerIndex_data();
    void pickerIndex();
    void lookupLabel_data();
    void lookupLabel();
    void lookupLabelSameCodeTwice_data();
    void lookupLabelSameCodeTwice();

    void typing_data();
    void typing();
    void fieldAfterLeaving_data();
    void fieldAfterLeaving();
    void keyboardChoice();
    void dropDownShowsWholeLabels();

private:
    QComboBox *list(const QString &name) const;
    void showForm();
    // Clicks the free tile and returns the code that the click placed.
    int placedCode();

    // Declared before the window, so the folder is destroyed after it and the window's file path
    // stays valid for as long as the window exists.
    QTemporaryDir m_dir;
    std::optional<ModalDriver::ModalGuard> m_guard;
    std::unique_ptr<TForm1> m_form;
};

void TestCatalogue::initTestCase()
{
    WindowTest::initWindowTests();
    QVERIFY(m_dir.isValid());
    // Checks the typed table before a case indexes it by code. A run left out or entered twice
    // fails here, and not later as a puzzling difference between labels.
    QCOMPARE(pickerLabels().size(), EntryCount);
}

void TestCatalogue::init()
{
    // The guard has to be in place before the window is built, so that a box opened during the
    // building already falls under it.
    WindowTest::beginCase(m_guard);
    m_form = ModalDriver::createForm(m_dir.filePath(QStringLiteral("catalogue.bin")));
    QVERIFY(m_form);
    QVERIFY(ModalDriver::allAnswered());
    // The last tile exists, so the window has built its tiles to the end of the layout. Cases that
    // click a tile or pass one to TileClick build on this.
    QVERIFY(m_form->Tiles[LayoutSize - 1]);
}

void TestCatalogue::cleanup()
{
    // The window goes before the guard's final checks, so that a box opened while it is being
    // destroyed is still counted by endCase.
    m_form.reset();
    WindowTest::endCase(m_guard);
}

QComboBox *TestCatalogue::list(const QString &name) const
{
    // Any name other than "picker" gives the lookup list, so a misspelt name in a data row would
    // quietly test the wrong list.
    return name == u"picker" ? m_form->ComboBox1 : m_form->ComboBox2;
}

void TestCatalogue::showForm()
{
    // Being exposed is not enough for the cases that follow: a widget gets the keyboard focus only
    // in the active window, and the typing cases wait for hasFocus.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

int TestCatalogue::placedCode()
{
    Layout[FreeTile] = 0xEE; // no entry's code, so any click shows
    // The rectangle is in the surface's coordinates, hence the click on Surface. With 64 tiles of
    // 24 pixels to a row, tile 200 is column 8 of row 3 and starts at (192, 72), clear of the
    // lists, which end at x 96 and y 60. The click lands at (203, 83).
    const QPoint centre = TileGeometry::tileRect(FreeTile).center();
    QTest::mouseClick(m_form->Surface, Qt::LeftButton, Qt::NoModifier, centre);
    return Layout[FreeTile];
}

void TestCatalogue::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("picker") << QStringLiteral("picker") << pickerLabels();
    QTest::newRow("lookup list") << QStringLiteral("lookup") << lookupLabels();
}

void TestCatalogue::labels()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    const QStringList seen = entries(list(name));
    // The count comes first, so that at() below stays within both lists. The entries are then
    // compared one at a time so that a failure names the code concerned.
    QCOMPARE(seen.size(), EntryCount);
    for (int code = 0; code < EntryCount; ++code)
        QVERIFY2(seen.at(code) == expected.at(code),
                 qPrintable(QStringLiteral("entry %1: \"%2\", expected \"%3\"")
                                .arg(code)
                                .arg(seen.at(code), expected.at(code))));
}

void TestCatalogue::settings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("shown");
    QTest::newRow("picker") << QStringLiteral("picker") << QRect(8, 16, 89, 21) << true;
    QTest::newRow("lookup list") << QStringLiteral("lookup") << QRect(8, 40, 89, 21) << false;
}

void TestCatalogue::settings()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, shown);
    // isVisible is false for a child of a window not yet shown, so without this step the lookup
    // list would pass as hidden whatever its own setting.
    showForm();
    QComboBox *const box = list(name);

    QCOMPARE(box->parentWidget(), m_form->Surface);
    QCOMPARE(box->geometry(), geometry);
    QCOMPARE(box->isVisible(), shown);
    QVERIFY(box->isEditable());
    QVERIFY(box->lineEdit());
    QCOMPARE(box->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(box->maxVisibleItems(), 8);
    // Set on the list itself, not only inherited from the window.
    QVERIFY(box->testAttribute(Qt::WA_SetFont));
    QCOMPARE(box->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(box->font().pointSize(), 8);

    // The first row, one in the middle and the last, 77, stand for the whole list. The height is
    // asked of the delegate and of the view, since the view lays out its rows by its own answer.
    for (int row : {0, 0x25, EntryCount - 1}) {
        QStyleOptionViewItem option;
        // Gives the delegate the font and state of the list's view, so that it measures a row as
        // the view would have it drawn.
        option.initFrom(box->view());
        const QModelIndex index = box->model()->index(row, box->modelColumn());
        QCOMPARE(box->itemDelegate()->sizeHint(option, index).height(), 13);
        QCOMPARE(box->view()->sizeHintForRow(row), 13);
    }

    // Unsorted: an entry added at the end stays there, and the lists keep
    // their code order.
    box->addItem(QStringLiteral("00 - added"));
    // The new entry must be at index 78, right after 0x4D. In a sorted list its leading "00" would
    // bring it up near the top.
    QCOMPARE(box->itemText(EntryCount), QStringLiteral("00 - added"));
}

void TestCatalogue::tabOrder()
{
    QWidget *const picker = m_form->ComboBox1;
    QWidget *const lookup = m_form->ComboBox2;
    int pickerAt = -1, lookupAt = -1;
    QWidget *widget = m_form.get();
    // The focus chain is a ring that also holds hidden widgets, so the walk meets the lookup list
    // and ends on coming back to the window. The limit on steps ends it should the ring not lead
    // back.
    for (int step = 0; step < 100000; ++step) {
        widget = widget->nextInFocusChain();
        if (widget == m_form.get())
            break;
        if (widget == picker && pickerAt < 0)
            pickerAt = step;
        if (widget == lookup && lookupAt < 0)
            lookupAt = step;
    }
    // The position -1 means not met. Without these two checks a picker missing from the chain
    // would pass the comparison below, as -1 is less than any step.
    QVERIFY(pickerAt >= 0);
    QVERIFY(lookupAt >= 0);
    QVERIFY2(pickerAt < lookupAt, "the lookup list comes before the picker in the tab order");
}

void TestCatalogue::initialState()
{
    QCOMPARE(m_form->ComboBox1->currentIndex(), 0);
    QCOMPARE(m_form->ComboBox1->currentText(), QStringLiteral("0 - Empty Tile"));
    QCOMPARE(m_form->ComboBox1->lineEdit()->text(), QStringLiteral("0 - Empty Tile"));
    // No entry is selected although the field shows the first label. For an editable box
    // currentText is the text of the field, which can be set without a selection, so the two lines
    // do not contradict each other.
    QCOMPARE(m_form->ComboBox2->currentIndex(), -1);
    QCOMPARE(m_form->ComboBox2->currentText(), QStringLiteral("0 - Empty Tile"));
    // What the picker shows is what a click places.
    showForm();
    QCOMPARE(placedCode(), 0);
}

void TestCatalogue::pickerIndex_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("expected");
    QTest::newRow("first entry") << QStringLiteral("0 - Empty Tile") << 0;
    QTest::newRow("bumper") << QStringLiteral("25 - Bumper") << 0x25;
    QTest::newRow("last entry") << QStringLiteral("4D - Unknown") << 77;
}

void TestCatalogue::pickerIndex()
{
    QFETCH(QString, label);
    QFETCH(int, expected);
    QComboBox *const picker = m_form->ComboBox1;
    // The whole label is searched, code included, because names such as "Bumper" occur under
    // several codes. A label not found gives -1, which clears the selection and fails the next
    // check.
    picker->setCurrentIndex(picker->findText(label));
    QCOMPARE(picker->currentText(), label);
    QCOMPARE(PickerLists::pickerIndex(picker), expected);
}

void TestCatalogue::lookupLabel_data()
{
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("finalIndex");

    // The list starts at index -1 while already showing this label, so the lookup has to move the
    // selection to 0 even though the text stays the same.
    QTest::newRow("0x00 from the start") << QList<int>{0x00} << QStringList{"0 - Empty Tile"} << 0;
    QTest::newRow("0x25") << QList<int>{0x25} << QStringList{"25 - Bumper"} << 0x25;
    QTest::newRow("0x32 and 0x33, bumpers")
        << QList<int>{0x32, 0x33} << QStringList{"32 - Bumper", "33 - Bumper"} << 0x33;
    QTest::newRow("0x2B and 0x31, R blocks")
        << QList<int>{0x2B, 0x31} << QStringList{"2B - R Block", "31 - R Block"} << 0x31;
    QTest::newRow("0x4A, named by the lookup list")
        << QList<int>{0x4A} << QStringList{"4A - Glass (4 hits)"} << 0x4A;
    QTest::newRow("0x4D, the last entry")
        << QList<int>{0x4D} << QStringList{"4D - Glass (1 hits)"} << 0x4D;
    // 0x4E is 78, the first code without an entry. The answer is an empty label and the selection
    // is cleared, so no earlier label stays behind.
    QTest::newRow("0x4E, past the last entry") << QList<int>{0x4E} << QStringList{""} << -1;
    QTest::newRow("0xFF") << QList<int>{0xFF} << QStringList{""} << -1;
    QTest::newRow("0x4A then past the end")
        << QList<int>{0x4A, 0x4E} << QStringList{"4A - Glass (4 hits)", ""} << -1;
    // A code without an entry must not spoil the next lookup: the selection goes to -1 and then
    // back to a real entry.
    QTest::newRow("past the end then 0x00")
        << QList<int>{0xFF, 0x00} << QStringList{"", "0 - Empty Tile"} << 0;
    QTest::newRow("past the end twice, then 0x01")
        << QList<int>{0x80, 0xFF, 0x01} << QStringList{"", "", "1 - Wall (Blue)"} << 1;
}

void TestCatalogue::lookupLabel()
{
    QFETCH(QList<int>, codes);
    QFETCH(QStringList, expected);
    QFETCH(int, finalIndex);
    // All codes of a row are looked up in turn on the same list, so each one starts from the
    // selection that the one before it left.
    for (int i = 0; i < codes.size(); ++i)
        QCOMPARE(PickerLists::lookupLabel(m_form->ComboBox2, codes.at(i)), expected.at(i));
    QCOMPARE(m_form->ComboBox2->currentIndex(), finalIndex);
    // The catalogue stays as it was; only the selection moves.
    QCOMPARE(entries(m_form->ComboBox2), lookupLabels());
}

void TestCatalogue::lookupLabelSameCodeTwice_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0x00") << 0x00 << QStringLiteral("0 - Empty Tile");
    QTest::newRow("0x25") << 0x25 << QStringLiteral("25 - Bumper");
    QTest::newRow("0x4D") << 0x4D << QStringLiteral("4D - Glass (1 hits)");
    QTest::newRow("0x4E") << 0x4E << QString();
}

void TestCatalogue::lookupLabelSameCodeTwice()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    QComboBox *const lookup = m_form->ComboBox2;
    QCOMPARE(PickerLists::lookupLabel(lookup, code), expected);

    // The spies are made after the first lookup, so they count what the second one emits. Asking
    // again for the same code must cause no signal, also for 0x4E, where the selection is already
    // cleared.
    QSignalSpy indexChanges(lookup, &QComboBox::currentIndexChanged);
    QSignalSpy textChanges(lookup, &QComboBox::editTextChanged);
    QCOMPARE(PickerLists::lookupLabel(lookup, code), expected);
    QCOMPARE(indexChanges.count(), 0);
    QCOMPARE(textChanges.count(), 0);
}

void TestCatalogue::typing_data()
{
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pressReturn");
    // The selection while the picker still has the focus, then what a click
    // on a tile places and what the picker shows once the click has taken
    // the focus away from it: the label of what was placed, whatever was
    // typed.
    QTest::addColumn<int>("selectedWhileTyping");
    QTest::addColumn<int>("placed");
    QTest::addColumn<QString>("shownAfter");

    const QString zzz = QStringLiteral("zzz");
    const QString wall = QStringLiteral("5 - Wall (B/G)");
    QTest::newRow("text naming no entry") << 5 << zzz << false << 5 << 5 << wall;
    QTest::newRow("text naming no entry, then Return") << 5 << zzz << true << 5 << 5 << wall;
    QTest::newRow("text naming no entry, from the first entry")
        << 0 << QStringLiteral("hello") << true << 0 << 0 << QStringLiteral("0 - Empty Tile");
    // On the way the text names "25 - Bumper", which the picker keeps.
    QTest::newRow("a label with one letter too many")
        << 3 << QStringLiteral("25 - Bumpers") << true << 0x25 << 0x25
        << QStringLiteral("25 - Bumper");
    QTest::newRow("text naming an entry") << 0 << QStringLiteral("25 - Bumper") << false << 0x25
                                          << 0x25 << QStringLiteral("25 - Bumper");
    QTest::newRow("text naming an entry, then Return")
        << 0 << QStringLiteral("3A - Ring") << true << 0x3A << 0x3A << QStringLiteral("3A - Ring");
    QTest::newRow("text naming the last entry") << 1 << QStringLiteral("4D - Unknown") << false
                                                << 77 << 77 << QStringLiteral("4D - Unknown");
    // Starting from 0x41 shows that the move to index 0 comes from the typed text and not from the
    // picker's initial selection.
    QTest::newRow("text naming the first entry")
        << 0x41 << QStringLiteral("0 - Empty Tile") << false << 0 << 0
        << QStringLiteral("0 - Empty Tile");
    // The picker completes the label; leaving it chooses what it shows.
    QTest::newRow("a prefix that the picker completes")
        << 5 << QStringLiteral("3A - R") << false << 5 << 0x3A << QStringLiteral("3A - Ring");
    // Return is what chooses the entry here, and the field then takes the catalogue's spelling,
    // "3A - Ring", in place of the typed one.
    QTest::newRow("a label in other letter case, then Return")
        << 5 << QStringLiteral("3a - ring") << true << 0x3A << 0x3A << QStringLiteral("3A - Ring");
    const QString redWhite = QStringLiteral("2C - Red/White Block");
    // An empty field names no entry, so 0x2C stays selected and its label comes back once the
    // click has been made.
    QTest::newRow("text cleared") << 0x2C << QString() << false << 0x2C << 0x2C << redWhite;
    QTest::newRow("text cleared, then Return")
        << 0x2C << QString() << true << 0x2C << 0x2C << redWhite;
}

void TestCatalogue::typing()
{
    QFETCH(int, startIndex);
    QFETCH(QString, typed);
    QFETCH(bool, pressReturn);
    QFETCH(int, selectedWhileTyping);
    QFETCH(int, placed);
    QFETCH(QString, shownAfter);

    showForm();
    QComboBox *const picker = m_form->ComboBox1;
    picker->setCurrentIndex(startIndex);
    QLineEdit *const edit = picker->lineEdit();
    edit->setFocus();
    // The focus may arrive with a later event, so the case waits for it. Keys sent sooner would
    // not be typed into a focused field, and the later loss of focus would have nothing to act on.
    QTRY_VERIFY(edit->hasFocus());

    // The field is emptied by keys and not by setText, so that the picker sees an edit by the
    // user. Emptying it must leave the selection alone, or the cases would not start typing from
    // startIndex.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(picker->currentIndex(), startIndex);
    QTest::keyClicks(edit, typed);
    if (pressReturn)
        QTest::keyClick(edit, Qt::Key_Return);
    // Checked before the click, while the focus is still in the field. For "3A - R" from entry 5
    // the selection is still 5 here, and becomes 0x3A with the click below.
    QCOMPARE(picker->currentIndex(), selectedWhileTyping);
    QCOMPARE(PickerLists::pickerIndex(picker), selectedWhileTyping);

    // The order matters: placedCode clicks a tile, which ends the typing, and the selection and
    // the field are compared after that with what was placed.
    QCOMPARE(placedCode(), placed);
    QCOMPARE(picker->currentIndex(), placed);
    QCOMPARE(edit->text(), shownAfter);
    // Typed text is never taken in as an entry of its own.
    QCOMPARE(entries(picker), pickerLabels());
}

// The two ways a typed text is put right: the focus goes to another widget, or a tile is placed
// while the picker keeps it.
enum class Leaving { FocusMoved, TileClickedInPlace };
Q_DECLARE_METATYPE(Leaving)

void TestCatalogue::fieldAfterLeaving_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Leaving>("leaving");

    // Neither "hello" nor an empty text names an entry, so the chosen entry must survive the
    // typing in all four rows. A text naming an entry would break the check of currentIndex made
    // before leaving.
    QTest::newRow("typed text, focus moved away")
        << 0x3A << QStringLiteral("hello") << Leaving::FocusMoved;
    QTest::newRow("field cleared, focus moved away") << 0x3A << QString() << Leaving::FocusMoved;
    // A tile placed from the keyboard, or by a click that leaves the focus
    // where it was, still puts the field right.
    QTest::newRow("typed text, tile placed with the focus kept")
        << 0x3A << QStringLiteral("hello") << Leaving::TileClickedInPlace;
    QTest::newRow("field cleared, tile placed with the focus kept")
        << 0x2C << QString() << Leaving::TileClickedInPlace;
}

// The field never shows one thing while a click places another, once the
// user has left it.
void TestCatalogue::fieldAfterLeaving()
{
    QFETCH(int, chosen);
    QFETCH(QString, typed);
    QFETCH(Leaving, leaving);

    showForm();
    QComboBox *const picker = m_form->ComboBox1;
    QLineEdit *const edit = picker->lineEdit();
    // Chosen in the drop-down, as the user does.
    picker->setCurrentIndex(chosen);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand.
    emit picker->activated(chosen);
    const QString label = pickerLabels().at(chosen);
    QCOMPARE(edit->text(), label);

    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), typed);
    // Field and selection now differ on purpose: the field holds the typed text and the selection
    // is still the chosen entry. What follows checks that leaving brings them together again.
    QCOMPARE(picker->currentIndex(), chosen);

    if (leaving == Leaving::FocusMoved) {
        // The focus leaves as with the Tab key and no tile is clicked yet, so the label must come
        // back through the loss of focus alone. The text is waited for, as it may be restored by a
        // later event.
        m_form->ClientArea->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!picker->hasFocus());
        QTRY_COMPARE(edit->text(), label);
        QCOMPARE(placedCode(), chosen);
    } else {
        // The same marker as in placedCode, which cannot be used here because its mouse click
        // would take the focus from the picker. Calling TileClick directly leaves the focus alone,
        // as the next check confirms.
        Layout[FreeTile] = 0xEE;
        m_form->TileClick(m_form->Tiles[FreeTile]);
        QVERIFY(picker->hasFocus());
        QCOMPARE(int(Layout[FreeTile]), chosen);
        QCOMPARE(edit->text(), label);
    }
    QCOMPARE(picker->currentIndex(), chosen);
    // From its beginning, where the code stands.
    QCOMPARE(edit->cursorPosition(), 0);
}

void TestCatalogue::keyboardChoice()
{
    showForm();
    QComboBox *const picker = m_form->ComboBox1;
    picker->setFocus();
    QTRY_VERIFY(picker->hasFocus());

    QTest::keyClick(picker, Qt::Key_Down);
    QCOMPARE(picker->currentIndex(), 1);
    QCOMPARE(picker->currentText(), QStringLiteral("1 - Wall (Blue)"));
    QCOMPARE(placedCode(), 1);

    // The selection stands at 1, so 0x25 - 1, that is 36, presses lead to 37, which is 0x25. The
    // keys are sent to the picker itself and reach it also after the click of placedCode.
    for (int i = 0; i < 0x25 - 1; ++i)
        QTest::keyClick(picker, Qt::Key_Down);
    QCOMPARE(picker->currentText(), QStringLiteral("25 - Bumper"));
    QCOMPARE(placedCode(), 0x25);

    QTest::keyClick(picker, Qt::Key_Up);
    QCOMPARE(picker->currentIndex(), 0x24);
    QCOMPARE(placedCode(), 0x24);
}

// The drop-down list is wide enough for the widest label with the margins
// its rows keep, beside its scroll bar; the field keeps its designed size.
void TestCatalogue::dropDownShowsWholeLabels()
{
    showForm();
    QComboBox *const picker = m_form->ComboBox1;
    QAbstractItemView *const list = picker->view();
    // The list gets its final width when the drop-down opens, so nothing is measured before it is
    // visible.
    picker->showPopup();
    QTRY_VERIFY(list->isVisible());

    // Measured with the font of the list, which draws the rows, and not with that of the field.
    const QFontMetrics metrics(list->font());
    int widest = 0;
    QString widestLabel;
    for (const QString &label : pickerLabels()) {
        if (metrics.horizontalAdvance(label) > widest) {
            widest = metrics.horizontalAdvance(label);
            widestLabel = label;
        }
    }
    // The scroll bar stands beside the rows, not over them.
    QVERIFY(list->verticalScrollBar()->isVisible());
    // A row's text keeps a margin on each side, as the style lays it out.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    // The viewport is the list without its scroll bar, so its width is what a row really has. A
    // label 100 pixels wide with a margin of 3 would need 106.
    QVERIFY2(list->viewport()->width() >= widest + 2 * margin,
             qPrintable(QStringLiteral("%1 px of list for \"%2\", %3 px wide with its margins")
                            .arg(list->viewport()->width())
                            .arg(widestLabel)
                            .arg(widest + 2 * margin)));
    // Widening the drop-down must not widen the picker, which still has the geometry that the
    // settings case expects.
    QCOMPARE(picker->geometry(), QRect(8, 16, 89, 21));
    picker->hidePopup();
}

// Makes a full QApplication, which a test with widgets needs, and then runs the private slots of
// the class.
QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
