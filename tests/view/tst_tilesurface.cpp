// SPDX-License-Identifier: MIT
// The tile surface beyond the mouse: device pixels under a scale, the
// keyboard cursor with its focus frame, and what screen readers get of the
// tiles, on the real window.

#include "app/Unit1.h"
#include "catalogue/LayoutGeometry.h"
#include "layout/Layout.h"
#include "tests/support/Bytes.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WindowTest.h"
#include "tilepictures/Picture.h"
#include "view/PickerLists.h"
#include "view/TileCell.h"
#include "view/TileGeometry.h"
#include "view/TileSurface.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTransform>
#include <QtMath>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

#include <memory>
#include <optional>

using namespace Fixtures;
using namespace LayoutGeometry;
using namespace TileGeometry;

namespace {

// Every code on some tile; tile 100 holds the bumper and tile 201 glass.
QByteArray fixtureLayout()
{
    QByteArray bytes(LayoutSize, '\0');
    for (int i = 0; i < LayoutSize; ++i)
        bytes[i] = char(i % 256);
    bytes[100] = char(0x25);
    bytes[201] = char(0x4A);
    bytes[202] = char(0x4B);
    return bytes;
}

const QRegularExpression CaptionPattern(QString::fromUtf8(
    "^Varnik's Q9 Special Stage Editor - Currently on tile number (\\d+), which is object nº "
    "(\\d+)\\((.*)\\)$"));

// A press and a release of the left button as the window system hands them
// to window at its point pos, at time; Qt pairs presses into double-clicks
// by their times and places, wherever they land.
void clickWindow(QWindow *window, const QPoint &pos, int time)
{
    const QPointF global = window->mapToGlobal(QPointF(pos));
    qt_handleMouseEvent(window, QPointF(pos), global, Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, time);
    qt_handleMouseEvent(window, QPointF(pos), global, Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, time + 30);
}

// A placing key's press or release sent to target, with the window
// system's time; an event at time 0 is a copy, as Qt hands on a key that a
// screen reader has seen, and not spontaneous.
void sendKey(QWidget *target, QEvent::Type type, int key, bool autoRepeat, quint64 time)
{
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    event.setTimestamp(time);
    if (time != 0)
        QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(target, &event);
}

// The tile that the caption names, or -1.
int captionTile(const QString &caption)
{
    const QRegularExpressionMatch match = CaptionPattern.match(caption);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class TestTileSurface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void devicePixels_data();
    void devicePixels();
    void pointerBetweenPixels_data();
    void pointerBetweenPixels();

    void focusOrder();
    void mouseLeavesCursorAlone();
    void cursorKeys_data();
    void cursorKeys();
    void placeByKey_data();
    void placeByKey();
    void heldKeyPlacesOnce_data();
    void heldKeyPlacesOnce();
    void pressesInARowPlace_data();
    void pressesInARowPlace();
    void viewFollowsCursor();
    void focusFrame();
    void wheelOverPicker_data();
    void wheelOverPicker();
    void scrollBarClickKeepsFocus_data();
    void scrollBarClickKeepsFocus();
    void oneRuleForEveryPlacement_data();
    void oneRuleForEveryPlacement();
    void secondClickAfterClosing_data();
    void secondClickAfterClosing();
    void captionFollowsView_data();
    void captionFollowsView();

    void accessibleTable();
    void placementRenewsFocusedCell();
    void cellsOffscreenFollowView();
    void accessiblePlacesOnScreen();
    void cellNamesSayWhatCaptionSays();
    void pressAction();
    void lookupListUnreachable();

private:
    bool openWindow();
    // The window open, the ring picked, the grid with the keyboard and its
    // cursor on tile.
    bool gridWithCursorOn(int tile);
    void moveOnSurface(const QPoint &pos);

    std::optional<ModalDriver::ModalGuard> m_guard;
    std::unique_ptr<WindowTest::LayoutWindow> m_window;
    TForm1 *m_form = nullptr;
};

void TestTileSurface::initTestCase()
{
    WindowTest::initWindowTests();
}

void TestTileSurface::init()
{
    WindowTest::beginCase(m_guard);
}

void TestTileSurface::cleanup()
{
    m_form = nullptr;
    m_window.reset();
    WindowTest::endCase(m_guard);
}

bool TestTileSurface::openWindow()
{
    m_window = std::make_unique<WindowTest::LayoutWindow>();
    if (!m_window->openOn(QStringLiteral("surface.bin"), fixtureLayout(), true)) {
        qWarning("%s", qPrintable(m_window->failure()));
        return false;
    }
    m_form = m_window->form.get();
    m_form->activateWindow();
    return QTest::qWaitForWindowActive(m_form);
}

bool TestTileSurface::gridWithCursorOn(int tile)
{
    if (!openWindow())
        return false;
    TileSurface *surface = m_form->Surface;
    m_form->ComboBox1->setCurrentIndex(0x3A);
    surface->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([surface] { return surface->hasFocus(); }))
        return false;
    surface->setTileCursor(tile);
    return true;
}

void TestTileSurface::moveOnSurface(const QPoint &pos)
{
    QMouseEvent event(QEvent::MouseMove, pos, m_form->Surface->mapToGlobal(pos), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_form->Surface, &event);
}

void TestTileSurface::devicePixels_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("offset");
    QTest::newRow("scale 1") << 1.0 << 18.0;
    QTest::newRow("scale 1.25") << 1.25 << 22.5;
    QTest::newRow("scale 1.25, scrolled by 1") << 1.25 << 1.25;
    QTest::newRow("scale 1.5") << 1.5 << 27.0;
    QTest::newRow("scale 1.5, scrolled by an odd number") << 1.5 << -34.5;
    QTest::newRow("scale 2") << 2.0 << 36.0;
    QTest::newRow("scale 2, scrolled") << 2.0 << -46.0;
    QTest::newRow("scale 3") << 3.0 << 54.0;
    QTest::newRow("scale 1.1, tiles of 26 and 27 pixels") << 1.1 << 19.8;
    QTest::newRow("scale 1.75") << 1.75 << -12.25;
}

