// SPDX-License-Identifier: MIT
// Which keys change the layout, on the real window: every focus state a
// person reaches (the picker's field, its open list, the grid with its
// cursor, after a click on a tile, after a box, after the menu), every key
// that the grid knows, alone, with each modifier and auto-repeated, delivered
// as the window system delivers it, and again as Qt hands the keys on once a
// screen reader has seen them (copies without their time). Only the tile that a documented grid key
// aims at may change, and only the keys that move the cursor move it, to the
// tiles written out in a table. One window serves every case, brought back
// to the program's start between them: building one costs more than a case.

#include "app/Unit1.h"
#include "catalogue/LayoutGeometry.h"
#include "layout/Layout.h"
#include "tests/support/Bytes.h"
#include "tests/support/Files.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WindowTest.h"
#include "view/TileGeometry.h"
#include "view/TileSurface.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>
#include <optional>

using namespace Fixtures;
using namespace LayoutGeometry;
using namespace TileGeometry;

namespace {

// The cursor's tile at the start of each case: row 2, column 2, so that each
// move has somewhere to go.
constexpr int StartTile = 2 * Columns + 2;
// The tile that a click in the "after a click" state places on.
constexpr int ClickedTile = 5 * Columns + 7;
constexpr int Ring = 0x3A;
// The presses that auto-repeat makes of a held key, in a held case.
constexpr int HeldPresses = 3;

enum class State {
    Field,
    List,
    Grid,
    Clicked,
    BoxFromGrid,
    BoxFromField,
    MenuFromGrid,
    MenuFromField
};

const char *stateName(State state)
{
    switch (state) {
    case State::Field:
        return "picker field";
    case State::List:
        return "picker list";
    case State::Grid:
        return "grid";
    case State::Clicked:
        return "after a click";
    case State::BoxFromGrid:
        return "grid after a box";
    case State::BoxFromField:
        return "field after a box";
    case State::MenuFromGrid:
        return "grid after the menu";
    case State::MenuFromField:
        return "field after the menu";
    }
    return "";
}

// Where the keys go in each state: the grid itself, or somewhere that no
// key may reach the layout from.
bool gridHasFocus(State state)
{
    return state == State::Grid || state == State::BoxFromGrid || state == State::MenuFromGrid;
}

struct Key
{
    const char *name;
    int key;
};
const Key Keys[] = {
    {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right},       {"Up", Qt::Key_Up},
    {"Down", Qt::Key_Down},     {"Home", Qt::Key_Home},         {"End", Qt::Key_End},
    {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}, {"Space", Qt::Key_Space},
    {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter},
};

struct Modifiers
{
    const char *name;
    Qt::KeyboardModifiers modifiers;
};
const Modifiers ModifierSets[] = {
    {"", Qt::NoModifier},           {"Shift+", Qt::ShiftModifier},
    {"Ctrl+", Qt::ControlModifier}, {"Alt+", Qt::AltModifier},
    {"Super+", Qt::MetaModifier},   {"Ctrl+Alt+", Qt::ControlModifier | Qt::AltModifier},
};

// The text that the window system gives a key: a blank for Space, a carriage
// return for Return and Enter, none once Ctrl, Alt or Super is held.
QString keyText(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QString();
    if (key == Qt::Key_Space)
        return QStringLiteral(" ");
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QStringLiteral("\r");
    return QString();
}

// While a screen reader listens, Qt's AT-SPI bridge takes each key from the
// window system before any widget gets it, asks the reader, and then hands
// the widgets a copy: with the key, its text, modifiers and auto-repeat
// flag, but not spontaneous and with the time 0. This does the same, with
// the reader's answer always "not mine"; the window system's shortcuts (as
// Ctrl+S) have acted before, as with the bridge.
class ScreenReaderCopies : public QObject
{
public:
    ScreenReaderCopies() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (!event->spontaneous() ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        QCoreApplication::postEvent(
            target, new QKeyEvent(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                                  key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                  key->isAutoRepeat(), key->count()));
        return true;
    }
};

// A key as the window system delivers it to window: a press and a release,
// or while the key is held, the presses and releases that auto-repeat makes
// after the first press went elsewhere.
void deliverKey(QWindow *window, int key, Qt::KeyboardModifiers modifiers, bool repeated)
{
    // The keypad's Enter comes with the keypad's flag.
    if (key == Qt::Key_Enter)
        modifiers |= Qt::KeypadModifier;
    const QString text = keyText(key, modifiers);
    const int presses = repeated ? HeldPresses : 1;
    for (int i = 0; i < presses; ++i) {
        qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text, repeated);
        if (repeated && i + 1 < presses)
            qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text, true);
    }
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text, false);
    QCoreApplication::processEvents();
}

