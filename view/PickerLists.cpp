// SPDX-License-Identifier: MIT
#include "view/PickerLists.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

namespace PickerLists {

int pickerIndex(const QComboBox *picker)
{
    return picker->currentIndex();
}

QString lookupLabel(QComboBox *lookup, int code)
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

int entryNamedBy(const QComboBox *picker, const QComboBox *lookup, const QString &text)
{
    // After every choice and placement the field shows its entry's label, so
    // a click mostly finds it there; the labels differ in their codes, so no
    // other entry can match it in any letter case.
    const int current = picker->currentIndex();
    if (current >= 0 && picker->itemText(current) == text)
        return current;
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return -1;
    const int count = picker->count();
    for (int i = 0; i < count; ++i) {
        if (picker->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; lookup && i < std::min(count, lookup->count()); ++i) {
        if (lookup->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    int completed = -1;
    for (int i = 0; i < count; ++i) {
        if (picker->itemText(i).startsWith(wanted, Qt::CaseInsensitive)) {
            if (completed >= 0)
                return -1;
            completed = i;
        }
    }
    return completed;
}

int entryToPlace(const QComboBox *picker, const QComboBox *lookup)
{
    const int named = entryNamedBy(picker, lookup, picker->currentText());
    return named >= 0 ? named : picker->currentIndex();
}

void resolvePickerText(QComboBox *picker, const QComboBox *lookup)
{
    const int entry = entryToPlace(picker, lookup);
    if (entry != picker->currentIndex())
        picker->setCurrentIndex(entry);
}

void showPickedLabel(QComboBox *picker)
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

void fitDropDownToLabels(QComboBox *picker)
{
    QAbstractItemView *list = picker->view();
    // The widest row as the list's own delegate and font draw it, margins
    // included.
    const int rows = list->sizeHintForColumn(0);
    const int scrollBar =
        list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list->verticalScrollBar());
    list->setMinimumWidth(rows + scrollBar + 2 * list->frameWidth());
}

QString lookupEntryLabel(const QComboBox *lookup, int code)
{
    return code >= 0 && code < lookup->count() ? lookup->itemText(code) : QString();
}

} // namespace PickerLists

PickerSelectionKeeper::PickerSelectionKeeper(QComboBox *picker, const QComboBox *lookup)
    : QObject(picker), m_picker(picker), m_lookup(lookup)
{
    if (QLineEdit *edit = picker->lineEdit()) {
        connect(edit, &QLineEdit::textEdited, this, &PickerSelectionKeeper::textEdited);
        connect(edit, &QLineEdit::returnPressed, this, [this] { resolveLater(false); });
        connect(edit, &QLineEdit::textChanged, this, &PickerSelectionKeeper::describePlacement);
    }
    connect(picker, &QComboBox::currentIndexChanged, this,
            &PickerSelectionKeeper::describePlacement);
    picker->installEventFilter(this);
    describePlacement();
}

void PickerSelectionKeeper::describePlacement()
{
    // Readers say the description of what takes the keyboard on arrival, the
    // picker, and when asked where they are, the field as it is typed in.
    const int entry = PickerLists::entryToPlace(m_picker, m_lookup);
    const QString description =
        entry >= 0 ? QStringLiteral("A click places ") + m_picker->itemText(entry) : QString();
    m_picker->setAccessibleDescription(description);
    if (QLineEdit *edit = m_picker->lineEdit())
        edit->setAccessibleDescription(description);
}

bool PickerSelectionKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picker && event->type() == QEvent::FocusOut)
        resolveLater(true);
    return QObject::eventFilter(watched, event);
}

void PickerSelectionKeeper::resolveLater(bool focusGone)
{
    QMetaObject::invokeMethod(
        this,
        [this, focusGone] {
            // The focus back in the field: the user goes on typing there.
            if (focusGone && m_picker->hasFocus())
                return;
            PickerLists::resolvePickerText(m_picker, m_lookup);
            PickerLists::showPickedLabel(m_picker);
        },
        Qt::QueuedConnection);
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