// Each tile owns the device pixels whose pointer position names it, one tile
// after the other with no pixel between them or shared.
void TestTileSurface::devicePixels()
{
    QFETCH(qreal, scale);
    QFETCH(qreal, offset);
    const QTransform toDevice =
        QTransform::fromScale(scale, scale) * QTransform::fromTranslate(offset, offset);
    int expectedStart = deviceRect(tileRect(0), toDevice).left();
    for (int column = 0; column < 20; ++column) {
        const QRect rect = deviceRect(tileRect(column), toDevice);
        QCOMPARE(rect.left(), expectedStart);
        QCOMPARE(rect.top(), deviceRect(tileRect(0), toDevice).top());
        const qreal exactWidth = TileSide * scale;
        QVERIFY2(qAbs(rect.width() - exactWidth) < 1, qPrintable(QString::number(rect.width())));
        if (qFuzzyCompare(exactWidth, qRound(exactWidth)))
            QCOMPARE(rect.width(), qRound(exactWidth));
        for (int x = rect.left() - 1; x <= rect.right() + 1; ++x) {
            // The pointer's position at a device pixel, as the window has it.
            const int logical = pixelAt(QPointF((x - offset) / scale, 0)).x();
            const bool inside = x >= rect.left() && x <= rect.right();
            const int named = logical < 0 ? -1 : logical / TileSide;
            QVERIFY2(
                (named == column) == inside,
                qPrintable(
                    QStringLiteral("device pixel %1 names logical pixel %2").arg(x).arg(logical)));
        }
        expectedStart = rect.right() + 1;
    }
    // Rows the same way.
    const QRect row1 = deviceRect(tileRect(Columns), toDevice);
    QCOMPARE(row1.top(), deviceRect(tileRect(0), toDevice).bottom() + 1);
}

void TestTileSurface::pointerBetweenPixels_data()
{
    // Where Qt rounds the widget's position to whole logical pixels, the
    // window's position of the event keeps the fraction: under a scale of 2
    // the last device column of tile 201 lies at 239.5.
    QTest::addColumn<qreal>("x");
    QTest::addColumn<int>("tile");
    QTest::newRow("last device column of tile 201") << 239.5 << 201;
    QTest::newRow("its last at scale 4") << 239.75 << 201;
    QTest::newRow("first of tile 202") << 240.0 << 202;
    QTest::newRow("second of tile 202") << 240.5 << 202;
    QTest::newRow("first of tile 201") << 216.0 << 201;
    QTest::newRow("last of tile 200") << 215.5 << 200;
}

void TestTileSurface::pointerBetweenPixels()
{
    QFETCH(qreal, x);
    QFETCH(int, tile);
    QVERIFY(openWindow());
    TileSurface *surface = m_form->Surface;
    m_form->ComboBox1->setCurrentIndex(0x3A);
    const QByteArray before = store();
    const QPointF exact(x, 3 * TileSide + 12.5);
    const QPointF rounded = exact.toPoint();
    const QPointF scene = exact + QPointF(surface->mapTo(m_form, QPoint(0, 0)));
    for (const QEvent::Type type :
         {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, rounded, scene, surface->mapToGlobal(rounded),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(surface, &event);
        if (type == QEvent::MouseMove)
            QCOMPARE(captionTile(m_form->windowTitle()), tile);
    }
    QByteArray expected = before;
    expected[tile] = char(0x3A);
    QCOMPARE(difference(store(), expected), QByteArray());
}

void TestTileSurface::focusOrder()
{
    QVERIFY(openWindow());
    // The focus starts in the picker, and Tab takes it to the grid and back.
    QTRY_VERIFY(m_form->ComboBox1->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(m_form->Surface->hasFocus());
    QTest::keyClick(m_form->Surface, Qt::Key_Tab);
    QTRY_VERIFY(m_form->ComboBox1->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTRY_VERIFY(m_form->Surface->hasFocus());
}

// A click takes the focus out of the picker, as it always did, without giving
// it to the grid or moving its cursor; the caption stays as a click leaves it.
void TestTileSurface::mouseLeavesCursorAlone()
{
    QVERIFY(openWindow());
    QTRY_VERIFY(m_form->ComboBox1->hasFocus());
    const QString caption = m_form->windowTitle();
    QTest::mouseClick(m_form->Surface, Qt::LeftButton, Qt::NoModifier,
                      tileRect(5 * Columns + 7).center());
    QCOMPARE(Layout[5 * Columns + 7], 0);
    QVERIFY(!m_form->ComboBox1->hasFocus());
    QVERIFY(!m_form->Surface->hasFocus());
    QCOMPARE(m_form->Surface->tileCursor(), 0);
    QCOMPARE(m_form->windowTitle(), caption);
}

void TestTileSurface::cursorKeys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("keys"); // a key, or Ctrl with Key_Home or Key_End as negatives
    QTest::addColumn<int>("expected");
    const int home = Qt::Key_Home, end = Qt::Key_End;
    QTest::newRow("Right") << 0 << QList<int>{Qt::Key_Right} << 1;
    QTest::newRow("Left at the left edge") << 64 << QList<int>{Qt::Key_Left} << 64;
    QTest::newRow("Right at the right edge") << 127 << QList<int>{Qt::Key_Right} << 127;
    QTest::newRow("Up at the top") << 5 << QList<int>{Qt::Key_Up} << 5;
    QTest::newRow("Down at the bottom") << 4090 << QList<int>{Qt::Key_Down} << 4090;
    QTest::newRow("Down, Down, Left")
        << 10 << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Left} << 137;
    QTest::newRow("Home: the row's start") << 130 << QList<int>{home} << 128;
    QTest::newRow("End: the row's end") << 130 << QList<int>{end} << 191;
    QTest::newRow("Ctrl+End: the last tile") << 130 << QList<int>{-end} << 4095;
    QTest::newRow("Ctrl+Home: the first tile") << 4000 << QList<int>{-home} << 0;
    QTest::newRow("Page Down at the bottom rows")
        << 4000 << QList<int>{Qt::Key_PageDown} << 4032 + 4000 % 64;
    QTest::newRow("Page Up at the top rows") << 70 << QList<int>{Qt::Key_PageUp} << 6;
}

void TestTileSurface::cursorKeys()
{
    QFETCH(int, start);
    QFETCH(QList<int>, keys);
    QFETCH(int, expected);
    QVERIFY(openWindow());
    TileSurface *surface = m_form->Surface;
    surface->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(surface->hasFocus());
    surface->setTileCursor(start);
    for (const int key : keys) {
        if (key < 0)
            QTest::keyClick(surface, Qt::Key(-key), Qt::ControlModifier);
        else
            QTest::keyClick(surface, Qt::Key(key));
    }
    QCOMPARE(surface->tileCursor(), expected);
    // The move names the cursor's tile as a hover does.
    QString hovered;
    {
        const QString moved = m_form->windowTitle();
        moveOnSurface(tileRect(expected).center());
        hovered = m_form->windowTitle();
        QCOMPARE(moved, hovered);
    }
    QCOMPARE(captionTile(hovered), expected);
}

void TestTileSurface::placeByKey_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

// The key places the picker's object on the cursor's tile as a click does:
// one byte, one picture, and the caption left alone.
void TestTileSurface::placeByKey()
{
    QFETCH(int, key);
    QVERIFY(openWindow());
    TileSurface *surface = m_form->Surface;
    m_form->ComboBox1->setCurrentIndex(0x3A);
    surface->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(surface->hasFocus());
    surface->setTileCursor(300);
    const QString caption = m_form->windowTitle();
    const QByteArray before = store();
    QTest::keyClick(surface, Qt::Key(key));
    QByteArray expected = before;
    expected[300] = char(0x3A);
    QCOMPARE(difference(store(), expected), QByteArray());
    QCOMPARE(m_form->Tiles[300]->picture().cacheKey(),
             m_form->TilePictures[0x3A]->image().cacheKey());
    QCOMPARE(m_form->windowTitle(), caption);
}

// A key held down after its first press went elsewhere (a box that it
// closed) repeats as presses that place nothing: those Qt marks as repeats,
// and those that X11 sends as a release and a press at one time, which Qt
// marks only when it finds the press already queued. A press of its own, at
// a time of its own, places. With the window system's times, and with the
// time 0 on every event, as Qt hands on the keys that a screen reader has
// seen (X11's times are never 0, so the unmarked pair has no such row).
void TestTileSurface::heldKeyPlacesOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("markedAsRepeat");
    QTest::addColumn<bool>("ownPress");
    QTest::addColumn<bool>("untimed");
    for (const auto &[name, key] : {std::pair<const char *, int>{"Space", Qt::Key_Space},
                                    {"Return", Qt::Key_Return},
                                    {"Enter", Qt::Key_Enter}}) {
        for (const bool untimed : {false, true}) {
            const char *clock = untimed ? ", every time 0" : "";
            QTest::addRow("%s, repeats marked%s", name, clock) << key << true << false << untimed;
            if (!untimed)
                QTest::addRow("%s, repeats as X11 pairs them", name)
                    << key << false << false << false;
            QTest::addRow("%s, pressed again%s", name, clock) << key << false << true << untimed;
        }
    }
}

