// SPDX-License-Identifier: MIT
#include "ObjectCatalogue.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>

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

void ShowPickedLabel(QComboBox *picker)
{
    // No entry (-1) has no label: a click would place a code that has none.
    const QString label = picker->itemText(picker->currentIndex());
    // Left alone when it shows the label already, as a click after a choice
    // finds it: even moving its cursor would repaint the field on every click.
    if (picker->currentText() == label)
        return;
    picker->setEditText(label);
    if (QLineEdit *edit = picker->lineEdit())
        edit->home(false);
}

void FitDropDownToLabels(QComboBox *picker)
{
    QAbstractItemView *list = picker->view();
    // The widest row as the list's own delegate and font draw it, margins
    // included.
    const int rows = list->sizeHintForColumn(0);
    const int scrollBar =
        list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list->verticalScrollBar());
    list->setMinimumWidth(rows + scrollBar + 2 * list->frameWidth());
}

QString LookupEntryLabel(const QComboBox *lookup, int code)
{
    return code >= 0 && code < lookup->count() ? lookup->itemText(code) : QString();
}

PickerSelectionKeeper::PickerSelectionKeeper(QComboBox *picker) : QObject(picker), m_picker(picker)
{
    if (QLineEdit *edit = picker->lineEdit())
        connect(edit, &QLineEdit::textEdited, this, &PickerSelectionKeeper::textEdited);
    picker->installEventFilter(this);
}

bool PickerSelectionKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // After the picker's own handling of the focus out, which may still
    // choose the entry that its completion shows.
    if (watched == m_picker && event->type() == QEvent::FocusOut) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_picker->hasFocus())
                    ShowPickedLabel(m_picker);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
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
