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

// Keeps an editable picker on a real entry: typed text that names an entry
// selects it. Any other text leaves the entry last selected (Qt's editable
// combo box never drops its selection for typed text), so that what a click
// places is always one of the named objects.
class PickerSelectionKeeper : public QObject
{
    Q_OBJECT

public:
    explicit PickerSelectionKeeper(QComboBox *picker);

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
