// SPDX-License-Identifier: MIT
// The grid's input controller on its own, with no window: what each kind of
// event does from each focus state after each place a press may have begun,
// as a table written out by hand.

#include "view/GridInputController.h"
#include "view/TileCursor.h"

#include <QtTest>

#include <memory>

using Controller = GridInputController;
using Focus = GridInputController::Focus;
using Kind = GridInputController::Action::Kind;
using Action = GridInputController::Action;

namespace {

// The cursor rests on row 2, column 2; the pointer aims at tile 300.
constexpr int Cursor = 130;
constexpr int Aimed = 300;
constexpr int Other = 301;
constexpr int PageRows = 10;
// The time of the event in each case, 150 ms after the press before it.
constexpr quint64 Start = 100000;
constexpr quint64 Then = Start + 150;

// Where the press before the event began.
enum class Began {
    Nowhere,        // no press yet
    OnAimedTile,    // a click on the tile the event aims at
    OnOtherTile,    // a click on another tile
    OnWidget,       // on the picker or another widget of the window
    InPopup,        // on the picker's list or a menu, which closed with it
    InBox,          // on a box's button, and the box closed
    LongAgoOnAimed, // a click on the tile, longer ago than a double-click
    InOtherProgram  // nothing the application heard of
};

enum class Event { Click, DoubleClick, ReleaseOnly, DragToOther, Space, Right, CtrlS, Wheel, Move };

const char *beganName(Began began)
{
    switch (began) {
    case Began::Nowhere:
        return "no press before";
    case Began::OnAimedTile:
        return "after a click on the tile";
    case Began::OnOtherTile:
        return "after a click on another tile";
    case Began::OnWidget:
        return "after a press on the picker";
    case Began::InPopup:
        return "after a press that closed a pop-up";
    case Began::InBox:
        return "after a press that closed a box";
    case Began::LongAgoOnAimed:
        return "long after a click on the tile";
    case Began::InOtherProgram:
        return "after another program";
    }
    return "";
}

const char *focusName(Focus focus)
{
    switch (focus) {
    case Focus::Grid:
        return "grid focused";
    case Focus::OtherWidget:
        return "picker focused";
    case Focus::OtherWindow:
        return "window inactive";
    }
    return "";
}

const char *eventName(Event event)
{
    switch (event) {
    case Event::Click:
        return "click";
    case Event::DoubleClick:
        return "double-click";
    case Event::ReleaseOnly:
        return "release alone";
    case Event::DragToOther:
        return "press, release on another tile";
    case Event::Space:
        return "Space";
    case Event::Right:
        return "Right";
    case Event::CtrlS:
        return "Ctrl+S";
    case Event::Wheel:
        return "wheel";
    case Event::Move:
        return "move";
    }
    return "";
}

// What the pointer's events do after each beginning, whatever the focus:
// written out, not worked out.
struct PointerRow
{
    Began began;
    Action click, doubleClick, releaseOnly, dragToOther;
};
const Action Nothing{};
const Action PlaceAimed{Kind::Place, Aimed};
const PointerRow PointerTable[] = {
    {Began::Nowhere, PlaceAimed, Nothing, Nothing, Nothing},
    {Began::OnAimedTile, PlaceAimed, PlaceAimed, Nothing, Nothing},
    {Began::OnOtherTile, PlaceAimed, PlaceAimed, Nothing, Nothing},
    {Began::OnWidget, PlaceAimed, Nothing, Nothing, Nothing},
    {Began::InPopup, Nothing, Nothing, Nothing, Nothing},
    {Began::InBox, Nothing, Nothing, Nothing, Nothing},
    {Began::LongAgoOnAimed, PlaceAimed, Nothing, Nothing, Nothing},
    {Began::InOtherProgram, PlaceAimed, Nothing, Nothing, Nothing},
};

// What the keys do in each focus state, wherever a press began.
struct KeyRow
{
    Focus focus;
    Action space, right, ctrlS;
};
const KeyRow KeyTable[] = {
    {Focus::Grid, {Kind::Place, 130}, {Kind::MoveCursor, 131}, {Kind::PassOn}},
    {Focus::OtherWidget, {Kind::PassOn}, {Kind::PassOn}, {Kind::PassOn}},
    {Focus::OtherWindow, {Kind::PassOn}, {Kind::PassOn}, {Kind::PassOn}},
};

// The wheel scrolls the view and a move names the tile, always.
const Action WheelAction{Kind::ScrollView};
const Action MoveAction{Kind::Name, Aimed};

Action expected(Focus focus, Began began, Event event)
{
    for (const KeyRow &row : KeyTable) {
        if (row.focus != focus)
            continue;
        if (event == Event::Space)
            return row.space;
        if (event == Event::Right)
            return row.right;
        if (event == Event::CtrlS)
            return row.ctrlS;
    }
    if (event == Event::Wheel)
        return WheelAction;
    if (event == Event::Move)
        return MoveAction;
    for (const PointerRow &row : PointerTable) {
        if (row.began != began)
            continue;
        switch (event) {
        case Event::Click:
            return row.click;
        case Event::DoubleClick:
            return row.doubleClick;
        case Event::ReleaseOnly:
            return row.releaseOnly;
        case Event::DragToOther:
            return row.dragToOther;
        default:
            break;
        }
    }
    qFatal("no expected action");
}

Controller::PointerInput at(int tile, quint64 time)
{
    return {Qt::LeftButton, tile, time};
}

// A press and a release as the window system hands them on: heard by the
// application first, then given to the grid where it landed on a tile.
void clickOn(Controller &controller, int tile, quint64 time, Focus focus)
{
    controller.pressInApplication(time, false, false);
    controller.press(at(tile, time), focus);
    controller.release(at(tile, time + 40), focus);
}

// Brings the controller to where the press before the event began.
void begin(Controller &controller, Began began, Focus focus)
{
    switch (began) {
    case Began::Nowhere:
    case Began::InOtherProgram:
        break;
    case Began::OnAimedTile:
        clickOn(controller, Aimed, Start, focus);
        break;
    case Began::OnOtherTile:
        clickOn(controller, Other, Start, focus);
        break;
    case Began::OnWidget:
        controller.pressInApplication(Start, false, false);
        break;
    case Began::InPopup:
        controller.pressInApplication(Start, true, false);
        break;
    case Began::InBox:
        controller.pressInApplication(Start, false, false);
        break;
    case Began::LongAgoOnAimed:
        clickOn(controller, Aimed, Start - 5000, focus);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Focus)
Q_DECLARE_METATYPE(Began)
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(GridInputController::Action)

namespace QTest {
template <> char *toString(const GridInputController::Action &action)
{
    static const char *const kinds[] = {"Nothing",    "PassOn", "Place",
                                        "MoveCursor", "Name",   "ScrollView"};
    return qstrdup(
        QByteArray(kinds[int(action.kind)]).append(' ').append(QByteArray::number(action.tile)));
}
} // namespace QTest

class TestGridInputController : public QObject
{
    Q_OBJECT

private slots:
    void eachEvent_data();
    void eachEvent();
    void replayedPopupPress();
    void heldKeyPlacesOnce_data();
    void heldKeyPlacesOnce();
    void captionFollowsPointer();
    void pageKeys();
};

void TestGridInputController::eachEvent_data()
{
    QTest::addColumn<Focus>("focus");
    QTest::addColumn<Began>("began");
    QTest::addColumn<Event>("event");
    for (const Focus focus : {Focus::Grid, Focus::OtherWidget, Focus::OtherWindow}) {
        for (const Began began :
             {Began::Nowhere, Began::OnAimedTile, Began::OnOtherTile, Began::OnWidget,
              Began::InPopup, Began::InBox, Began::LongAgoOnAimed, Began::InOtherProgram}) {
            for (const Event event :
                 {Event::Click, Event::DoubleClick, Event::ReleaseOnly, Event::DragToOther,
                  Event::Space, Event::Right, Event::CtrlS, Event::Wheel, Event::Move}) {
                QTest::addRow("%s, %s, %s", focusName(focus), beganName(began), eventName(event))
                    << focus << began << event;
            }
        }
    }
}

// The last of the answers that the event's parts get: a click is a press
// and a release, a double-click the double-click and its release.
void TestGridInputController::eachEvent()
{
    QFETCH(Focus, focus);
    QFETCH(Began, began);
    QFETCH(Event, event);
    TileCursor cursor;
    cursor.setIndex(Cursor);
    Controller controller(cursor);
    controller.setDoubleClickInterval(400);
    begin(controller, began, focus);
    // The box or the pop-up of the press before has closed by now; the
    // window system cannot tell whether the two presses are near each other
    // (Wayland), or it would have paired them into a double-click.
    const bool afterClosedWindow = began == Began::InBox || began == Began::InPopup;

    Action action;
    switch (event) {
    case Event::Click:
        controller.pressInApplication(Then, false, afterClosedWindow);
        QCOMPARE(controller.press(at(Aimed, Then), focus), Nothing);
        action = controller.release(at(Aimed, Then + 40), focus);
        break;
    case Event::DoubleClick:
        // The window system pairs the press with the one before it.
        controller.pressInApplication(Then, false, afterClosedWindow);
        QCOMPARE(controller.doubleClick(at(Aimed, Then), focus), Nothing);
        action = controller.release(at(Aimed, Then + 40), focus);
        break;
    case Event::ReleaseOnly:
        action = controller.release(at(Aimed, Then), focus);
        break;
    case Event::DragToOther:
        controller.pressInApplication(Then, false, afterClosedWindow);
        controller.press(at(Aimed, Then), focus);
        action = controller.release(at(Other, Then + 40), focus);
        break;
    case Event::Space:
        action = controller.keyPress({Qt::Key_Space, Qt::NoModifier, false, Then}, focus, PageRows);
        break;
    case Event::Right:
        action = controller.keyPress({Qt::Key_Right, Qt::NoModifier, false, Then}, focus, PageRows);
        break;
    case Event::CtrlS:
        action =
            controller.keyPress({Qt::Key_S, Qt::ControlModifier, false, Then}, focus, PageRows);
        break;
    case Event::Wheel:
        action = controller.wheel(QPointF(40, 50), focus);
        break;
    case Event::Move:
        action = controller.pointerMoved(QPointF(40, 50), Aimed);
        break;
    }
    QCOMPARE(action, expected(focus, began, event));
}

// A pop-up that a press outside closes may hand that press on to the widget
// beneath, with the time it had: the grid takes it for no press of its own.
void TestGridInputController::replayedPopupPress()
{
    TileCursor cursor;
    Controller controller(cursor);
    controller.pressInApplication(Start, true, false);
    // The copy, heard again and given to the grid.
    controller.pressInApplication(Start, false, true);
    controller.press(at(Aimed, Start), Focus::OtherWidget);
    QCOMPARE(controller.release(at(Aimed, Start + 40), Focus::OtherWidget), Nothing);
    // Nor does a double-click that it begins.
    controller.pressInApplication(Start + 200, false, false);
    controller.doubleClick(at(Aimed, Start + 200), Focus::OtherWidget);
    QCOMPARE(controller.release(at(Aimed, Start + 240), Focus::OtherWidget), Nothing);
    // The next click, a while later, places.
    clickOn(controller, Aimed, Start + 2000, Focus::OtherWidget);
    controller.pressInApplication(Start + 4000, false, false);
    controller.press(at(Aimed, Start + 4000), Focus::OtherWidget);
    QCOMPARE(controller.release(at(Aimed, Start + 4040), Focus::OtherWidget), PlaceAimed);
}

// A placing key places once for each press of its own and once for a key
// held down: its presses and releases as the grid gets them, each press
// with what it must do. The window system's times, or 0 on every event, as
// in the copies that Qt hands on once a screen reader has seen a key.
struct KeyStep
{
    enum Type { Press, Release, GridFocused } type;
    // Where the keyboard was: a release that the picker left alone comes up
    // to the grid.
    Focus focus = Focus::Grid;
    bool markedAsRepeat = false;
    quint64 time = 0;
    Action result{};
};
using KeySteps = QList<KeyStep>;
Q_DECLARE_METATYPE(KeySteps)

void TestGridInputController::heldKeyPlacesOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<KeySteps>("steps");
    const Action place{Kind::Place, Cursor};
    using S = KeyStep;
    struct Case
    {
        const char *name;
        KeySteps steps;
        // X11's times are never 0: a case that they alone tell apart.
        bool needsTimes = false;
    };
    // A held key after its first press went to a box that it closed: its
    // repeats come as a release and a press each.
    const Case cases[] = {
        {"repeat marked",
         {{S::Release, Focus::Grid, true, 1000}, {S::Press, Focus::Grid, true, 1000, Nothing}}},
        {"repeat paired with its release",
         {{S::Release, Focus::Grid, false, 1000}, {S::Press, Focus::Grid, false, 1000, Nothing}},
         true},
        {"pressed again",
         {{S::Release, Focus::Grid, false, 1000}, {S::Press, Focus::Grid, false, 1090, place}}},
        {"pressed twice",
         {{S::Press, Focus::Grid, false, 1000, place},
          {S::Release, Focus::Grid, false, 1080},
          {S::Press, Focus::Grid, false, 1200, place},
          {S::Release, Focus::Grid, false, 1280},
          {S::Press, Focus::Grid, false, 1400, place}}},
        {"pressed after a release in the picker",
         {{S::Release, Focus::OtherWidget, false, 1000},
          {S::Press, Focus::Grid, false, 1090, place}}},
        {"repeated by presses alone",
         {{S::Press, Focus::Grid, false, 1000, place},
          {S::Press, Focus::Grid, false, 1500, Nothing},
          {S::Press, Focus::Grid, false, 1540, Nothing},
          {S::Release, Focus::Grid, false, 1560},
          {S::Press, Focus::Grid, false, 1700, place}}},
        {"released in the picker after a press on the grid",
         {{S::Press, Focus::Grid, false, 1000, place},
          {S::Release, Focus::OtherWidget, false, 1080},
          {S::Press, Focus::Grid, false, 1200, place}}},
        {"released in another window, the grid focused again",
         {{S::Press, Focus::Grid, false, 1000, place},
          {S::GridFocused},
          {S::Press, Focus::Grid, false, 3000, place}}},
    };
    for (const auto &[keyName, key] : {std::pair<const char *, int>{"Space", Qt::Key_Space},
                                       {"Return", Qt::Key_Return},
                                       {"Enter", Qt::Key_Enter}}) {
        for (const Case &row : cases) {
            QTest::addRow("%s, %s, X11 times", keyName, row.name) << key << row.steps;
            if (row.needsTimes)
                continue;
            KeySteps untimed = row.steps;
            for (KeyStep &step : untimed)
                step.time = 0;
            QTest::addRow("%s, %s, every time 0", keyName, row.name) << key << untimed;
        }
    }
}

void TestGridInputController::heldKeyPlacesOnce()
{
    QFETCH(int, key);
    QFETCH(KeySteps, steps);
    TileCursor cursor;
    cursor.setIndex(Cursor);
    Controller controller(cursor);
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    for (int i = 0; i < steps.size(); ++i) {
        const KeyStep &step = steps.at(i);
        const Controller::KeyInput input{key, modifiers, step.markedAsRepeat, step.time};
        switch (step.type) {
        case KeyStep::Press: {
            const Action action = controller.keyPress(input, step.focus, 10);
            const std::unique_ptr<char[]> seen(QTest::toString(action));
            const std::unique_ptr<char[]> wanted(QTest::toString(step.result));
            QVERIFY2(action == step.result, qPrintable(QStringLiteral("step %1: %2, expected %3")
                                                           .arg(i)
                                                           .arg(seen.get(), wanted.get())));
            break;
        }
        case KeyStep::Release:
            controller.keyRelease(input, step.focus);
            break;
        case KeyStep::GridFocused:
            controller.gridFocused();
            break;
        }
    }
}

// The caption names what lies under the pointer: after the view moved under
// it, and after it came back over the window; never once it is gone.
void TestGridInputController::captionFollowsPointer()
{
    TileCursor cursor;
    Controller controller(cursor);
    QCOMPARE(controller.viewMoved(Aimed), Nothing);
    QCOMPARE(controller.pointerMoved(QPointF(10, 20), Aimed), MoveAction);
    QCOMPARE(controller.viewMoved(Other), (Action{Kind::Name, Other}));
    // Over the picker, or beyond the grid.
    QCOMPARE(controller.viewMoved(-1), Nothing);
    controller.pointerLeft();
    QCOMPARE(controller.viewMoved(Other), Nothing);
    QCOMPARE(controller.pointerEntered(QPointF(10, 20), Other), (Action{Kind::Name, Other}));
    QCOMPARE(*controller.pointer(), QPointF(10, 20));
    controller.pointerAt(QPointF(30, 40));
    QCOMPARE(*controller.pointer(), QPointF(30, 40));
}

// Page Up and Page Down go by the rows the view shows.
void TestGridInputController::pageKeys()
{
    TileCursor cursor;
    cursor.setIndex(Cursor);
    Controller controller(cursor);
    QCOMPARE(controller.keyPress({Qt::Key_PageDown, Qt::NoModifier, false, 0}, Focus::Grid, 7),
             (Action{Kind::MoveCursor, 9 * 64 + 2}));
    QCOMPARE(controller.keyPress({Qt::Key_PageUp, Qt::NoModifier, false, 0}, Focus::Grid, 7),
             (Action{Kind::MoveCursor, 2}));
    QCOMPARE(controller.keyPress({Qt::Key_End, Qt::ControlModifier, false, 0}, Focus::Grid, 7),
             (Action{Kind::MoveCursor, 4095}));
}

QTEST_APPLESS_MAIN(TestGridInputController)
#include "tst_gridinputcontroller.moc"
