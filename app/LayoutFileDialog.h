#pragma once

#include <QFileDialog>

// A file dialog for layout files that remembers the name last chosen in it
// and offers it again the next time.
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
    QString m_fileName;
};
