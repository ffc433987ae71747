#include "ObjectCatalogue.h"

#include <QComboBox>
#include <QLineEdit>

int PickerIndex(const QComboBox *picker)
{
    return picker->currentIndex();
}

QString LookupLabel(QComboBox *lookup, int code)
{
    // A position the list does not have leaves it with no entry and an empty
    // text.
    const int position = code >= 0 && code < lookup->count() ? code : -1;
    if (lookup->currentIndex() != position)
        lookup->setCurrentIndex(position);
    // The list starts with no entry but a text of its own, which goes too.
    if (position < 0 && !lookup->currentText().isEmpty())
        lookup->setEditText(QString());
    return lookup->currentText();
}

QString LookupEntryLabel(const QComboBox *lookup, int code)
{
    return code >= 0 && code < lookup->count() ? lookup->itemText(code) : QString();
}

PickerSelectionKeeper::PickerSelectionKeeper(QComboBox *picker) : QObject(picker), m_picker(picker)
{
    if (QLineEdit *edit = picker->lineEdit())
        connect(edit, &QLineEdit::textEdited, this, &PickerSelectionKeeper::textEdited);
}

void PickerSelectionKeeper::textEdited(const QString &text)
{
    const int index = m_picker->findText(text, Qt::MatchExactly);
    if (index >= 0 && index != m_picker->currentIndex())
        m_picker->setCurrentIndex(index);
}

FixedRowHeightDelegate::FixedRowHeightDelegate(int rowHeight, QObject *parent)
    : QStyledItemDelegate(parent), m_rowHeight(rowHeight)
{}

QSize FixedRowHeightDelegate::sizeHint(const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_rowHeight);
}
