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

PickerSelectionKeeper::PickerSelectionKeeper(QComboBox *picker)
    : QObject(picker), m_picker(picker), m_lastIndex(picker->currentIndex())
{
    if (QLineEdit *edit = picker->lineEdit())
        connect(edit, &QLineEdit::textEdited, this, &PickerSelectionKeeper::textEdited);
    connect(picker, &QComboBox::currentIndexChanged, this, &PickerSelectionKeeper::indexChanged);
}

void PickerSelectionKeeper::textEdited(const QString &text)
{
    const int index = m_picker->findText(text, Qt::MatchExactly);
    if (index >= 0 && index != m_picker->currentIndex())
        m_picker->setCurrentIndex(index);
}

void PickerSelectionKeeper::indexChanged(int index)
{
    if (index >= 0) {
        m_lastIndex = index;
        return;
    }
    // Qt drops the selection in some edits; take the last entry back without
    // touching the text being typed.
    if (m_lastIndex >= 0 && m_lastIndex < m_picker->count()) {
        const QString text = m_picker->currentText();
        m_picker->setCurrentIndex(m_lastIndex);
        if (m_picker->isEditable())
            m_picker->setEditText(text);
    }
}

FixedRowHeightDelegate::FixedRowHeightDelegate(int rowHeight, QObject *parent)
    : QStyledItemDelegate(parent), m_rowHeight(rowHeight)
{}

QSize FixedRowHeightDelegate::sizeHint(const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_rowHeight);
}
