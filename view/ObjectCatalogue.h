// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QStyledItemDelegate>

class QComboBox;

// The code of the object chosen in the picker: the position of its selected
// entry (0 to 77), or -1 when no entry is selected.
int PickerIndex(const QComboBox *picker);

// The label of code (0 to 255) as the lookup list names it: the list selects
// the entry at that position, changed only when it holds another, and its
// text is read back. Codes beyond the last entry have the empty label.
QString LookupLabel(QComboBox *lookup, int code);
// The same label read from the lookup list's entries, leaving its selection
// and text alone: for those who must not disturb it, such as a screen reader
// asking for a tile's name.
QString LookupEntryLabel(const QComboBox *lookup, int code);

// Shows in the picker's field the label of its selected entry, the object a
// click places: text typed into the field goes, and the label is shown from
// its beginning, where the code stands. A field that shows the label already
// is left as it is.
void ShowPickedLabel(QComboBox *picker);

// Makes the picker's drop-down list wide enough to show every label whole,
// with its scroll bar and frame; the field keeps its own size.
void FitDropDownToLabels(QComboBox *picker);

// Keeps an editable picker on a real entry: typed text that names an entry
// selects it. Any other text leaves the entry last selected (Qt's editable
// combo box never drops its selection for typed text), so that what a click
// places is always one of the named objects. When the picker loses the focus
// its field shows that entry's label again, so that it never shows one thing
// while a click places another.
class PickerSelectionKeeper : public QObject
{
    Q_OBJECT

public:
    explicit PickerSelectionKeeper(QComboBox *picker);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textEdited(const QString &text);

    QComboBox *m_picker;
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
