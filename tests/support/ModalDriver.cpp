#include "ModalDriver.h"

#include <Unit1.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>

namespace ModalDriver {

namespace {

std::deque<std::function<void(QWidget *)>> &queue()
{
    static std::deque<std::function<void(QWidget *)>> answers;
    return answers;
}

QTimer *poller()
{
    static QTimer *timer = [] {
        auto *t = new QTimer(qApp);
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || queue().empty())
                return;
            // One answer each time a modal widget opens.
            if (modal->property("q9answered").toBool())
                return;
            modal->setProperty("q9answered", true);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                QObject::connect(dialog, &QDialog::finished, modal,
                                 [modal] { modal->setProperty("q9answered", false); });
            auto answer = std::move(queue().front());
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

} // namespace

void whenModal(std::function<void(QWidget *)> answer)
{
    queue().push_back(std::move(answer));
    poller()->start();
}

void answerFileDialog(const QString &name)
{
    whenModal([name](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            qWarning("expected a file dialog, found %s", modal->metaObject()->className());
            modal->close();
            return;
        }
        if (name.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Set rather than typed: typing a path opens the name completer's
        // popup, which would take the Return key.
        edit->setFocus();
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

void answerMessageBox(std::shared_ptr<BoxSeen> seen)
{
    whenModal([seen](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            qWarning("expected a message box, found %s", modal->metaObject()->className());
            modal->close();
            return;
        }
        seen->caption = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->seen = true;
        box->button(QMessageBox::Ok)->click();
    });
}

std::unique_ptr<TForm1> createForm(const QString &layoutPath)
{
    answerFileDialog(layoutPath);
    try {
        return std::make_unique<TForm1>();
    } catch (...) {
        return nullptr;
    }
}

bool allAnswered()
{
    return queue().empty();
}

} // namespace ModalDriver