void TestTileSurface::heldKeyPlacesOnce()
{
    QFETCH(int, key);
    QFETCH(bool, markedAsRepeat);
    QFETCH(bool, ownPress);
    QFETCH(bool, untimed);
    QVERIFY(gridWithCursorOn(300));
    TileSurface *surface = m_form->Surface;
    const QByteArray before = store();
    // The release that follows the press which closed the box, then the
    // repeats, 40 ms apart, then the real release.
    quint64 time = 1000;
    for (int i = 0; i < 4; ++i) {
        time += 40;
        sendKey(surface, QEvent::KeyRelease, key, markedAsRepeat, untimed ? 0 : time);
        if (ownPress)
            time += 90;
        sendKey(surface, QEvent::KeyPress, key, markedAsRepeat, untimed ? 0 : time);
    }
    sendKey(surface, QEvent::KeyRelease, key, false, untimed ? 0 : time + 60);
    QByteArray expected = before;
    if (ownPress)
        expected[300] = char(0x3A);
    QCOMPARE(difference(store(), expected), QByteArray());
}

// Each press of a placing key places, one right after the other: also when
// every key comes with the time 0, as from Qt once a screen reader has seen
// it, and after the grid had the keyboard again.
void TestTileSurface::pressesInARowPlace_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("untimed");
    for (const auto &[name, key] : {std::pair<const char *, int>{"Space", Qt::Key_Space},
                                    {"Return", Qt::Key_Return},
                                    {"Enter", Qt::Key_Enter}}) {
        QTest::addRow("%s", name) << key << false;
        QTest::addRow("%s, every time 0", name) << key << true;
    }
}

void TestTileSurface::pressesInARowPlace()
{
    QFETCH(int, key);
    QFETCH(bool, untimed);
    QVERIFY(gridWithCursorOn(300));
    TileSurface *surface = m_form->Surface;
    const QByteArray before = store();
    quint64 time = 5000;
    auto press = [&] {
        sendKey(surface, QEvent::KeyPress, key, false, untimed ? 0 : time += 100);
        sendKey(surface, QEvent::KeyRelease, key, false, untimed ? 0 : time += 80);
    };
    press();
    QTest::keyClick(surface, Qt::Key_Right);
    press();
    // To the picker's field and back.
    m_form->ComboBox1->setFocus(Qt::BacktabFocusReason);
    QTRY_VERIFY(!surface->hasFocus());
    surface->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(surface->hasFocus());
    surface->setTileCursor(302);
    press();
    QByteArray expected = before;
    for (const int tile : {300, 301, 302})
        expected[tile] = char(0x3A);
    QCOMPARE(difference(store(), expected), QByteArray());
}

