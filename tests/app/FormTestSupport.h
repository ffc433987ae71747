#pragma once

// What the window tests share: fixture files and folders, the answers that
// look at a box or dialog before closing it, a guard against boxes that nobody
// expected, and acting as an ordinary user.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>
#include <vector>

class QAction;
class QFileDialog;
class QTimer;
class QWidget;
class TForm1;

namespace FormTest {

constexpr uid_t NobodyUid = 65534;
constexpr gid_t NobodyGid = 65534;

// The caption that every box must carry, spelled out rather than taken from
// the program, so that a wrong title in the program shows.
inline const char ExpectedTitle[] = "Varnik's Q9 Special Stage Editor";

// Pseudo-random bytes that differ from one seed to the next, so that a byte at
// the wrong offset or from the wrong file shows.
QByteArray codes(int size, int seed);

// The layout store as bytes, and back.
QByteArray store();
void setStore(const QByteArray &bytes);

bool writeFile(const QString &path, const QByteArray &bytes);
// The file's bytes, or a null array when it cannot be read.
QByteArray readFile(const QString &path);

// Everything in a folder, hidden files too, with what marks a file as touched:
// its bytes, mode, inode and change times.
struct Entry
{
    QByteArray bytes;
    quint32 mode = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const Entry &other) const;
};
using Snapshot = QMap<QString, Entry>;
Snapshot snapshot(const QString &folder);
// A readable account of how two snapshots differ, empty when they agree.
QString differences(const Snapshot &before, const Snapshot &after);

// Whether some descriptor of this process is open on the file.
bool openInProcess(const QString &path);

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

// Acts as the ordinary user nobody until the end of the scope: groups, real
// and effective ids go, root stays the saved id so that it can come back.
// A process that is not root already is an ordinary user.
class Unprivileged
{
public:
    Unprivileged();
    ~Unprivileged();
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_wasRoot = false;
    std::vector<gid_t> m_groups;
};

// Hands the folder and what is in it to nobody, as an ordinary user's own
// files are. Does nothing when not root.
bool giveToNobody(const QString &folder);

} // namespace FormTest
