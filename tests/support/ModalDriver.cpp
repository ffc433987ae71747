// SPDX-License-Identifier: MIT
#include "tests/support/ModalDriver.h"

#include "app/Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>

namespace ModalDriver {

namespace {

// Answers modal widgets while the code that opened them is blocked in its own event loop.
// whenModal puts a function in a queue, and a timer that also fires in nested event loops hands
// each modal widget that appears to the function at the front. The helpers for file dialogs and
// message boxes build on whenModal and pass back what they saw through shared pointers. An answer
// is best queued before the call that opens its widget, since that call does not return until the
// widget closes. ModalGuard is a separate, slower timer that closes and records widgets left open.
std::deque<std::function<void(QWidget *)>> &queue()
{
    static std::deque<std::function<void(QWidget *)>> answers;
    return answers;
}

QTimer *poller()
{
    static QTimer *timer = [] {
        // Made on first use and owned by the application object, so a QApplication must exist by
        // then, and the static pointer is good only as long as that application lives.
        auto *t = new QTimer(qApp);
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [] {
            QWidget *modal = QApplication::activeModalWidget();
            // With an empty queue the widget is not marked, so an answer queued later can still
            // reach it.
            if (!modal || !modal->isVisible() || queue().empty())
                return;
            // One answer each time a modal widget opens.
            if (modal->property("q9answered").toBool())
                return;
            // The mark lives on the widget, so the ticks that follow while it is still open do not
            // spend further answers on it. For a dialog, finished clears it, so the same object
            // can be answered again when it is shown again.
            modal->setProperty("q9answered", true);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                QObject::connect(dialog, &QDialog::finished, modal,
                                 [modal] { modal->setProperty("q9answered", false); });
            auto answer = std::move(queue().front());
            // Removed before it runs, so that a widget opened by the answer itself gets the next
            // one in the queue.
            queue().pop_front();
            // Given from a call of its own rather than from here: an answer
            // can open another modal widget (a question during a dialog's
            // accept), and this timer does not fire again while its handler
            // runs, so that widget would never get its answer.
            QTimer::singleShot(0, modal, [answer = std::move(answer), target = QPointer(modal)] {
                if (target)
                    answer(target);
            });
        });
        return t;
    }();
    return timer;
}

QLineEdit *nameField(QFileDialog *dialog)
{
    // This is the object name of the line edit in Qt's own file dialog. The result is null when
    // the dialog has no such child, which the callers check.
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// Notes what the box shows and closes it.
Box answered(QWidget *modal)
{
    Box box;
    box.seen = true;
    box.className = QString::fromLatin1(modal->metaObject()->className());
    box.objectName = modal->objectName();
    box.caption = modal->windowTitle();
    auto *messageBox = qobject_cast<QMessageBox *>(modal);
    if (!messageBox) {
        // The box keeps the class name and caption, from which boxMismatch can tell what opened
        // instead. The widget is closed so that the code waiting on it goes on.
        qWarning("expected a message box, found %s", modal->metaObject()->className());
        modal->close();
        return box;
    }
    box.text = messageBox->text();
    box.icon = messageBox->icon();
    const auto buttons = messageBox->buttons();
    for (QAbstractButton *button : buttons)
        box.buttons << button->text();
    QAbstractButton *ok = messageBox->button(QMessageBox::Ok);
    box.okButton = ok != nullptr;
    // Either way the box closes, so a box without an OK button cannot block the test; okButton
    // records which way it was.
    if (ok)
        ok->click();
    else
        messageBox->reject();
    return box;
}

QString describe(QWidget *modal)
{
    QString text = QString::fromLatin1(modal->metaObject()->className()) + u' ' +
                   modal->objectName() + QStringLiteral(" \"") + modal->windowTitle() + u'"';
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        text += QStringLiteral(": ") + box->text();
    return text;
}

} // namespace

void whenModal(std::function<void(QWidget *)> answer)
{
    queue().push_back(std::move(answer));
    // On a timer already running, start() only begins its 10 ms interval anew.
    poller()->start();
}

void whenFileDialog(std::function<void(QFileDialog *)> answer)
{
    whenModal([answer = std::move(answer)](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // A widget of the wrong kind still uses up the answer, so the answers behind it move on to
        // the widgets that open next.
        if (!dialog) {
            qWarning("expected a file dialog, found %s", modal->metaObject()->className());
            modal->close();
            return;
        }
        answer(dialog);
    });
}

void acceptFileDialog(QFileDialog *dialog, const QString &name)
{
    QLineEdit *edit = nameField(dialog);
    if (!edit) {
        qWarning("the file dialog has no name field");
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
        if (QLineEdit *edit = nameField(dialog))
            edit->setText(typed);
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
}

void answerFileDialog(const QString &name, DialogAnswer answer,
                      std::shared_ptr<FileDialogSeen> seen)
{
    whenFileDialog([name, answer, seen](QFileDialog *dialog) {
        // Noted before the dialog is answered, so the name and folder are those it opened with and
        // not those the answer puts in.
        if (seen) {
            seen->seen = true;
            seen->objectName = dialog->objectName();
            if (QLineEdit *edit = nameField(dialog))
                seen->nameField = edit->text();
            seen->directory = dialog->directory().absolutePath();
        }
        if (answer == DialogAnswer::Cancel)
            cancelFileDialog(dialog, name);
        else
            acceptFileDialog(dialog, name);
    });
}

void answerBox(std::shared_ptr<Box> box)
{
    whenModal([box](QWidget *modal) { *box = answered(modal); });
}

void answerEveryBox(std::shared_ptr<QList<Box>> boxes)
{
    whenModal([boxes](QWidget *modal) {
        boxes->append(answered(modal));
        // Queues itself again once the box is closed, at the back, behind answers already waiting.
        // From then on the queue does not run empty by itself, and allAnswered() stays false.
        answerEveryBox(boxes);
    });
}

QString boxMismatch(const Box &box, const QString &text, int icon)
{
    if (!box.seen)
        return QStringLiteral("no box opened");
    QStringList lines;
    // An exact match, so a subclass of QMessageBox is reported here even though answered() could
    // read its text and buttons.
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

std::unique_ptr<TForm1> buildForm(const QString &pictureFolder)
{
    try {
        return std::make_unique<TForm1>(pictureFolder);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<TForm1> createForm(const QString &layoutPath, const QString &pictureFolder)
{
    // Queued first, so that a file dialog opened inside the constructor finds its answer waiting.
    // If none opens, the answer stays in the queue.
    answerFileDialog(layoutPath);
    return buildForm(pictureFolder);
}

bool allAnswered()
{
    return queue().empty();
}

int discardPendingAnswers()
{
    int discarded = 0;
    // The queue is emptied by the usual route: each turn opens a dialog for the next answer to
    // close. The limit of 20 ends the loop for answers that queue themselves again, as those of
    // answerEveryBox do.
    while (!allAnswered() && discarded < 20) {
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

ModalGuard::ModalGuard() : m_timer(new QTimer)
{
    m_timer->setInterval(50);
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            m_candidate = nullptr;
            return;
        }
        // The time counts from the tick that first saw this widget; another widget on top starts
        // it afresh.
        if (modal != m_candidate) {
            m_candidate = modal;
            m_since.start();
            return;
        }
        // The driver answers a widget within moments, or never: not one with
        // no answer queued. One that it answered may take its time to close,
        // as an answer can wait for the dialog to list a folder.
        const bool answered = modal->property("q9answered").toBool();
        // A widget without an answer is closed at the first tick after 3 s. If its answer comes
        // after 2 s, the limit becomes 15 s, still counted from the first sighting.
        if (!m_since.hasExpired(answered ? 15000 : 3000))
            return;
        // Described before it is closed, as closing may destroy it.
        m_unexpected << describe(modal);
        // Forgetting the widget starts a new wait, so one that refuses to close is recorded again
        // only after the full time has passed once more.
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
    // The timer's handler uses this guard's members, so the timer must not outlive it.
    delete m_timer;
}

} // namespace ModalDriver