// The release alone of a key whose press went to another window.
void releaseKey(QWindow *window, int key)
{
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, keyText(key, {}), false);
    QCoreApplication::processEvents();
}

// Where each documented move takes the cursor from StartTile (row 2, column
// 2), written out by hand: after one press, and after the HeldPresses
// presses of the key held down. Every other key and combination leaves the
// cursor where it is. Page Down goes by the rows in view, which the case
// checks apart.
struct Aim
{
    int key;
    Qt::KeyboardModifiers modifiers;
    int once;
    int held;
};
const Aim Aims[] = {
    {Qt::Key_Left, Qt::NoModifier, 129, 128},
    {Qt::Key_Right, Qt::NoModifier, 131, 133},
    {Qt::Key_Up, Qt::NoModifier, 66, 2},
    {Qt::Key_Down, Qt::NoModifier, 194, 322},
    {Qt::Key_Home, Qt::NoModifier, 128, 128},
    {Qt::Key_End, Qt::NoModifier, 191, 191},
    {Qt::Key_PageUp, Qt::NoModifier, 2, 2},
    {Qt::Key_Home, Qt::ControlModifier, 0, 0},
    {Qt::Key_End, Qt::ControlModifier, 4095, 4095},
};

// The cursor's tile after the key, on the grid with the focus.
int aimedTile(int key, Qt::KeyboardModifiers modifiers, bool repeated)
{
    for (const Aim &aim : Aims) {
        if (aim.key == key && aim.modifiers == modifiers)
            return repeated ? aim.held : aim.once;
    }
    return StartTile;
}

// A code on every tile that no placement gives it.
QByteArray startLayout()
{
    QByteArray bytes(LayoutSize, '\0');
    for (int i = 0; i < LayoutSize; ++i)
        bytes[i] = char(0x40 + i % 0x40);
    return bytes;
}

bool placingKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

Q_DECLARE_METATYPE(State)

class TestGridKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { WindowTest::initWindowTests(); }
    void init() { WindowTest::beginCase(m_guard); }
    void cleanup() { WindowTest::endCase(m_guard); }
    void cleanupTestCase() { m_window.reset(); }

    void onlyTheAimedTileChanges_data();
    void onlyTheAimedTileChanges();

private:
    // The window at the program's start on the layout, made for the first
    // case and brought back there for each one after it.
    bool openWindow();
    bool backToStart();
    // Brings the window into state from its start, with the ring picked and
    // the cursor on StartTile.
    bool reach(State state);
    bool saveAndCloseBox();
    bool openAndCloseMenu();

    std::optional<ModalDriver::ModalGuard> m_guard;
    std::unique_ptr<WindowTest::LayoutWindow> m_window;
    TForm1 *m_form = nullptr;
    QString m_failure;
};

bool TestGridKeys::openWindow()
{
    if (m_window)
        return backToStart();
    m_window = std::make_unique<WindowTest::LayoutWindow>();
    if (!m_window->openOn(QStringLiteral("keys.bin"), startLayout(), true)) {
        m_failure = m_window->failure();
        m_window.reset();
        return false;
    }
    m_form = m_window->form.get();
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form)) {
        m_failure = QStringLiteral("the window did not become active");
        return false;
    }
    return true;
}