void TestTileSurface::viewFollowsCursor()
{
    QVERIFY(openWindow());
    TileSurface *surface = m_form->Surface;
    surface->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(surface->hasFocus());
    auto inView = [surface](int tile) {
        return surface->visibleRegion().boundingRect().contains(tileRect(tile));
    };
    QVERIFY(!inView(4095));
    QTest::keyClick(surface, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(inView(4095));
    QTest::keyClick(surface, Qt::Key_Home);
    QVERIFY(inView(4032));
    QTest::keyClick(surface, Qt::Key_PageUp);
    QVERIFY(inView(surface->tileCursor()));
    QTest::keyClick(surface, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(inView(0));
    QVERIFY(!inView(4032));
}

// The frame lies inside the cursor's tile while the grid has the focus, and
// goes with the focus.
void TestTileSurface::focusFrame()
{
    QVERIFY(openWindow());
    TileSurface *surface = m_form->Surface;
    const QColor highlight = surface->palette().color(QPalette::Highlight);
    const int tile = 3 * Columns + 10;
    const QPoint edge = tileRect(tile).topLeft() + QPoint(0, 12);
    const QPoint inside = tileRect(tile).topLeft() + QPoint(2, 12);
    surface->setTileCursor(tile);
    const QImage unfocused = surface->grab().toImage();
    QVERIFY(unfocused.pixelColor(edge) != highlight);
    surface->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(surface->hasFocus());
    const QImage focused = surface->grab().toImage();
    QCOMPARE(focused.pixelColor(edge), highlight);
    QCOMPARE(focused.pixelColor(inside), surface->palette().color(QPalette::HighlightedText));
    // Nothing of it beyond the tile.
    QCOMPARE(focused.pixelColor(edge - QPoint(1, 0)), unfocused.pixelColor(edge - QPoint(1, 0)));
    m_form->ComboBox1->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!surface->hasFocus());
    // The tile as it was (the picker, which lies on the surface too, shows
    // its own focus).
    const QRect around = tileRect(tile).adjusted(-1, -1, 1, 1);
    QCOMPARE(surface->grab().toImage().copy(around), unfocused.copy(around));
}

// The wheel over the picker scrolls the view as over the tiles: the entry,
// the field and the focus stay, and the next Space on the grid places what
// it placed before.
void TestTileSurface::wheelOverPicker_data()
{
    QTest::addColumn<bool>("gridFocused");
    QTest::newRow("grid has the focus") << true;
    QTest::newRow("picker has the focus") << false;
}

void TestTileSurface::wheelOverPicker()
{
    QFETCH(bool, gridFocused);
    QVERIFY(openWindow());
    QComboBox *picker = m_form->ComboBox1;
    TileSurface *surface = m_form->Surface;
    picker->setCurrentIndex(0x3A);
    if (gridFocused) {
        QTest::keyClick(m_form->windowHandle(), Qt::Key_Tab);
        QTRY_VERIFY(surface->hasFocus());
    } else {
        QTRY_VERIFY(picker->hasFocus());
    }
    QWidget *const focused = QApplication::focusWidget();
    QScrollBar *bar = m_form->ClientArea->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    const QByteArray before = store();

    // Where the window system delivers it: to the widget under the pointer,
    // the picker's field.
    const QPoint inField = picker->rect().center() - QPoint(20, 0);
    QWidget *under = m_form->childAt(picker->mapTo(m_form, inField));
    QVERIFY(under);
    QCOMPARE(under, picker->lineEdit());
    QWheelEvent wheel(under->mapFrom(picker, inField), picker->mapToGlobal(inField), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(under, &wheel);

    QVERIFY2(bar->value() > 0, "the view did not scroll");
    QCOMPARE(picker->currentIndex(), 0x3A);
    QCOMPARE(picker->currentText(), QStringLiteral("3A - Ring"));
    QCOMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(difference(store(), before), QByteArray());
    if (gridFocused) {
        QTest::keyClick(m_form->windowHandle(), Qt::Key_Space);
        QByteArray expected = before;
        expected[0] = char(0x3A);
        QCOMPARE(difference(store(), expected), QByteArray());
        QCOMPARE(picker->currentText(), QStringLiteral("3A - Ring"));
    }
}

// A click on a scroll bar scrolls and leaves the keyboard where it was: the
// grid keeps its frame and its keys.
void TestTileSurface::scrollBarClickKeepsFocus_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("gridFocused");
    QTest::newRow("vertical bar, grid") << true << true;
    QTest::newRow("horizontal bar, grid") << false << true;
    QTest::newRow("vertical bar, picker") << true << false;
    QTest::newRow("horizontal bar, picker") << false << false;
}

void TestTileSurface::scrollBarClickKeepsFocus()
{
    QFETCH(bool, vertical);
    QFETCH(bool, gridFocused);
    QVERIFY(openWindow());
    TileSurface *surface = m_form->Surface;
    m_form->ComboBox1->setCurrentIndex(0x3A);
    if (gridFocused) {
        QTest::keyClick(m_form->windowHandle(), Qt::Key_Tab);
        QTRY_VERIFY(surface->hasFocus());
        // A tile in view after the scroll too.
        surface->setTileCursor(12 * Columns + 12);
    }
    QWidget *const focused = QApplication::focusWidget();
    QVERIFY(focused);
    QScrollBar *bar = vertical ? m_form->ClientArea->verticalScrollBar()
                               : m_form->ClientArea->horizontalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    // Near the bar's far end: a page on.
    const QPoint farEnd = vertical ? QPoint(bar->width() / 2, bar->height() - 30)
                                   : QPoint(bar->width() - 30, bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, farEnd);
    QTRY_VERIFY(bar->value() > 0);
    QCOMPARE(QApplication::focusWidget(), focused);
    if (!gridFocused)
        return;
    // The frame still shows, and Space still places on the cursor's tile.
    const int tile = surface->tileCursor();
    const QImage shown = surface->grab(tileRect(tile)).toImage();
    QCOMPARE(shown.pixelColor(0, 12), surface->palette().color(QPalette::Highlight));
    const QByteArray before = store();
    QTest::keyClick(m_form->windowHandle(), Qt::Key_Space);
    QByteArray expected = before;
    expected[tile] = char(0x3A);
    QCOMPARE(difference(store(), expected), QByteArray());
}

enum class Entered { Typed, Pasted };
enum class Placing { Click, Space, Return, Press };
Q_DECLARE_METATYPE(Entered)
Q_DECLARE_METATYPE(Placing)

// Whatever way a tile is placed, the field's text names the same entry, and
// the field then shows that entry's label.
void TestTileSurface::oneRuleForEveryPlacement_data()
{
    QTest::addColumn<Entered>("entered");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<Placing>("placing");
    struct Row
    {
        const char *name;
        Entered entered;
        const char *text;
        int code;
    };
    // The picker starts on 5 - Wall (B/G).
    const Row rows[] = {
        {"typed 3A, which the field completes", Entered::Typed, "3A", 0x3A},
        {"typed 27, which the field completes", Entered::Typed, "27", 0x27},
        {"typed in other letter case", Entered::Typed, "3a - ring", 0x3A},
        {"typed, the caption's label of 4A", Entered::Typed, "4A - Glass (4 hits)", 0x4A},
        {"typed text that names nothing", Entered::Typed, "zzz", 0x05},
        {"pasted with a line end", Entered::Pasted, "3A - Ring\n", 0x3A},
        {"pasted with a leading blank", Entered::Pasted, " 3A - Ring", 0x3A},
        {"pasted, a beginning of one label alone", Entered::Pasted, "2d - glass", 0x2D},
        {"pasted, a beginning of many labels", Entered::Pasted, "3", 0x05},
        {"pasted blanks", Entered::Pasted, "  ", 0x05},
    };
    const std::pair<const char *, Placing> ways[] = {{"click", Placing::Click},
                                                     {"Space on the grid", Placing::Space},
                                                     {"Return on the grid", Placing::Return},
                                                     {"screen reader's press", Placing::Press}};
    for (const Row &row : rows) {
        for (const auto &[way, placing] : ways) {
            QTest::addRow("%s, %s", row.name, way)
                << row.entered << QString::fromLatin1(row.text) << row.code << placing;
        }
    }
}

void TestTileSurface::oneRuleForEveryPlacement()
{
    QFETCH(Entered, entered);
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(Placing, placing);
    QVERIFY(openWindow());
    QComboBox *picker = m_form->ComboBox1;
    QLineEdit *edit = picker->lineEdit();
    TileSurface *surface = m_form->Surface;
    picker->setCurrentIndex(0x05);
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    if (entered == Entered::Typed) {
        QTest::keyClicks(edit, text);
    } else {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), text);
    }
    // Screen readers, which do not see the field, hear what a click places.
    const QString description = QStringLiteral("A click places ") + picker->itemText(code);
    QCOMPARE(picker->accessibleDescription(), description);
    QCOMPARE(edit->accessibleDescription(), description);
    const int tile = 9 * Columns + 20;
    surface->setTileCursor(tile);
    const QByteArray before = store();
    switch (placing) {
    case Placing::Click:
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, tileRect(tile).center());
        break;
    case Placing::Space:
    case Placing::Return:
        QTest::keyClick(m_form->windowHandle(), Qt::Key_Tab);
        QTRY_VERIFY(surface->hasFocus());
        QTest::keyClick(m_form->windowHandle(),
                        placing == Placing::Space ? Qt::Key_Space : Qt::Key_Return);
        break;
    case Placing::Press: {
        QAccessibleInterface *cell =
            QAccessible::queryAccessibleInterface(surface)->tableInterface()->cellAt(
                tile / Columns, tile % Columns);
        QVERIFY(cell && cell->actionInterface());
        cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The press leaves the focus in the field.
        QVERIFY(edit->hasFocus());
        break;
    }
    }
    QByteArray expected = before;
    expected[tile] = char(code);
    QCOMPARE(difference(store(), expected), QByteArray());
    QCOMPARE(picker->currentIndex(), code);
    QTRY_COMPARE(edit->text(), picker->itemText(code));
}

