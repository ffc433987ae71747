// SPDX-License-Identifier: MIT
#include "view/GridInputController.h"

#include "view/TileCursor.h"

using Action = GridInputController::Action;
using Kind = GridInputController::Action::Kind;

namespace {

bool placingKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

Action nameTile(int tile)
{
    return tile >= 0 ? Action{Kind::Name, tile} : Action{};
}

} // namespace

Action GridInputController::keyPress(const KeyInput &key, Focus focus, int pageRows)
{
    // Keys that the picker, its list or any other widget leaves alone travel
    // up to the grid: they are not the grid's.
    if (focus != Focus::Grid)
        return {Kind::PassOn};
    // The keypad's Enter carries the keypad's flag; it is no modifier that
    // the user holds.
    const Qt::KeyboardModifiers modifiers = key.modifiers & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && placingKey(key.key)) {
        const bool repeat = key.autoRepeat || repeatsHeldKey(key);
        m_downKey = key.key;
        m_releasedKey = 0;
        if (repeat)
            return {};
        return {Kind::Place, m_cursor.index()};
    }
    m_releasedKey = 0;
    const TileCursor::Move move = TileCursor::moveFor(key.key, key.modifiers);
    if (move == TileCursor::Move::None)
        return {Kind::PassOn};
    const bool page = move == TileCursor::Move::PageUp || move == TileCursor::Move::PageDown;
    return {Kind::MoveCursor, m_cursor.target(move, page ? pageRows : 1)};
}

void GridInputController::keyRelease(const KeyInput &key, Focus focus)
{
    if (!placingKey(key.key))
        return;
    // Up, wherever it went up.
    if (key.key == m_downKey)
        m_downKey = 0;
    // A release that came up from a widget on the grid, which left it
    // alone, pairs with no press of the grid's.
    if (focus == Focus::Grid) {
        m_releasedKey = key.key;
        m_releasedAt = key.timestamp;
    } else {
        m_releasedKey = 0;
    }
}

void GridInputController::gridFocused()
{
    m_downKey = 0;
    m_releasedKey = 0;
}

bool GridInputController::repeatsHeldKey(const KeyInput &key) const
{
    // What comes after the first press of a held key was meant for a dialog
    // or a box that has gone, or is too much: a press of a key that the
    // grid saw go down and never up, or the press of X11's pair, which comes
    // right after the release, at its time.
    if (key.key == m_downKey)
        return true;
    return key.key == m_releasedKey && key.timestamp != 0 && key.timestamp == m_releasedAt;
}

void GridInputController::pressInApplication(quint64 timestamp, bool toPopup,
                                             bool afterClosedWindow)
{
    // A press that a pop-up hands on again comes with the time it had.
    if (heard(timestamp))
        return;
    m_pressBefore = m_lastPress;
    m_lastPress = {Landed::Elsewhere, timestamp, toPopup, afterClosedWindow};
    m_pressedTile = -1;
}

Action GridInputController::press(const PointerInput &pointer, Focus)
{
    const bool pressHeard = heard(pointer.timestamp);
    // The press that closed a pop-up, handed on to the grid; or the second
    // press of a double-click whose first closed a pop-up or a box. Neither
    // was aimed at the grid, nor is a double-click that begins with it.
    if (pressHeard && (m_lastPress.sealed || (m_lastPress.afterClosedWindow &&
                                              soonAfter(m_pressBefore, pointer.timestamp)))) {
        m_pressedTile = -1;
        return {};
    }
    if (!pressHeard)
        m_pressBefore = m_lastPress;
    m_lastPress = {Landed::Grid, pointer.timestamp, false};
    if (pointer.button == Qt::LeftButton)
        m_pressedTile = pointer.tile;
    return {};
}

bool GridInputController::heard(quint64 timestamp) const
{
    // The window system's press comes before the widget's event of it,
    // unless the event was sent to the grid alone.
    return m_lastPress.landed != Landed::Nowhere && timestamp == m_lastPress.timestamp;
}

bool GridInputController::soonAfter(const Press &first, quint64 timestamp) const
{
    return first.landed != Landed::Nowhere && timestamp >= first.timestamp &&
           timestamp - first.timestamp < quint64(m_doubleClickInterval);
}

Action GridInputController::doubleClick(const PointerInput &pointer, Focus)
{
    // The double-click stands for its second press; its first press is the
    // one before that.
    const bool secondHeard = heard(pointer.timestamp);
    const Press first = secondHeard ? m_pressBefore : m_lastPress;
    const bool firstOnGrid = first.landed == Landed::Grid && soonAfter(first, pointer.timestamp);
    if (!secondHeard)
        m_pressBefore = m_lastPress;
    m_lastPress = {Landed::Grid, pointer.timestamp, false};
    if (pointer.button == Qt::LeftButton)
        m_pressedTile = firstOnGrid ? pointer.tile : -1;
    return {};
}

Action GridInputController::release(const PointerInput &pointer, Focus)
{
    if (pointer.button != Qt::LeftButton)
        return {};
    const int pressed = m_pressedTile;
    m_pressedTile = -1;
    if (pressed >= 0 && pressed == pointer.tile)
        return {Kind::Place, pressed};
    return {};
}

Action GridInputController::pointerMoved(const QPointF &pos, int tile)
{
    m_pointer = pos;
    return nameTile(tile);
}

Action GridInputController::pointerEntered(const QPointF &pos, int tile)
{
    m_pointer = pos;
    return nameTile(tile);
}

Action GridInputController::wheel(const QPointF &pos, Focus)
{
    // The wheel scrolls the view wherever the keyboard is, and names
    // nothing itself: the view that moves under the pointer does.
    m_pointer = pos;
    return {Kind::ScrollView};
}

Action GridInputController::viewMoved(int tile) const
{
    return m_pointer ? nameTile(tile) : Action{};
}
