// SPDX-License-Identifier: MIT
#include "LayoutFileDialog.h"

#include <QFileInfo>
#include <QLineEdit>

LayoutFileDialog::LayoutFileDialog(QWidget *parent, AcceptMode mode, const QStringList &filters)
    : QFileDialog(parent)
{
    // Qt's own dialog everywhere, so that its texts and settings are the same
    // on every desktop.
    setOption(DontUseNativeDialog);
    // The filters' patterns stay out of their labels, which carry their own.
    setOption(HideNameFilterDetails);
    setAcceptMode(mode);
    // Any name is accepted: a layout that does not exist yet starts empty.
    setFileMode(AnyFile);
    if (mode == AcceptSave)
        setOption(DontConfirmOverwrite);
    setDefaultSuffix(QStringLiteral("bin"));
    setNameFilters(filters);
    selectNameFilter(filters.value(0));
    setSizeGripEnabled(true);
}

bool LayoutFileDialog::Execute()
{
    if (!m_fileName.isEmpty()) {
        selectFile(m_fileName);
    } else if (auto *nameField = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
        // Qt keeps what was typed before a Cancel; no name was chosen yet, so
        // the field starts empty again.
        nameField->clear();
    }
    if (exec() != Accepted)
        return false;
    const QStringList files = selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return false;
    m_fileName = acceptMode() == AcceptOpen ? existingWithoutSuffix(files.first()) : files.first();
    return true;
}

QString LayoutFileDialog::existingWithoutSuffix(const QString &chosen)
{
    // The names as typed, before the dialog added its extension.
    const QString suffix = defaultSuffix();
    setDefaultSuffix(QString());
    const QStringList typed = selectedFiles();
    setDefaultSuffix(suffix);
    if (typed.isEmpty() || typed.first() == chosen)
        return chosen; // the name was taken as it stands
    const QFileInfo withSuffix(chosen), asTyped(typed.first());
    // A file with the extension wins, a link that leads nowhere too; and a
    // name that names nothing stays a new layout with the extension.
    if (withSuffix.exists() || withSuffix.isSymLink() || !asTyped.exists() || asTyped.isDir())
        return chosen;
    return typed.first();
}
