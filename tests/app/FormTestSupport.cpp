/*
 * Queues answers for the modal boxes and dialogs that a window test provokes, and frames each case
 * so that a missing or surplus one fails it. An answer must be queued before the action that opens
 * its widget, because a modal exec() blocks the caller; the callback then runs inside that nested
 * loop and fills a shared struct that the test reads afterwards. Beside this, ModalGuard polls for
 * widgets left open. endCase brings both together: it drains the queue, then checks what the guard
 * closed.
 */
#include "FormTestSupport.h"

#include <ErrorBox.h>
#include <Fixtures.h>
#include <Layout.h>
#include <ModalDriver.h>
#include <Unit1.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace FormTest {

// Takes the top byte of a multiplicative hash in 32-bit unsigned arithmetic, which wraps by
// definition, so the same arguments give the same bytes on each run. With seed 0, byte 0 is
// 0x9E3779B1 >> 24 = 0x9E and byte 1, after wrapping, 0x3C.
QByteArray codes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        const quint32 hash = (quint32(i) + 1u) * 2654435761u + quint32(seed) * 40503u;
        bytes[i] = char(hash >> 24);
    }
    return bytes;
}

// Empty if the folder no longer exists, as QDir can then resolve nothing.
QString canonicalPath(const QTemporaryDir &dir)
{
    return QDir(dir.path()).canonicalPath();
}

// Collects all differences instead of stopping at the first, so one failed comparison shows them
// together. A box that never opened is reported alone, since its fields hold only defaults.
QString boxMismatch(const BoxInfo &box, const QString &text, int icon)
{
    if (!box.seen)
        return QStringLiteral("no box opened");
    QStringList lines;
    if (box.className != u"QMessageBox")
        lines << QStringLiteral("a %1 opened").arg(box.className);
    if (box.caption != QLatin1String(ExpectedTitle))
        lines << QStringLiteral("caption \"%1\"").arg(box.caption);
    if (box.text != text)
        lines << QStringLiteral("text \"%1\"").arg(box.text);
    if (box.icon != icon)
        lines << QStringLiteral("icon %1").arg(box.icon);
    if (box.buttons.size() != 1 || !box.okButton)
        lines << QStringLiteral("buttons %1").arg(box.buttons.join(u','));
    return lines.join(QStringLiteral("; "));
}

// The struct is shared because the callback may run after the caller has returned.
void answerBox(std::shared_ptr<BoxInfo> info)
{
    ModalDriver::whenModal([info](QWidget *modal) {
        info->seen = true;
        info->className = QString::fromLatin1(modal->metaObject()->className());
        info->objectName = modal->objectName();
        info->caption = modal->windowTitle();
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Another kind of widget is closed with seen already set, so boxMismatch can name its
        // class.
        if (!box) {
            modal->close();
            return;
        }
        info->text = box->text();
        info->icon = box->icon();
        const auto buttons = box->buttons();
        for (QAbstractButton *button : buttons)
            info->buttons << button->text();
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        info->okButton = ok != nullptr;
        // Clicked last: the click ends the box's exec(), after which the box may be gone.
        if (ok)
            ok->click();
        else
            box->reject();
    });
}

void acceptFileDialog(QFileDialog *dialog, const QString &name)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit) {
        dialog->reject();
        return;
    }
    // Set rather than typed: typing a path opens the name completer's popup,
    // which would take the Return key.
    edit->setFocus();
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

void cancelFileDialog(QFileDialog *dialog, const QString &typed)
{
    if (!typed.isEmpty()) {
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(typed);
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
}

void answerFileDialog(std::shared_ptr<FileDialogInfo> info, const QString &name, bool cancel)
{
    ModalDriver::whenModal([info, name, cancel](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        info->seen = true;
        info->objectName = dialog->objectName();
        // Read before anything is typed, so this is the text that the dialog opened with.
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            info->nameField = edit->text();
        info->directory = dialog->directory().absolutePath();
        if (cancel)
            cancelFileDialog(dialog, name);
        else
            acceptFileDialog(dialog, name);
    });
}

namespace {

QString describe(QWidget *modal)
{
    QString text = QString::fromLatin1(modal->metaObject()->className()) + u' ' +
                   modal->objectName() + QStringLiteral(" \"") + modal->windowTitle() + u'"';
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        text += QStringLiteral(": ") + box->text();
    return text;
}

} // namespace

// The timer also fires in the nested loop of a modal exec(), which is how the guard can act while
// the test itself is blocked.
ModalGuard::ModalGuard() : m_timer(new QTimer)
{
    m_timer->setInterval(50);
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            m_candidate = nullptr;
            return;
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // m_candidate is only compared, not dereferenced, as the widget may be deleted between two
        // ticks.
        if (modal != m_candidate) {
            m_candidate = modal;
            m_since = now;
            return;
        }
        // The driver answers a widget within moments, or never: not one with
        // no answer queued. One that it answered may take its time to close,
        // as an answer can wait for the dialog to list a folder.
        const bool answered = modal->property("q9answered").toBool();
        if (now - m_since < (answered ? 15000 : 3000))
            return;
        // Described before it is closed, which may delete it. Clearing the candidate gives a
        // widget that stays open a new full wait.
        m_unexpected << describe(modal);
        m_candidate = nullptr;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    m_timer->start();
}

ModalGuard::~ModalGuard()
{
    delete m_timer;
}

int discardPendingAnswers()
{
    int discarded = 0;
    // The decoy is a plain QDialog, so the answers queued by this code just close it. The bound of
    // 20 ends the loop if the queue does not empty.
    while (!ModalDriver::allAnswered() && discarded < 20) {
        QDialog decoy;
        decoy.setObjectName(QStringLiteral("decoy"));
        // Each answer closes the decoy; the timer only ends a wait that an
        // answer somehow left open.
        QTimer::singleShot(1000, &decoy, &QDialog::reject);
        decoy.exec();
        ++discarded;
    }
    return discarded;
}

QAction *enabledAction(TForm1 *form, const char *name)
{
    auto *action = form->findChild<QAction *>(QLatin1String(name));
    if (!action) {
        qWarning("the window has no command %s", name);
        return nullptr;
    }
    if (!action->isEnabled()) {
        qWarning("the command %s is disabled", name);
        return nullptr;
    }
    return action;
}

void initWindowTests()
{
    QCoreApplication::setApplicationName(QLatin1String(ApplicationTitle));
    QStandardPaths::setTestModeEnabled(true);
}

void beginCase(std::optional<ModalGuard> &guard)
{
    Fixtures::setStore(QByteArray(LayoutSize, '\0'));
    guard.emplace();
}

void endCase(std::optional<ModalGuard> &guard)
{
    // Read before the queue is drained, which would hide the missing box.
    const bool answered = ModalDriver::allAnswered();
    discardPendingAnswers();
    const QStringList unexpected = guard->unexpected();
    // Reset before the checks: a failed QVERIFY2 returns at once and would leave the guard's timer
    // running. The list was copied out first, as unexpected() returns a reference into the guard.
    guard.reset();
    QVERIFY2(answered, "a dialog or box that the test answers did not open");
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

} // namespace FormTest