enum class Closing { List, FieldMenu, Box, Tile };
Q_DECLARE_METATYPE(Closing)

// The second click of a double-click whose first closed a pop-up or a box
// lands on the grid as Qt's double-click, and places nothing; on the grid's
// own tile it places as a click. Driven through the window system's path,
// where Qt pairs the presses.
void TestTileSurface::secondClickAfterClosing_data()
{
    QTest::addColumn<Closing>("closing");
    QTest::newRow("an entry of the picker's list") << Closing::List;
    QTest::newRow("an item of the field's menu") << Closing::FieldMenu;
    QTest::newRow("the OK of \"Layout saved!\"") << Closing::Box;
    QTest::newRow("a tile, then the tile again") << Closing::Tile;
}

void TestTileSurface::secondClickAfterClosing()
{
    QFETCH(Closing, closing);
    QVERIFY(openWindow());
    QComboBox *picker = m_form->ComboBox1;
    TileSurface *surface = m_form->Surface;
    picker->setCurrentIndex(0x3A);
    // Far from every earlier press of the test program.
    static int time = 1000000;
    time += 100000;
    const QByteArray before = store();
    // Where the first click lands on the screen; the second lands there too.
    QPoint global;
    int placedCode = -1;
    switch (closing) {
    case Closing::List: {
        picker->showPopup();
        QTRY_VERIFY(picker->view()->isVisible());
        QWidget *popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        const QModelIndex entry = picker->model()->index(0x36, 0);
        picker->view()->scrollTo(entry);
        const QRect rect = picker->view()->visualRect(entry);
        global = picker->view()->viewport()->mapToGlobal(rect.center());
        clickWindow(popup->windowHandle(), popup->mapFromGlobal(global), time);
        QTRY_VERIFY(!picker->view()->isVisible());
        QCOMPARE(picker->currentIndex(), 0x36);
        break;
    }
    case Closing::FieldMenu: {
        QLineEdit *edit = picker->lineEdit();
        const QPoint at = edit->rect().center();
        QContextMenuEvent open(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &open);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *selectAll = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text().contains(QStringLiteral("Select All")))
                selectAll = action;
        }
        QVERIFY(selectAll);
        const QPoint pos = menu->actionGeometry(selectAll).center();
        global = menu->mapToGlobal(pos);
        clickWindow(menu->windowHandle(), pos, time);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        break;
    }
    case Closing::Box:
        ModalDriver::whenModal([&global](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            QVERIFY(ok);
            global = ok->mapToGlobal(ok->rect().center());
            clickWindow(box->windowHandle(), box->mapFromGlobal(global), time);
        });
        m_form->Save1->trigger();
        QVERIFY(!global.isNull());
        QVERIFY(!QApplication::activeModalWidget());
        break;
    case Closing::Tile:
        global = surface->mapToGlobal(tileRect(9 * Columns + 20).center());
        clickWindow(m_form->windowHandle(), m_form->mapFromGlobal(global), time);
        // What the second click places, if it places.
        picker->setCurrentIndex(0x27);
        placedCode = 0x27;
        break;
    }
    const int tile = tileAt(surface->mapFromGlobal(global));
    QVERIFY2(tile >= 0 && !surface->childAt(surface->mapFromGlobal(global)),
             "the first click lies over no tile of the grid");
    QVERIFY(surface->visibleRegion().contains(surface->mapFromGlobal(global)));
    clickWindow(m_form->windowHandle(), m_form->mapFromGlobal(global), time + 150);
    QByteArray expected = before;
    if (placedCode >= 0)
        expected[tile] = char(placedCode);
    QCOMPARE(difference(store(), expected), QByteArray());
}

