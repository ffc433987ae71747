// SPDX-License-Identifier: MIT
// Ctrl+S while one of the window's pop-ups is open, on the real window with
// the keys as the window system delivers them: the picker's list, the File
// menu and the field's right-click menu close and the layout is saved, as
// Save chosen from the menu saves it; a pop-up of a dialog over the window,
// and any other combination, save nothing.

#include "app/Unit1.h"
#include "layout/Layout.h"
#include "tests/support/Bytes.h"
#include "tests/support/Files.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WindowTest.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QtTest>

#include <memory>
#include <optional>

using namespace Fixtures;
using namespace ModalDriver;

namespace {

enum class Popup { List, FileMenu, FieldMenu };

// Opens the pop-up as a person does; returns it, or null.
QWidget *openPopup(TForm1 *form, Popup popup)
{
    switch (popup) {
    case Popup::List:
        form->ComboBox1->showPopup();
        break;
    case Popup::FileMenu: {
        QMenuBar *bar = form->MainMenu1;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(form->File1->menuAction()).center());
        break;
    }
    case Popup::FieldMenu: {
        QLineEdit *edit = form->ComboBox1->lineEdit();
        QContextMenuEvent open(QContextMenuEvent::Mouse, edit->rect().center(),
                               edit->mapToGlobal(edit->rect().center()));
        QApplication::sendEvent(edit, &open);
        break;
    }
    }
    (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
    return QApplication::activePopupWidget();
}

// A key as the window system delivers it, to the window that has the keyboard.
void deliver(QWidget *to, int key, Qt::KeyboardModifiers modifiers)
{
    qt_handleKeyEvent(to->window()->windowHandle(), QEvent::KeyPress, key, modifiers, QString());
    qt_handleKeyEvent(to->window()->windowHandle(), QEvent::KeyRelease, key, modifiers, QString());
    QCoreApplication::processEvents();
}

} // namespace

Q_DECLARE_METATYPE(Popup)

class TestPopupShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { WindowTest::initWindowTests(); }
    void init() { WindowTest::beginCase(m_guard); }
    void cleanup()
    {
        m_window.reset();
        WindowTest::endCase(m_guard);
    }

    void savesOverPopup_data();
    void savesOverPopup();
    void notFromADialogsPopup();

private:
    bool openWindow();

    std::optional<ModalGuard> m_guard;
    std::unique_ptr<WindowTest::LayoutWindow> m_window;
    TForm1 *m_form = nullptr;
};

bool TestPopupShortcuts::openWindow()
{
    m_window = std::make_unique<WindowTest::LayoutWindow>();
    if (!m_window->openOn(QStringLiteral("popup.bin"), QByteArray(LayoutSize, '\x05'), true))
        return false;
    m_form = m_window->form.get();
    m_form->activateWindow();
    return QTest::qWaitForWindowActive(m_form);
}

void TestPopupShortcuts::savesOverPopup_data()
{
    QTest::addColumn<Popup>("popup");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("saves");
    const std::pair<const char *, Popup> popups[] = {{"the picker's list", Popup::List},
                                                     {"the File menu", Popup::FileMenu},
                                                     {"the field's menu", Popup::FieldMenu}};
    for (const auto &[name, popup] : popups) {
        QTest::addRow("%s, Ctrl+S", name)
            << popup << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
        QTest::addRow("%s, Ctrl+Shift+S", name)
            << popup << int(Qt::Key_S) << (Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::addRow("%s, Alt+S", name)
            << popup << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::AltModifier) << false;
    }
}

void TestPopupShortcuts::savesOverPopup()
{
    QFETCH(Popup, popup);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, saves);
    QVERIFY(openWindow());
    const QString path = m_window->pathOf(QStringLiteral("popup.bin"));
    const QByteArray onDisk = fileBytes(path);
    // A tile changed since the file was read, so that a save shows.
    Layout[300] = 0x3A;
    QWidget *open = openPopup(m_form, popup);
    QVERIFY(open);
    auto box = std::make_shared<Box>();
    if (saves)
        answerBox(box);
    deliver(open, key, modifiers);
    if (!saves) {
        // The key is the pop-up's; the pop-up stays, and nothing is written.
        QCOMPARE(QApplication::activePopupWidget(), open);
        QCOMPARE(fileBytes(path), onDisk);
        open->close();
        return;
    }
    QTRY_VERIFY(box->seen);
    QCOMPARE(boxMismatch(*box, QStringLiteral("Layout saved!"), QMessageBox::NoIcon), QString());
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(difference(fileBytes(path), store()), QByteArray());
}

// A pop-up of the Save As dialog is the dialog's: Ctrl+S there saves nothing
// behind the dialog's back.
void TestPopupShortcuts::notFromADialogsPopup()
{
    QVERIFY(openWindow());
    const QString path = m_window->pathOf(QStringLiteral("popup.bin"));
    const QByteArray onDisk = fileBytes(path);
    Layout[300] = 0x3A;
    bool popupSeen = false, stayed = false;
    whenFileDialog([&](QFileDialog *dialog) {
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        types->showPopup();
        (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
        QWidget *open = QApplication::activePopupWidget();
        popupSeen = open != nullptr;
        if (open) {
            deliver(open, Qt::Key_S, Qt::ControlModifier);
            stayed = QApplication::activePopupWidget() == open;
            open->close();
        }
        cancelFileDialog(dialog);
    });
    auto box = std::make_shared<Box>();
    answerBox(box);
    m_window->saveAs->trigger();
    QVERIFY(popupSeen);
    QVERIFY(stayed);
    // The cancelled dialog's box, and no write.
    QCOMPARE(
        boxMismatch(*box, QStringLiteral("An error occurred while saving."), QMessageBox::NoIcon),
        QString());
    QCOMPARE(fileBytes(path), onDisk);
}

QTEST_MAIN(TestPopupShortcuts)
#include "tst_popupshortcuts.moc"
