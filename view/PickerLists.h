// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QStyledItemDelegate>

class QComboBox;

// The two drop-down lists of the window: the picker, whose entry is the
// object a click places, and the hidden lookup list, which names every code.
namespace PickerLists {

// The code of the object chosen in the picker: the position of its selected
// entry (0 to 77), or -1 when no entry is selected.
int pickerIndex(const QComboBox *picker);

// The label of code (0 to 255) as the lookup list names it: the list selects
// the entry at that position, changed only when it holds another, and its
// text is read back. Codes beyond the last entry have the empty label.
QString lookupLabel(QComboBox *lookup, int code);
// The same label read from the lookup list's entries, leaving its selection
// and text alone: for those who must not disturb it, such as a screen reader
// asking for a tile's name.
QString lookupEntryLabel(const QComboBox *lookup, int code);

// The entry (0 to 77) that text names, -1 for none. Case and the blanks and
// line ends around it do not count. It names an entry when it is the entry's
// label, or the caption's label of that code from the lookup list (as "4A -
// Glass (4 hits)" for the entry "4A - Ghost -> Solid"), or else when it is
// the beginning of one label alone, as the field completes it.
int entryNamedBy(const QComboBox *picker, const QComboBox *lookup, const QString &text);

// The entry that a placement takes now: the one that the picker's field
// names, else the one selected last (-1 for none).
int entryToPlace(const QComboBox *picker, const QComboBox *lookup);

// Selects the entry that the picker's field names; text that names none
// leaves the entry last selected. Every way of placing does this first, so
// that a click, a key and a screen reader's press place the same object.
void resolvePickerText(QComboBox *picker, const QComboBox *lookup);

// Shows in the picker's field the label of its selected entry, the object a
// click places: text typed into the field goes, and the label is shown from
// its beginning, where the code stands. A field that shows the label already
// is left as it is.
void showPickedLabel(QComboBox *picker);

// Makes the picker's drop-down list wide enough to show every label whole,
// with its scroll bar and frame; the field keeps its own size.
void fitDropDownToLabels(QComboBox *picker);

} // namespace PickerLists

// Keeps an editable picker on a real entry: typed text that names an entry
// selects it. Any other text leaves the entry last selected (Qt's editable
// combo box never drops its selection for typed text), so that what a click
// places is always one of the named objects. When the picker loses the focus
// or Return ends the typing, the field's text is resolved as a placement
// resolves it and the field shows that entry's label again, so that it never
// shows one thing while a click places another. Screen readers, which do not
// see the field as a person does, hear from the field's description which
// entry a click places, also while the text names none.
class PickerSelectionKeeper : public QObject
{
    Q_OBJECT

public:
    PickerSelectionKeeper(QComboBox *picker, const QComboBox *lookup);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textEdited(const QString &text);
    // The field's accessible description: what a click places.
    void describePlacement();
    // Resolves the field's text and shows the entry's label, after the
    // picker's own handling of the event, which may still choose the entry
    // that its completion shows.
    void resolveLater(bool focusGone);

    QComboBox *m_picker;
    const QComboBox *m_lookup;
};

// Gives every row of a drop-down list one fixed height.
class FixedRowHeightDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    FixedRowHeightDelegate(int rowHeight, QObject *parent);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_rowHeight;
};
