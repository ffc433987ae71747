// SPDX-License-Identifier: MIT
#include "app/LayoutFileDialog.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeDatabase>

namespace {

// Qt's own provider tells a file's kind and icon from its contents, and so
// opens every file that the dialog lists, in the window's thread as well:
// one open that never answers (a stalled share) holds the dialog for ever,
// and each open of a slow one costs its time. This one decides from the
// name alone; folders and drives keep Qt's icons, which need no file
// opened.
class NameIconProvider : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo &info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::icon(info.isDir() ? Folder : File);
        const QIcon themed = QIcon::fromTheme(kindOf(info).iconName());
        return themed.isNull() ? QFileIconProvider::icon(File) : themed;
    }

    QString type(const QFileInfo &info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType kind = kindOf(info);
        return kind.comment().isEmpty() ? kind.name() : kind.comment();
    }

private:
    QMimeType kindOf(const QFileInfo &info) const
    {
        return m_kinds.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_kinds;
};

} // namespace

LayoutFileDialog::LayoutFileDialog(QWidget *parent, AcceptMode mode, const QStringList &filters)
    : QFileDialog(parent)
{
    // Qt's own dialog everywhere, so that its texts and settings are the same
    // on every desktop.
    setOption(DontUseNativeDialog);
    // No file is opened but the one chosen. The dialog's file list asks the
    // provider from a thread of its own until the dialog's last child is
    // gone, so the provider lives as long as the process; one serves all.
    static NameIconProvider *const provider = new NameIconProvider;
    setIconProvider(provider);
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