enum class Scroll { Wheel, PageDown, ScrollBar };
enum class Resting { OnTile, OnPicker, OnMenuBar };
Q_DECLARE_METATYPE(Scroll)
Q_DECLARE_METATYPE(Resting)

// The view moves under a pointer that rests on the window: the caption names
// the tile that lies under it now, as a move there would. Where a widget
// lies under it (the picker, which scrolls with the grid, or the menu bar)
// the caption stays.
void TestTileSurface::captionFollowsView_data()
{
    QTest::addColumn<Scroll>("scroll");
    QTest::addColumn<Resting>("resting");
    const std::pair<const char *, Scroll> scrolls[] = {{"the wheel", Scroll::Wheel},
                                                       {"Page Down", Scroll::PageDown},
                                                       {"the scroll bar", Scroll::ScrollBar}};
    const std::pair<const char *, Resting> places[] = {{"on a tile", Resting::OnTile},
                                                       {"on the picker", Resting::OnPicker},
                                                       {"on the menu bar", Resting::OnMenuBar}};
    for (const auto &[how, scroll] : scrolls) {
        for (const auto &[where, resting] : places)
            QTest::addRow("%s, pointer %s", how, where) << scroll << resting;
    }
}

void TestTileSurface::captionFollowsView()
{
    QFETCH(Scroll, scroll);
    QFETCH(Resting, resting);
    QVERIFY(openWindow());
    TileSurface *surface = m_form->Surface;
    QWindow *window = m_form->windowHandle();
    const int start = 8 * Columns + 12;
    QPoint pos;
    switch (resting) {
    case Resting::OnTile:
        pos = surface->mapTo(m_form, tileRect(start).center());
        break;
    case Resting::OnPicker:
        pos = m_form->ComboBox1->mapTo(m_form, m_form->ComboBox1->rect().center());
        break;
    case Resting::OnMenuBar:
        pos = m_form->MainMenu1->mapTo(m_form, QPoint(300, 5));
        break;
    }
    static int time = 5000000;
    time += 100000;
    // From elsewhere, so that the window system has a move to report.
    for (const QPoint &at : {QPoint(pos.x() + 30, pos.y() + 30), pos})
        qt_handleMouseEvent(window, QPointF(at), window->mapToGlobal(QPointF(at)), Qt::NoButton,
                            Qt::NoButton, QEvent::MouseMove, Qt::NoModifier, time++);
    const QString caption = m_form->windowTitle();
    if (resting == Resting::OnTile)
        QCOMPARE(captionTile(caption), start);
    QScrollBar *bar = m_form->ClientArea->verticalScrollBar();
    switch (scroll) {
    case Scroll::Wheel: {
        // Where the window system delivers it: to the widget under the pointer.
        QWidget *under = m_form->childAt(pos);
        QVERIFY(under);
        QWheelEvent wheel(QPointF(under->mapFrom(m_form, pos)), QPointF(m_form->mapToGlobal(pos)),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Spontaneous, as from the window system, so that Qt hands it on to
        // the view when the widget leaves it (sendEvent would unmark it).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(under, &wheel);
        break;
    }
    case Scroll::PageDown:
        surface->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(surface->hasFocus());
        surface->setTileCursor(15 * Columns);
        QTest::keyClick(surface, Qt::Key_PageDown);
        break;
    case Scroll::ScrollBar:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    }
    if (scroll != Scroll::Wheel || resting != Resting::OnMenuBar)
        QVERIFY2(bar->value() > 0, "the view did not scroll");
    if (m_form->childAt(pos) != surface) {
        // A cursor's move names the cursor's tile itself.
        if (scroll == Scroll::PageDown)
            QCOMPARE(captionTile(m_form->windowTitle()), surface->tileCursor());
        else
            QCOMPARE(m_form->windowTitle(), caption);
        return;
    }
    const int under = tileAt(surface->mapFrom(m_form, pos));
    QVERIFY(under != start);
    QCOMPARE(captionTile(m_form->windowTitle()), under);
}

void TestTileSurface::accessibleTable()
{
    QVERIFY(openWindow());
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(m_form->Surface);
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Tiles"));
    QAccessibleTableInterface *grid = table->tableInterface();
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 64);
    QCOMPARE(grid->columnCount(), 64);
    // The picker, then the cells; the hidden lookup list is not there.
    QCOMPARE(table->childCount(), 1 + 4096);
    QAccessibleInterface *picker = table->child(0);
    QVERIFY(picker);
    QCOMPARE(picker->object(), m_form->ComboBox1);
    QCOMPARE(picker->role(), QAccessible::ComboBox);
    QCOMPARE(picker->text(QAccessible::Name), QStringLiteral("Object"));
    QCOMPARE(picker->text(QAccessible::Value), QStringLiteral("0 - Empty Tile"));
    for (const int tile : {0, 100, 4095}) {
        QAccessibleInterface *cell = grid->cellAt(tile / 64, tile % 64);
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(table->indexOfChild(cell), 1 + tile);
        QCOMPARE(table->child(1 + tile), cell);
        QCOMPARE(cell->parent(), table);
        QAccessibleTableCellInterface *place = cell->tableCellInterface();
        QVERIFY(place);
        QCOMPARE(place->rowIndex(), tile / 64);
        QCOMPARE(place->columnIndex(), tile % 64);
        QCOMPARE(cell->rect(), QRect(m_form->Surface->mapToGlobal(tileRect(tile).topLeft()),
                                     tileRect(tile).size()));
    }
    QCOMPARE(grid->cellAt(64, 0), nullptr);
    QCOMPARE(grid->cellAt(0, -1), nullptr);
    // The cursor's cell has the focus while the grid has it.
    m_form->Surface->setTileCursor(100);
    QVERIFY(!grid->cellAt(1, 36)->state().focused);
    m_form->Surface->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(m_form->Surface->hasFocus());
    QCOMPARE(table->focusChild(), grid->cellAt(1, 36));
    QVERIFY(grid->cellAt(1, 36)->state().focused);
}

