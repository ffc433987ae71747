#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TForm1;

namespace ModalDriver {

// Runs answer on the next modal widget that opens (polling from a timer), as
// a person would answer it. Several calls queue up in order.
void whenModal(std::function<void(QWidget *modal)> answer);

// Answers the next file dialog: types name into its name field and accepts,
// or, for an empty name, cancels it. name is typed as it stands (a full path
// or a bare name that the dialog resolves in its current folder).
void answerFileDialog(const QString &name);

// Closes the next message box or error box with OK, keeping its caption,
// text and icon for the caller.
struct BoxSeen
{
    QString caption;
    QString text;
    int icon = -1; // QMessageBox::Icon
    bool seen = false;
};
void answerMessageBox(std::shared_ptr<BoxSeen> seen);

// Builds the real main window, answering its open dialog with layoutPath.
// The window is not shown. Returns null when construction threw.
std::unique_ptr<TForm1> createForm(const QString &layoutPath);

// Whether every queued answer has been given.
bool allAnswered();

} // namespace ModalDriver