bool TestGridKeys::backToStart()
{
    // What a case opened goes: a completion list, a menu.
    for (int tries = 0; tries < 16 && QApplication::activePopupWidget(); ++tries)
        QApplication::activePopupWidget()->close();
    // The store as the program read it, each cell showing its code.
    const QByteArray bytes = startLayout();
    for (int i = 0; i < LayoutSize; ++i) {
        Layout[i] = std::uint8_t(bytes[i]);
        m_form->Tiles[i]->setPicture(m_form->TilePictures[Layout[i]]);
    }
    m_form->ComboBox1->setCurrentIndex(0);
    m_form->ClientArea->horizontalScrollBar()->setValue(0);
    m_form->ClientArea->verticalScrollBar()->setValue(0);
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form)) {
        m_failure = QStringLiteral("the window is not active at the case's start");
        return false;
    }
    // Where the focus starts.
    m_form->ComboBox1->setFocus(Qt::ActiveWindowFocusReason);
    // The window system's clock moves on, so that no key of this case
    // shares a time with the last one of the case before.
    QTest::qSleep(1);
    return true;
}

bool TestGridKeys::saveAndCloseBox()
{
    // The box is closed by Return, as a person does it: its press closes the
    // box, and the key goes up in the window, which has the keyboard again.
    bool closed = false;
    ModalDriver::whenModal([&closed](QWidget *modal) {
        closed = qobject_cast<QMessageBox *>(modal) != nullptr;
        qt_handleKeyEvent(modal->windowHandle(), QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                          keyText(Qt::Key_Return, {}), false);
    });
    deliverKey(m_form->windowHandle(), Qt::Key_S, Qt::ControlModifier, false);
    if (!QTest::qWaitFor([&] { return closed && !QApplication::activeModalWidget(); }, 5000)) {
        m_failure = QStringLiteral("no box opened on Ctrl+S, or it did not close on Return");
        return false;
    }
    // The offscreen platform gives the window back no activation of its
    // own, as a desktop does when a box closes.
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form)) {
        m_failure = QStringLiteral("the window is not active after the box: %1 is")
                        .arg(QApplication::activeWindow()
                                 ? QApplication::activeWindow()->metaObject()->className()
                                 : "none");
        return false;
    }
    releaseKey(m_form->windowHandle(), Qt::Key_Return);
    // A person's next key comes later than the window system's next
    // millisecond: X11 repeats a held key as a release and a press at one
    // time.
    QTest::qSleep(2);
    return true;
}

bool TestGridKeys::openAndCloseMenu()
{
    // Opened and closed again by a click on its title, as one looks into it.
    QMenuBar *bar = m_form->MainMenu1;
    const QPoint file = bar->actionGeometry(m_form->File1->menuAction()).center();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, file);
    if (!QTest::qWaitFor([this] { return m_form->File1->isVisible(); }, 5000)) {
        m_failure = QStringLiteral("the File menu did not open");
        return false;
    }
    QTest::mouseClick(m_form->File1, Qt::LeftButton, Qt::NoModifier,
                      m_form->File1->mapFromGlobal(bar->mapToGlobal(file)));
    if (!QTest::qWaitFor([this] { return !m_form->File1->isVisible(); }, 5000)) {
        m_failure = QStringLiteral("the File menu did not close on a click on its title");
        return false;
    }
    // The offscreen platform activates the menu as a window of its own; a
    // desktop leaves the window active.
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form)) {
        m_failure = QStringLiteral("the window is not active after the menu");
        return false;
    }
    return true;
}