// A placement on the cursor's tile while the grid has the focus gives the
// tile a new cell, which has the focus: readers present a change of the
// focused cell only as the focus moving to another object. The old cell is
// gone, not kept. Other tiles keep their cells, and so does the cursor's
// while the grid does not have the focus. (Qt calls modelChange for every
// placement while a reader listens; none does here.)
void TestTileSurface::placementRenewsFocusedCell()
{
    QVERIFY(openWindow());
    TileSurface *surface = m_form->Surface;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(surface);
    QAccessibleTableInterface *grid = table->tableInterface();
    surface->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(surface->hasFocus());
    surface->setTileCursor(300);
    const QAccessible::Id neighbour = QAccessible::uniqueId(grid->cellAt(4, 45));
    auto placed = [&] {
        QAccessibleTableModelChangeEvent changed(surface,
                                                 QAccessibleTableModelChangeEvent::DataChanged);
        changed.setFirstRow(4);
        changed.setLastRow(4);
        changed.setFirstColumn(44);
        changed.setLastColumn(45);
        grid->modelChange(&changed);
    };
    m_form->ComboBox1->setCurrentIndex(0x3A);
    for (int i = 0; i < 3; ++i) {
        const QAccessible::Id before = QAccessible::uniqueId(grid->cellAt(4, 44));
        QTest::keyClick(surface, Qt::Key_Space);
        placed();
        QAccessibleInterface *cell = grid->cellAt(4, 44);
        QVERIFY(cell);
        QVERIFY(QAccessible::uniqueId(cell) != before);
        QCOMPARE(QAccessible::accessibleInterface(before), nullptr);
        QCOMPARE(table->focusChild(), cell);
        QVERIFY(cell->state().focused);
        QCOMPARE(table->indexOfChild(cell), 1 + 300);
        QCOMPARE(table->child(1 + 300), cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("tile 300, object 58, 3A - Ring"));
        QCOMPARE(QAccessible::uniqueId(grid->cellAt(4, 45)), neighbour);
    }
    m_form->ComboBox1->setFocus(Qt::BacktabFocusReason);
    QTRY_VERIFY(!surface->hasFocus());
    const QAccessible::Id kept = QAccessible::uniqueId(grid->cellAt(4, 44));
    placed();
    QCOMPARE(QAccessible::uniqueId(grid->cellAt(4, 44)), kept);
}

// A cell is offscreen where the view does not show its tile, and showing
// again once the view brings it back. The surface says when what the view
// shows may have changed, for the table to tell readers of the cells whose
// state changed: as the view scrolls and as it is resized.
void TestTileSurface::cellsOffscreenFollowView()
{
    QVERIFY(openWindow());
    TileSurface *surface = m_form->Surface;
    QAccessibleTableInterface *grid =
        QAccessible::queryAccessibleInterface(surface)->tableInterface();
    QAccessibleInterface *first = grid->cellAt(0, 0);
    QAccessibleInterface *last = grid->cellAt(63, 63);
    QVERIFY(!first->state().offscreen);
    QVERIFY(last->state().offscreen);
    QSignalSpy changes(surface, &TileSurface::shownAreaChanged);
    QScrollBar *across = m_form->ClientArea->horizontalScrollBar();
    QScrollBar *down = m_form->ClientArea->verticalScrollBar();
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    QVERIFY(changes.count() >= 2);
    QVERIFY(first->state().offscreen);
    QVERIFY(!last->state().offscreen);
    QVERIFY(surface->shownArea().contains(tileRect(4095)));
    QVERIFY(!surface->shownArea().intersects(tileRect(0)));
    across->setValue(0);
    down->setValue(0);
    QVERIFY(!first->state().offscreen);
    QVERIFY(last->state().offscreen);
    // A larger window shows more of the surface where it has not scrolled.
    changes.clear();
    const int shown = surface->shownArea().width();
    m_form->resize(m_form->width() + 100, m_form->height());
    QTRY_VERIFY(surface->shownArea().width() > shown);
    QVERIFY(changes.count() >= 1);
}

