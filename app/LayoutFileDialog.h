// SPDX-License-Identifier: MIT
#pragma once

#include <QFileDialog>

// A file dialog for layout files that remembers the name last chosen in it
// and offers it again the next time. It opens no file to list it: a file's
// kind and icon come from its name.
class LayoutFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    LayoutFileDialog(QWidget *parent, AcceptMode mode, const QStringList &filters);

    // Shows the dialog modally. Returns true when the user chose a name, which
    // FileName() then holds.
    bool Execute();
    const QString &FileName() const { return m_fileName; }

private:
    // The dialog adds its extension to a typed name that has none. When
    // opening, an existing file of the name as typed is meant instead, unless
    // a file of that name with the extension exists too.
    QString existingWithoutSuffix(const QString &chosen);

    QString m_fileName;
};
