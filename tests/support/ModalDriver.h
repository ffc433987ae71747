// SPDX-License-Identifier: MIT
#pragma once

// Answers the modal widgets that the window opens, as a person would: the
// file dialogs, the message and error boxes, and a guard that closes the ones
// nobody answers, so that an unexpected box fails a test instead of hanging
// it.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFileDialog;
class QTimer;
class QWidget;
class TForm1;

namespace ModalDriver {

// The caption that every box must carry, spelled out rather than taken from
// the program, so that a wrong title in the program shows.
inline const char ExpectedTitle[] = "Varnik's Q9 Special Stage Editor";

// Runs answer on the next modal widget that opens (polling from a timer), as
// a person would answer it. Several calls queue up in order.
void whenModal(std::function<void(QWidget *modal)> answer);

// whenModal for a file dialog: anything else is closed with a warning, and
// answer does not run.
void whenFileDialog(std::function<void(QFileDialog *dialog)> answer);

// Types name into the dialog's name field, as it stands (a full path or a
// bare name that the dialog resolves in its current folder), and presses
// Return; a dialog without a name field is rejected.
void acceptFileDialog(QFileDialog *dialog, const QString &name);
// Types name (if any) into the name field, then presses Escape: a name typed
// before a cancel must not count as chosen.
void cancelFileDialog(QFileDialog *dialog, const QString &typed = QString());

// What a file dialog showed when it opened.
struct FileDialogSeen
{
    bool seen = false;
    QString objectName;
    QString nameField;
    QString directory;
};
enum class DialogAnswer { Accept, Cancel };
// Answers the next file dialog with acceptFileDialog or cancelFileDialog,
// noting first what it showed in seen when one is given.
void answerFileDialog(const QString &name, DialogAnswer answer = DialogAnswer::Accept,
                      std::shared_ptr<FileDialogSeen> seen = nullptr);

// What an answered message box showed.
struct Box
{
    bool seen = false;
    QString className;
    QString objectName;
    QString caption;
    QString text;
    int icon = -1; // QMessageBox::Icon
    QStringList buttons;
    bool okButton = false;
};
// Answers the next modal widget as a message box: notes what it shows and
// presses OK, or rejects it when it has no OK button. Anything but a message
// box is closed, with a warning.
void answerBox(std::shared_ptr<Box> box);
// The same for every modal widget from now on, each added to boxes.
void answerEveryBox(std::shared_ptr<QList<Box>> boxes);
// How a box differs from one with this text and icon, the program's caption
// and one OK button; empty when it does not.
QString boxMismatch(const Box &box, const QString &text, int icon);

// Builds the real main window on the pictures in pictureFolder (the
// program's folder when empty), its open dialog answered as the test has
// queued (whenFileDialog, answerFileDialog). The window is not shown.
// Returns null when construction threw. Every window of the tests is built
// here.
std::unique_ptr<TForm1> buildForm(const QString &pictureFolder = QString());
// buildForm, its open dialog answered with layoutPath.
std::unique_ptr<TForm1> createForm(const QString &layoutPath,
                                   const QString &pictureFolder = QString());

// Whether every queued answer has been given.
bool allAnswered();
// Uses up answers that no modal widget took, so that they cannot answer the
// next test's boxes. Returns how many there were.
int discardPendingAnswers();

// Closes modal widgets that stay open with no answer given to them, so that a
// box the test did not expect fails the test instead of hanging it.
class ModalGuard
{
public:
    ModalGuard();
    ~ModalGuard();
    ModalGuard(const ModalGuard &) = delete;
    ModalGuard &operator=(const ModalGuard &) = delete;

    // One line for each widget that was closed.
    const QStringList &unexpected() const { return m_unexpected; }

private:
    QTimer *m_timer;
    QWidget *m_candidate = nullptr;
    // Since when the candidate stands open: a monotonic clock, so that a
    // change of the wall clock can neither close a box early nor keep it open.
    QElapsedTimer m_since;
    QStringList m_unexpected;
};

} // namespace ModalDriver