// Screen readers are told the tiles' places in the screen's own pixels at
// any scale (this runs at scales 1, 1.5 and 2), and childAt takes them: the
// cells lie side by side with no pixel between them or shared, as the grid
// is drawn, each is a tile of the scale, and every pixel of one names it.
void TestTileSurface::accessiblePlacesOnScreen()
{
    QVERIFY(openWindow());
    TileSurface *surface = m_form->Surface;
    const qreal scale = m_form->windowHandle()->devicePixelRatio();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(surface);
    QAccessibleTableInterface *grid = table->tableInterface();
    const QRect tableRect = table->rect();
    QVERIFY2(qAbs(tableRect.width() - Extent * scale) < 1 &&
                 qAbs(tableRect.height() - Extent * scale) < 1,
             qPrintable(QStringLiteral("the table is %1 x %2 at scale %3")
                            .arg(tableRect.width())
                            .arg(tableRect.height())
                            .arg(scale)));
    auto cellRect = [grid](int tile) {
        return grid->cellAt(tile / Columns, tile % Columns)->rect();
    };
    for (const int tile : {0, 1, 62, 63, 64, 100, 201, 202, 2047, 4094, 4095}) {
        QAccessibleInterface *cell = grid->cellAt(tile / Columns, tile % Columns);
        const QRect rect = cell->rect();
        QVERIFY2(qAbs(rect.width() - TileSide * scale) < 1 &&
                     qAbs(rect.height() - TileSide * scale) < 1,
                 qPrintable(QStringLiteral("tile %1 is %2 x %3")
                                .arg(tile)
                                .arg(rect.width())
                                .arg(rect.height())));
        QVERIFY(tableRect.contains(rect));
        // The picker lies over the lower part of tiles 0 to 4 and the upper
        // part of tiles 64 to 68.
        const bool nearPicker = tile < 2 * Columns && tile % Columns <= 4;
        if (tile % Columns < Columns - 1)
            QCOMPARE(cellRect(tile + 1).left(), rect.right() + 1);
        if (tile % Columns < Columns - 1 && !nearPicker) {
            QAccessibleInterface *next = table->childAt(rect.right() + 1, rect.bottom());
            QVERIFY2(next == grid->cellAt(tile / Columns, tile % Columns + 1),
                     qPrintable(QStringLiteral("the pixel right of tile %1 is %2")
                                    .arg(tile)
                                    .arg(next ? next->text(QAccessible::Name) : QString())));
        }
        if (tile / Columns < Rows - 1)
            QCOMPARE(cellRect(tile + Columns).top(), rect.bottom() + 1);
        if (tile == 0)
            QCOMPARE(rect.topLeft(), tableRect.topLeft());
        // Every corner of it names the cell.
        if (!nearPicker) {
            for (const QPoint &corner :
                 {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
                QCOMPARE(table->childAt(corner.x(), corner.y()), cell);
        }
        if (scale == 1.0)
            QCOMPARE(rect,
                     QRect(surface->mapToGlobal(tileRect(tile).topLeft()), tileRect(tile).size()));
    }
    // The picker where it is drawn, over cells 1 to 3.
    const QPoint inPicker = tableRect.topLeft() + QPoint(qRound(40 * scale), qRound(26 * scale));
    QCOMPARE(table->childAt(inPicker.x(), inPicker.y())->object(), m_form->ComboBox1);
}

// Every cell's name holds what the caption says of its tile, from the same
// lookup list, which the names leave as the last hover set it.
void TestTileSurface::cellNamesSayWhatCaptionSays()
{
    QVERIFY(openWindow());
    QAccessibleTableInterface *grid =
        QAccessible::queryAccessibleInterface(m_form->Surface)->tableInterface();
    QCOMPARE(grid->cellAt(1, 36)->text(QAccessible::Name),
             QStringLiteral("tile 100, object 37, 25 - Bumper"));
    QCOMPARE(grid->cellAt(0, 0)->text(QAccessible::Name),
             QStringLiteral("tile 0, object 0, 0 - Empty Tile"));
    // No label, no label's part.
    QCOMPARE(grid->cellAt(1, 14)->text(QAccessible::Name), QStringLiteral("tile 78, object 78"));
    for (int tile = 0; tile < LayoutSize; ++tile) {
        // A point of the tile that the picker does not cover.
        const QRect rect = tileRect(tile);
        QPoint point = rect.center();
        for (const QPoint &other : {rect.topLeft() + QPoint(1, 1), rect.bottomRight()}) {
            if (m_form->Surface->childAt(point))
                point = other;
        }
        QVERIFY(!m_form->Surface->childAt(point));
        moveOnSurface(point);
        QCOMPARE(captionTile(m_form->windowTitle()), tile);
        const QRegularExpressionMatch caption = CaptionPattern.match(m_form->windowTitle());
        QVERIFY(caption.hasMatch());
        const int lookupIndex = m_form->ComboBox2->currentIndex();
        QString expected =
            QStringLiteral("tile %1, object %2").arg(caption.captured(1), caption.captured(2));
        if (!caption.captured(3).isEmpty())
            expected += QStringLiteral(", ") + caption.captured(3);
        QCOMPARE(grid->cellAt(tile / 64, tile % 64)->text(QAccessible::Name), expected);
        QCOMPARE(m_form->ComboBox2->currentIndex(), lookupIndex);
    }
}

// The press action is the click: one byte, one picture, the caption as it
// was, and the cell's name follows the new object.
void TestTileSurface::pressAction()
{
    QVERIFY(openWindow());
    QAccessibleTableInterface *grid =
        QAccessible::queryAccessibleInterface(m_form->Surface)->tableInterface();
    QAccessibleInterface *cell = grid->cellAt(3, 9);
    QAccessibleActionInterface *actions = cell->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    m_form->ComboBox1->setCurrentIndex(0x3A);
    moveOnSurface(tileRect(50).center());
    const QString caption = m_form->windowTitle();
    const QByteArray before = store();
    QCOMPARE(cell->text(QAccessible::Name),
             QStringLiteral("tile 201, object 74, 4A - Glass (4 hits)"));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QByteArray expected = before;
    expected[201] = char(0x3A);
    QCOMPARE(difference(store(), expected), QByteArray());
    QCOMPARE(m_form->Tiles[201]->picture().cacheKey(),
             m_form->TilePictures[0x3A]->image().cacheKey());
    QCOMPARE(m_form->windowTitle(), caption);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("tile 201, object 58, 3A - Ring"));
    // Other actions do nothing.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(difference(store(), expected), QByteArray());
}

void TestTileSurface::lookupListUnreachable()
{
    QVERIFY(openWindow());
    QComboBox *lookup = m_form->ComboBox2;
    QList<QObject *> objects = lookup->findChildren<QObject *>();
    objects.prepend(lookup);
    for (QObject *object : std::as_const(objects)) {
        if (!object->isWidgetType())
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
        QVERIFY(iface);
        QVERIFY2(!iface->isValid(), object->metaObject()->className());
    }
    // What the lookup list names stays as it was for the caption.
    moveOnSurface(tileRect(100).center());
    QCOMPARE(lookup->currentText(), QStringLiteral("25 - Bumper"));
    for (int code = 0; code < 256; ++code)
        QCOMPARE(PickerLists::lookupEntryLabel(lookup, code),
                 PickerLists::lookupLabel(lookup, code));
}

QTEST_MAIN(TestTileSurface)
#include "tst_tilesurface.moc"
