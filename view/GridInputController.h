// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <Qt>
#include <optional>

class TileCursor;

// Decides what the grid's input does: each key, press, release,
// double-click, wheel and pointer move that reaches the grid, given where
// the keyboard is and where the press began. It holds no widget and touches
// none: it acts on the cursor it is given and answers with what the surface
// is to do (place on a tile, move the cursor, name a tile in the caption,
// scroll the view, pass the event on, nothing).
//
// The rules:
// - Keys act only while the grid itself has the keyboard. The arrows, Home,
//   End, Page Up, Page Down, Ctrl+Home and Ctrl+End move the cursor; Space,
//   Return and Enter place on the cursor's tile, once for a key held down.
//   Anything else is passed on, to the window and its shortcuts. A key held
//   down is known by what the window system says of it and by the presses
//   and releases that the grid itself gets, never by the events' times
//   alone: a screen reader's copies of the keys all carry the time 0.
// - A click places when its press and its release both landed on the grid,
//   on one tile, whatever has the keyboard. The second press of a
//   double-click counts only when the first press landed on the grid too:
//   one whose first press went to a pop-up or a box that closed with it
//   places nothing, nor does a release whose press went elsewhere. Where the
//   window system cannot pair presses of two windows, a press within the
//   double-click time of one that went to a window which has closed since
//   is such a second press.
// - The caption names what lies under the pointer: on every move over a
//   tile, and whenever the tile under a pointer that has not moved changes
//   (the view scrolled, or the pointer is back over the window after a
//   pop-up or a box). Off the grid it is left as it is.
class GridInputController
{
public:
    // Where the keyboard is when an event reaches the grid.
    enum class Focus {
        Grid,        // the grid itself
        OtherWidget, // another widget of the window, such as the picker's field
        OtherWindow  // a pop-up, a box or another program
    };

    struct Action
    {
        enum class Kind {
            Nothing,    // the event is the grid's and does nothing
            PassOn,     // not the grid's: for the widgets around it and the window
            Place,      // place the picker's object on tile
            MoveCursor, // move the cursor to tile
            Name,       // name tile in the caption, as a move over it does
            ScrollView  // hand the event to the view that scrolls the grid
        };
        Kind kind = Kind::Nothing;
        int tile = -1;

        bool operator==(const Action &other) const
        {
            return kind == other.kind && tile == other.tile;
        }
    };

    struct KeyInput
    {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat = false;
        // The window system's time of the event, in milliseconds; 0 where
        // it is not known, as in the copies of keys that Qt hands on after a
        // screen reader has seen them (X11's times are never 0).
        quint64 timestamp = 0;
    };

    struct PointerInput
    {
        Qt::MouseButton button = Qt::LeftButton;
        // The tile under the pointer, -1 where none is (over a widget that
        // lies on the grid, or beyond it).
        int tile = -1;
        quint64 timestamp = 0;
    };

    // Moves are aimed from cursor, which must outlive the controller.
    explicit GridInputController(const TileCursor &cursor) : m_cursor(cursor) {}

    // The time within which two presses make a double-click, as the window
    // system has it: a double-click whose first press is older than this
    // began with a press that the grid never heard of.
    void setDoubleClickInterval(int milliseconds) { m_doubleClickInterval = milliseconds; }

    // pageRows is the number of rows in view, the step of Page Up and Down.
    Action keyPress(const KeyInput &key, Focus focus, int pageRows);
    // A release that reached the grid: its own (focus Grid), or one that a
    // widget on it left alone and that came up to it.
    void keyRelease(const KeyInput &key, Focus focus);
    // The grid has taken the keyboard: what went up meanwhile went elsewhere.
    void gridFocused();

    // Any press of a button in the application, heard before it reaches a
    // widget. toPopup when a pop-up takes it (and closes with it), which
    // makes a copy that the pop-up hands on no press of the grid's.
    // afterClosedWindow when the press before it went to a window that has
    // closed since, and the window system cannot pair the two as a
    // double-click (on Wayland each window has a place of its own, so the
    // pointer seems to have jumped): two presses within the double-click
    // time are one all the same.
    void pressInApplication(quint64 timestamp, bool toPopup, bool afterClosedWindow);
    Action press(const PointerInput &pointer, Focus focus);
    Action doubleClick(const PointerInput &pointer, Focus focus);
    Action release(const PointerInput &pointer, Focus focus);

    // The pointer over the grid's window at pos (its coordinates), heard
    // before any widget of the window gets the move.
    void pointerAt(const QPointF &pos) { m_pointer = pos; }
    // A move of the pointer over the grid, at pos; tile is -1 over a widget.
    Action pointerMoved(const QPointF &pos, int tile);
    // The pointer is back over the window at pos, as after a pop-up or a
    // box that lay under it closed.
    Action pointerEntered(const QPointF &pos, int tile);
    // The pointer is over another window, or off the screen's windows.
    void pointerLeft() { m_pointer.reset(); }
    // Where the pointer is over the grid's window, if it is.
    std::optional<QPointF> pointer() const { return m_pointer; }
    // The wheel over the grid or over a widget on it, at pos.
    Action wheel(const QPointF &pos, Focus focus);
    // The view has moved under the pointer: tile is what lies under it now.
    Action viewMoved(int tile) const;

private:
    enum class Landed { Nowhere, Grid, Elsewhere };
    struct Press
    {
        Landed landed = Landed::Nowhere;
        quint64 timestamp = 0;
        // Taken by a pop-up: no widget takes it after it.
        bool sealed = false;
        bool afterClosedWindow = false;
    };

    // Whether the press at timestamp is the last one the application heard of.
    bool heard(quint64 timestamp) const;
    // Whether the press at timestamp came within the double-click time of
    // the press before it.
    bool soonAfter(const Press &first, quint64 timestamp) const;
    // Whether a press of a placing key repeats one held down: after its
    // first press the key may have gone to a box or a dialog that has gone.
    bool repeatsHeldKey(const KeyInput &key) const;

    const TileCursor &m_cursor;
    int m_doubleClickInterval = 400;

    // The last press in the application and the one before it.
    Press m_lastPress;
    Press m_pressBefore;
    // The tile of a press on the grid that its release may make a click.
    int m_pressedTile = -1;

    std::optional<QPointF> m_pointer;

    // The placing key that the grid saw go down and not yet up, 0 for none.
    int m_downKey = 0;
    // The release of a placing key that the grid itself got last, when no
    // press has come since, with its time: X11 repeats a held key as a
    // release and a press at one time, which Qt reports as a repeat only
    // when it finds the press already queued.
    int m_releasedKey = 0;
    quint64 m_releasedAt = 0;
};
