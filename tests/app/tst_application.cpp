// SPDX-License-Identifier: MIT
// The application object: an error that escapes an event handler shows in the
// error box, and the event loop goes on. QTEST_MAIN would make a plain
// QApplication, so this program makes the program's own.

#include "app/Application.h"
#include "app/ApplicationTitle.h"
#include "exception/Exception.h"
#include "tests/support/ModalDriver.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <stdexcept>

using namespace ModalDriver;

namespace {

const QEvent::Type ThrowEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type FollowEvent = QEvent::Type(QEvent::registerEventType());

enum class Thrown { Exception, StandardException };
enum class Receiver { Object, WidgetKeyPress, TimerSlot };

void throwError(Thrown thrown, const QString &message)
{
    if (thrown == Thrown::Exception)
        throw Exception(message);
    throw std::runtime_error(message.toStdString());
}

// Throws from its handler for one kind of event (and, as a widget, from its
// key press) and counts another.
template <class Base> class Target : public Base
{
public:
    Target(Thrown thrown, QString message) : m_thrown(thrown), m_message(std::move(message)) {}
    int followed = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == ThrowEvent)
            throwError(m_thrown, m_message);
        if (event->type() == FollowEvent) {
            ++followed;
            return true;
        }
        return Base::event(event);
    }

protected:
    Thrown m_thrown;
    QString m_message;
};

class TargetWidget : public Target<QWidget>
{
public:
    using Target<QWidget>::Target;

protected:
    void keyPressEvent(QKeyEvent *) override { throwError(m_thrown, m_message); }
};

} // namespace

Q_DECLARE_METATYPE(Receiver)
Q_DECLARE_METATYPE(Thrown)

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void errorInEventHandler_data()
    {
        QTest::addColumn<Receiver>("receiver");
        QTest::addColumn<Thrown>("thrown");

        QTest::newRow("program error from an object's event")
            << Receiver::Object << Thrown::Exception;
        QTest::newRow("program error from a widget's key press")
            << Receiver::WidgetKeyPress << Thrown::Exception;
        QTest::newRow("program error from a timer's slot")
            << Receiver::TimerSlot << Thrown::Exception;
        QTest::newRow("standard error from an object's event")
            << Receiver::Object << Thrown::StandardException;
    }

    void errorInEventHandler()
    {
        QFETCH(Receiver, receiver);
        QFETCH(Thrown, thrown);

        ModalGuard guard;
        const QString message = QStringLiteral("Something broke \u00BA.");
        Target<QObject> object(thrown, message);
        TargetWidget widget(thrown, message);
        const bool toWidget = receiver == Receiver::WidgetKeyPress;
        QObject *target = toWidget ? static_cast<QObject *>(&widget) : &object;
        const int &followed = toWidget ? widget.followed : object.followed;
        if (toWidget) {
            widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
        }

        auto box = std::make_shared<Box>();
        answerBox(box);
        switch (receiver) {
        case Receiver::Object:
            QCoreApplication::postEvent(target, new QEvent(ThrowEvent));
            break;
        case Receiver::WidgetKeyPress:
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A,
                                                              Qt::NoModifier, QStringLiteral("a")));
            break;
        case Receiver::TimerSlot:
            QTimer::singleShot(0, target, [&] { throwError(thrown, message); });
            break;
        }
        QCoreApplication::postEvent(target, new QEvent(FollowEvent));

        // The loop ends once the later event was handled and the box closed;
        // the long timer only ends a loop that would otherwise hang.
        QTimer done;
        done.setInterval(10);
        connect(&done, &QTimer::timeout, [&] {
            if (followed > 0 && box->seen && !QApplication::activeModalWidget())
                QCoreApplication::exit(7);
        });
        done.start();
        QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });
        const int status = QCoreApplication::exec();

        QCOMPARE(status, 7);
        QVERIFY(box->seen);
        QCOMPARE(box->className, QStringLiteral("QMessageBox"));
        QCOMPARE(box->icon, int(QMessageBox::Critical));
        QCOMPARE(box->caption, QLatin1String(ExpectedTitle));
        QCOMPARE(box->text, message);
        QCOMPARE(box->buttons.size(), 1);
        QVERIFY(box->okButton);
        QCOMPARE(followed, 1);
        QVERIFY(allAnswered());
        QVERIFY2(guard.unexpected().isEmpty(), qPrintable(guard.unexpected().join(u'\n')));
    }
};

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    // As the program's entry does; every box takes the title all the same.
    QCoreApplication::setApplicationName(QLatin1String(ApplicationName));
    // In the rows without a window the error box is the last window, and its
    // closing would quit the loop whose going on they check.
    QApplication::setQuitOnLastWindowClosed(false);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
