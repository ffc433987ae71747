#pragma once

// What the window tests share on top of the shared fixtures: the frame of
// each case, the answers that look at a box or dialog before closing it and a
// guard against boxes that nobody expected.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QAction;
class QFileDialog;
class QTemporaryDir;
class QTimer;
class QWidget;
class TForm1;

namespace FormTest {

// The caption that every box must carry, spelled out rather than taken from
// the program, so that a wrong title in the program shows.
inline const char ExpectedTitle[] = "Varnik's Q9 Special Stage Editor";

// Pseudo-random bytes that differ from one seed to the next, so that a byte at
// the wrong offset or from the wrong file shows.
QByteArray codes(int size, int seed);

// The temporary folder by its canonical path, as the window names its files.
QString canonicalPath(const QTemporaryDir &dir);

// What an answered message box showed.
struct BoxInfo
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
// How a box differs from one with this text and icon, the program's caption
// and one OK button; empty when it does not.
QString boxMismatch(const BoxInfo &box, const QString &text, int icon);

// Answers the next modal widget as a message box: notes what it shows and
// presses OK, or rejects it when it has no OK button.
void answerBox(std::shared_ptr<BoxInfo> info);

// What a file dialog showed when it opened.
struct FileDialogInfo
{
    bool seen = false;
    QString objectName;
    QString nameField;
    QString directory;
};
// Answers the next file dialog: notes its name field and folder, then either
// types name and accepts, or types name (if any) and presses Escape.
void answerFileDialog(std::shared_ptr<FileDialogInfo> info, const QString &name,
                      bool cancel = false);
// The same steps, for an answer that first looks at the dialog.
void acceptFileDialog(QFileDialog *dialog, const QString &name);
void cancelFileDialog(QFileDialog *dialog, const QString &typed);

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
    qint64 m_since = 0;
    QStringList m_unexpected;
};

// Uses up answers that no modal widget took, so that they cannot answer the
// next test's boxes. Returns how many there were.
int discardPendingAnswers();

// The menu command of that name, or null (with a warning) when the window has
// none or it is disabled.
QAction *enabledAction(TForm1 *form, const char *name);

// Once for a window test program: every box takes the program's caption, and
// the file dialogs keep their last folder in settings of the tests' own
// instead of the user's.
void initWindowTests();
// Each case begins as the program does, with an empty store, and under a new
// guard; it ends with the checks that every answer it queued was taken and
// that no box it did not answer stayed open.
void beginCase(std::optional<ModalGuard> &guard);
void endCase(std::optional<ModalGuard> &guard);

} // namespace FormTest