bool TestGridKeys::reach(State state)
{
    QComboBox *picker = m_form->ComboBox1;
    TileSurface *surface = m_form->Surface;
    picker->setCurrentIndex(Ring);
    surface->setTileCursor(StartTile);
    if (!QTest::qWaitFor([picker] { return picker->hasFocus(); }, 5000)) {
        m_failure = QStringLiteral("the picker does not have the focus at the start");
        return false;
    }
    const bool grid = gridHasFocus(state);
    if (grid) {
        deliverKey(m_form->windowHandle(), Qt::Key_Tab, Qt::NoModifier, false);
        if (!QTest::qWaitFor([surface] { return surface->hasFocus(); }, 5000)) {
            m_failure = QStringLiteral("Tab did not take the focus to the grid");
            return false;
        }
    }
    switch (state) {
    case State::Field:
    case State::Grid:
        break;
    case State::List:
        picker->showPopup();
        if (!QTest::qWaitFor([picker] { return picker->view()->isVisible(); }, 5000)) {
            m_failure = QStringLiteral("the picker's list did not open");
            return false;
        }
        break;
    case State::Clicked:
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, tileRect(ClickedTile).center());
        break;
    case State::BoxFromGrid:
    case State::BoxFromField:
        if (!saveAndCloseBox())
            return false;
        break;
    case State::MenuFromGrid:
    case State::MenuFromField:
        if (!openAndCloseMenu())
            return false;
        break;
    }
    if (grid && !surface->hasFocus()) {
        m_failure = QStringLiteral("the grid lost the focus on the way to the state");
        return false;
    }
    // The picker's field has the focus in its states, and the picker's list
    // is open in its own; a click leaves neither the picker nor the grid
    // with it.
    const bool field =
        state == State::Field || state == State::BoxFromField || state == State::MenuFromField;
    const bool list = state == State::List;
    if (!grid && (surface->hasFocus() || picker->hasFocus() != field ||
                  picker->view()->hasFocus() != list)) {
        m_failure = QStringLiteral("the focus is on %1")
                        .arg(QApplication::focusWidget()
                                 ? QApplication::focusWidget()->metaObject()->className()
                                 : "nothing");
        return false;
    }
    if (surface->tileCursor() != StartTile) {
        m_failure = QStringLiteral("the cursor moved on the way to the state");
        return false;
    }
    return true;
}

void TestGridKeys::onlyTheAimedTileChanges_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("repeated");
    QTest::addColumn<bool>("throughReader");
    for (const bool throughReader : {false, true}) {
        for (const State state :
             {State::Field, State::List, State::Grid, State::Clicked, State::BoxFromGrid,
              State::BoxFromField, State::MenuFromGrid, State::MenuFromField}) {
            for (const Key &key : Keys) {
                for (const Modifiers &set : ModifierSets) {
                    for (const bool repeated : {false, true}) {
                        QTest::addRow("%s: %s%s%s%s", stateName(state), set.name, key.name,
                                      repeated ? " held" : "",
                                      throughReader ? ", through a screen reader" : "")
                            << state << key.key << set.modifiers << repeated << throughReader;
                    }
                }
            }
        }
    }
}

void TestGridKeys::onlyTheAimedTileChanges()
{
    QFETCH(State, state);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, repeated);
    QFETCH(bool, throughReader);
    // Every key of the case, those that reach the state too.
    std::optional<ScreenReaderCopies> reader;
    if (throughReader)
        reader.emplace();
    QVERIFY2(openWindow(), qPrintable(m_failure));
    QVERIFY2(reach(state), qPrintable(m_failure));
    const QByteArray before = store();

    deliverKey(m_form->windowHandle(), key, modifiers, repeated);
    // Whatever the key opened or started is over before the layout is read.
    QTest::qWait(0);

    QByteArray expected = before;
    int cursor = StartTile;
    if (gridHasFocus(state)) {
        if (placingKey(key) && modifiers == Qt::NoModifier && !repeated)
            expected[StartTile] = char(Ring);
        cursor = aimedTile(key, modifiers, repeated);
    }
    QCOMPARE(difference(store(), expected), QByteArray());
    if (gridHasFocus(state) && key == Qt::Key_PageDown && modifiers == Qt::NoModifier) {
        // Down by the rows in view, in the same column.
        const int now = m_form->Surface->tileCursor();
        QVERIFY2(now % Columns == StartTile % Columns && now / Columns > 2 + 1,
                 qPrintable(QStringLiteral("Page Down went to tile %1").arg(now)));
    } else {
        QCOMPARE(m_form->Surface->tileCursor(), cursor);
    }
}

QTEST_MAIN(TestGridKeys)
#include "tst_gridkeys.moc"
