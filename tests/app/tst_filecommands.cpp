// SPDX-License-Identifier: MIT
// The File commands with the grid in place: what Save, its shortcut, Save As
// and Exit leave on disk and show, for new, longer, existing and read-only
// files, as root and as an ordinary user.

#include "app/Unit1.h"
#include "tests/support/Bytes.h"
#include "tests/support/Files.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Privileges.h"
#include "tests/support/WindowTest.h"
#include "view/TileGeometry.h"
#include "view/TileSurface.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Fixtures;
using namespace ModalDriver;
using namespace WindowTest;

namespace {

const QString Saved = QStringLiteral("Layout saved!");
const QString NotSaved = QStringLiteral("An error occurred while saving.");

enum class Command { Save, SaveAs };

// Triggers the command and answers the box that it opens.
std::shared_ptr<Box> run(QAction *command)
{
    // The answer has to be set up before trigger(): a modal box holds that call until something
    // closes it. The Box is shared so that the answering side can fill it in while trigger() is
    // still running, and the caller reads it afterwards.
    auto box = std::make_shared<Box>();
    answerBox(box);
    command->trigger();
    return box;
}

// Chooses the object in the picker and clicks the tile where no child widget
// lies over it, as the user would.
bool place(TForm1 *form, int tile, int code)
{
    // The picker's row number is the object's code, so code 0x27 is row 39. The index is read back
    // because a code without a row would leave the picker elsewhere and the click would place the
    // wrong object.
    form->ComboBox1->setCurrentIndex(code);
    if (form->ComboBox1->currentIndex() != code)
        return false;
    // The bounds are scanned row by row for the first free pixel, since the pickers are children
    // of the surface and may cover part of a tile. QRect's bottom() and right() are the last
    // pixels inside, hence the <= in both loops.
    const QRect bounds = TileGeometry::tileRect(tile);
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            // QTest takes the null point for the widget's centre.
            if (QPoint(x, y).isNull())
                continue;
            // childAt() gives null where the surface itself would get the click. The position is
            // in the surface's own coordinates, so a tile far down the grid, such as 4095, needs
            // no scrolling first.
            if (!form->Surface->childAt(x, y)) {
                QTest::mouseClick(form->Surface, Qt::LeftButton, {}, QPoint(x, y));
                return true;
            }
        }
    }
    return false;
}

// Counts the close events of the object it is installed on. exitEndsLoop() needs it to tell a loop
// that was ended directly from one that ended because the window was closed.
class CloseCounter : public QObject
{
public:
    int closes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Command)

class TestFileCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initWindowTests(); }

    // QtTest calls init() and cleanup() around every data row, and cleanup() also after a failed
    // check, so the guard kept in m_guard covers one row at a time.
    void init() { beginCase(m_guard); }

    void cleanup() { endCase(m_guard); }

    void saveAfterStart_data()
    {
        // A null initial means that no file is put in the folder before the start; an empty but
        // non-null array would stand for a file of zero bytes.
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QByteArray>("expected");

        // The layout takes the first 4096 bytes, so a file of 5000 shrinks by 904 when it is
        // saved. The excess is what makes the write visible: with exactly 4096 bytes, a Save that
        // did nothing would leave the same content.
        const QByteArray longer = codes(5000, 1);
        QTest::newRow("longer file") << longer << "stage.bin"
                                     << "stage.bin" << longer.left(4096);
        QTest::newRow("name typed at start, no file") << QByteArray() << "new"
                                                      << "new.bin" << QByteArray(LayoutSize, '\0');
    }

    void saveAfterStart()
    {
        QFETCH(QByteArray, initial);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QByteArray, expected);

        LayoutWindow window;
        if (!initial.isNull())
            QVERIFY2(window.put(typed, initial), qPrintable(window.failure()));
        QVERIFY2(window.open(typed), qPrintable(window.failure()));

        const auto box = run(window.save);
        QCOMPARE(boxMismatch(*box, Saved, QMessageBox::NoIcon), QString());
        QCOMPARE(readFile(window.pathOf(saved)), expected);
        QCOMPARE(namesIn(window.folder()), QStringList{saved});
    }

    void shortcutSaves_data()
    {
        QTest::addColumn<bool>("inPickerText");

        QTest::newRow("focus in the scroll area") << false;
        QTest::newRow("picker text field") << true;
    }

    void shortcutSaves()
    {
        QFETCH(bool, inPickerText);

        LayoutWindow window;
        const QByteArray initial = codes(5000, 2);
        QVERIFY2(window.openOn(QStringLiteral("stage.bin"), initial), qPrintable(window.failure()));
        const QString path = window.pathOf(QStringLiteral("stage.bin"));
        TForm1 *const form = window.form.get();
        // Shortcuts work in the active window only, so the form has to be shown and active before
        // the key is sent.
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));

        QWidget *focus = form->ClientArea;
        if (inPickerText) {
            focus = form->ComboBox1->lineEdit();
            QVERIFY(focus);
        }
        focus->setFocus();
        QTRY_VERIFY(focus->hasFocus());
        const QString pickerText = form->ComboBox1->currentText();
        const int pickerIndex = form->ComboBox1->currentIndex();

        auto box = std::make_shared<Box>();
        answerBox(box);
        // Through the window, as a key press from the user arrives.
        QTest::keyClick(form->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        // The key goes in at the window, and the box may come up only after keyClick() has
        // returned, so its arrival is polled instead of read at once.
        QTRY_VERIFY(box->seen);
        QCOMPARE(boxMismatch(*box, Saved, QMessageBox::NoIcon), QString());
        QCOMPARE(readFile(path), initial.left(4096));
        // The shortcut is not typed into the picker.
        QCOMPARE(form->ComboBox1->currentText(), pickerText);
        QCOMPARE(form->ComboBox1->currentIndex(), pickerIndex);
    }

    // Cancelling Save As is reported like a failed save, but must leave the folder and FileName as
    // they were, so that the Save after it still writes stage.bin.
    void saveAsCancelled()
    {
        LayoutWindow window;
        const QByteArray initial = codes(5000, 3);
        QVERIFY2(window.openOn(QStringLiteral("stage.bin"), initial), qPrintable(window.failure()));
        auto &form = window.form;
        QAction *const save = window.save;
        QAction *const saveAs = window.saveAs;
        const QString folder = window.folder();
        const QString path = window.pathOf(QStringLiteral("stage.bin"));
        const Snapshot before = snapshot(folder);

        // A name typed before the cancel must not count as chosen.
        auto dialog = std::make_shared<FileDialogSeen>();
        answerFileDialog(window.pathOf(QStringLiteral("other")), DialogAnswer::Cancel, dialog);
        auto box = run(saveAs);
        QVERIFY(dialog->seen);
        QCOMPARE(dialog->objectName, QStringLiteral("SaveDialog1"));
        QCOMPARE(boxMismatch(*box, NotSaved, QMessageBox::NoIcon), QString());
        QCOMPARE(differences(before, snapshot(folder)), QString());
        QCOMPARE(form->FileName, path);

        box = run(save);
        QCOMPARE(boxMismatch(*box, Saved, QMessageBox::NoIcon), QString());
        // 4096 bytes instead of 5000 prove that this Save did write, and namesIn() that neither
        // other nor other.bin was created.
        QCOMPARE(readFile(path), initial.left(4096));
        QCOMPARE(namesIn(folder), QStringList{QStringLiteral("stage.bin")});
    }

    void saveAsNewName_data()
    {
        // The suffix .bin is added only to a name that has none: copy becomes copy.bin, while
        // copy.dat stays as typed.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");

        QTest::newRow("without extension") << "copy"
                                           << "copy.bin";
        QTest::newRow("with .bin") << "copy.bin"
                                   << "copy.bin";
        QTest::newRow("with another extension") << "copy.dat"
                                                << "copy.dat";
    }

    void saveAsNewName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);

        LayoutWindow window;
        const QByteArray initial = codes(5000, 4);
        QVERIFY2(window.openOn(QStringLiteral("stage.bin"), initial), qPrintable(window.failure()));
        auto &form = window.form;
        QAction *const save = window.save;
        QAction *const saveAs = window.saveAs;
        const QString folder = window.folder();
        const QString newPath = window.pathOf(saved);
        const Entry oldFile = snapshot(folder).value(QStringLiteral("stage.bin"));

        answerFileDialog(window.pathOf(typed));
        auto box = run(saveAs);
        QCOMPARE(boxMismatch(*box, Saved, QMessageBox::NoIcon), QString());
        QCOMPARE(form->FileName, newPath);
        QCOMPARE(readFile(newPath), initial.left(4096));

        // The next Save goes to the new file only.
        QVERIFY(place(form.get(), 64, 0x27));
        QCOMPARE(Layout[64], 0x27);
        box = run(save);
        QCOMPARE(boxMismatch(*box, Saved, QMessageBox::NoIcon), QString());
        QCOMPARE(readFile(newPath), store());
        const Snapshot after = snapshot(folder);
        QVERIFY(after.value(QStringLiteral("stage.bin")) == oldFile);
        // The snapshot has an entry named . for the folder itself besides its files. The list is
        // sorted because saved changes from row to row and keys() is expected in order.
        QStringList names{QStringLiteral("."), saved, QStringLiteral("stage.bin")};
        names.sort();
        QCOMPARE(after.keys(), names);
    }

    void saveAsOverExisting_data()
    {
        QTest::addColumn<QString>("typed");

        QTest::newRow("typed with extension") << "other.bin";
        QTest::newRow("typed without extension") << "other";
    }

    void saveAsOverExisting()
    {
        QFETCH(QString, typed);

        LayoutWindow window;
        // The target is longer than a layout, 6000 bytes against LayoutSize. A write that did not
        // cut the old file would leave a tail behind and fail the comparison with
        // codes(LayoutSize, 5).
        QVERIFY2(window.put(QStringLiteral("other.bin"), codes(6000, 6)),
                 qPrintable(window.failure()));
        QVERIFY2(window.openOn(QStringLiteral("stage.bin"), codes(LayoutSize, 5)),
                 qPrintable(window.failure()));
        const QString path = window.pathOf(QStringLiteral("stage.bin"));
        const QString otherPath = window.pathOf(QStringLiteral("other.bin"));

        // No question comes between the dialog and the result: none is queued
        // here, so the guard would close one and report it.
        answerFileDialog(window.pathOf(typed));
        const auto box = run(window.saveAs);
        QCOMPARE(boxMismatch(*box, Saved, QMessageBox::NoIcon), QString());
        QCOMPARE(window.form->FileName, otherPath);
        QCOMPARE(readFile(otherPath), codes(LayoutSize, 5));
        QCOMPARE(readFile(path), codes(LayoutSize, 5));
    }

    void readOnlyTarget_data()
    {
        QTest::addColumn<Who>("who");
        QTest::addColumn<Command>("command");

        // Both users must get the same refusal. Root may write to a file whatever its mode bits
        // say, so the root rows hold only if saving itself heeds the read-only mode instead of
        // waiting for the open to fail.
        QTest::newRow("Save, root") << Who::Root << Command::Save;
        QTest::newRow("Save, ordinary user") << Who::Unprivileged << Command::Save;
        QTest::newRow("Save As, root") << Who::Root << Command::SaveAs;
        QTest::newRow("Save As, ordinary user") << Who::Unprivileged << Command::SaveAs;
    }

    void readOnlyTarget()
    {
        QFETCH(Who, who);
        QFETCH(Command, command);

        if (who == Who::Root && !rowRunsAsRoot())
            return;

        LayoutWindow window;
        const QString folder = window.folder();
        const QString lockedPath = window.pathOf(QStringLiteral("locked.bin"));
        QVERIFY2(window.put(QStringLiteral("stage.bin"), codes(5000, 7)),
                 qPrintable(window.failure()));
        QVERIFY2(window.put(QStringLiteral("locked.bin"), codes(5000, 8)),
                 qPrintable(window.failure()));
        QVERIFY(QFile::setPermissions(lockedPath,
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // The ordinary user owns the folder and the files, so that only the
        // file's own mode stands in the way.
        if (who == Who::Unprivileged)
            QVERIFY(giveToNobody(folder));
        // Save writes the file that the window opened; Save As, another.
        QVERIFY2(window.open(command == Command::Save ? QStringLiteral("locked.bin")
                                                      : QStringLiteral("stage.bin")),
                 qPrintable(window.failure()));
        auto &form = window.form;
        QAction *const save = window.save;
        QAction *const saveAs = window.saveAs;
        QVERIFY(place(form.get(), 5, 0x3A));
        const Snapshot before = snapshot(folder);

        // The switch comes last: files, ownership, window and snapshot were made with the rights
        // the test started with. From here to user.end() the commands run as the row's user.
        ActAs user(who);
        QVERIFY2(user.ok(), user.failure());
        // A refused Save As still moves FileName to the locked file. The Save below therefore aims
        // at that same file in all four rows, and must be refused again here.
        if (command == Command::SaveAs) {
            answerFileDialog(lockedPath);
            const auto box = run(saveAs);
            QCOMPARE(boxMismatch(*box, NotSaved, QMessageBox::NoIcon), QString());
            QCOMPARE(form->FileName, lockedPath);
            QCOMPARE(differences(before, snapshot(folder)), QString());
        }
        const auto box = run(save);
        user.end();
        QCOMPARE(boxMismatch(*box, NotSaved, QMessageBox::NoIcon), QString());
        QCOMPARE(form->FileName, lockedPath);
        QCOMPARE(differences(before, snapshot(folder)), QString());
    }

    void saveAsNameField_data()
    {
        // expected is the name that the field holds when the dialog opens again. Only an accepted
        // name is remembered: neither a cancelled one nor the stage.bin from the start is offered.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("expected");

        // Each step is "choose:<name>" or "cancel:<typed name>".
        QTest::newRow("first Save As") << QStringList() << "";
        QTest::newRow("after a chosen name") << QStringList{"choose:first"} << "first.bin";
        QTest::newRow("after two chosen names")
            << QStringList{"choose:first", "choose:second"} << "second.bin";
        QTest::newRow("after a chosen name, then a cancel")
            << QStringList{"choose:first", "cancel:typed"} << "first.bin";
        QTest::newRow("after a cancel only") << QStringList{"cancel:typed"} << "";
    }

    void saveAsNameField()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, expected);

        LayoutWindow window;
        QVERIFY2(window.openOn(QStringLiteral("stage.bin"), codes(LayoutSize, 9)),
                 qPrintable(window.failure()));
        const QString folder = window.folder();
        QAction *const saveAs = window.saveAs;

        for (const QString &step : std::as_const(before)) {
            // cancel:typed splits into the answer Cancel and the name typed; section(u':', 1)
            // gives what follows the first colon. choose:first saves to first.bin, as the name has
            // no suffix.
            const bool cancel = step.startsWith(u"cancel:");
            const QString name = folder + u'/' + step.section(u':', 1);
            answerFileDialog(name, cancel ? DialogAnswer::Cancel : DialogAnswer::Accept);
            const auto box = run(saveAs);
            QCOMPARE(boxMismatch(*box, cancel ? NotSaved : Saved, QMessageBox::NoIcon), QString());
        }

        auto dialog = std::make_shared<FileDialogSeen>();
        answerFileDialog(QString(), DialogAnswer::Cancel, dialog);
        const auto box = run(saveAs);
        QVERIFY(box->seen);
        QVERIFY(dialog->seen);
        QCOMPARE(dialog->objectName, QStringLiteral("SaveDialog1"));
        // filePath() joins a bare name to the folder but returns an absolute path unchanged, so
        // either form of the field gives the same result: first.bin and its full path both compare
        // equal.
        if (expected.isEmpty()) {
            QCOMPARE(dialog->nameField, QString());
        } else {
            // The field may hold the bare name in the dialog's folder, or the
            // whole path.
            QCOMPARE(QDir(dialog->directory).filePath(dialog->nameField), folder + u'/' + expected);
        }
    }

    // Exit has to end the event loop with status 0 and leave the unsaved tile unsaved, without a
    // question and without closing the window.
    void exitEndsLoop()
    {
        LayoutWindow window;
        QVERIFY2(window.openOn(QStringLiteral("stage.bin"), codes(5000, 10)),
                 qPrintable(window.failure()));
        const QString folder = window.folder();
        TForm1 *const form = window.form.get();
        QAction *const exit = window.exit;
        QVERIFY(place(form, 70, 0x28));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // Declared after window, so it is destroyed first, and Qt then drops it as a filter;
        // taking the window down later is not counted.
        CloseCounter counter;
        form->installEventFilter(&counter);
        const Snapshot before = snapshot(folder);

        // Triggered from inside the loop by a zero timer: quitting has no effect while no loop is
        // running, so a direct call before exec() would be lost.
        QTimer::singleShot(0, exit, &QAction::trigger);
        // Ends a loop that Exit failed to end, with a status of its own: the
        // loop's status says which of the two ended it.
        QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
        const int status = QCoreApplication::exec();

        QVERIFY2(status != 99, "Exit did not end the event loop");
        QCOMPARE(status, 0);
        QCOMPARE(counter.closes, 0);
        QCOMPARE(differences(before, snapshot(folder)), QString());
    }

    void placedObjectsSaved_data()
    {
        QTest::addColumn<QList<int>>("placements"); // tile, code, tile, code...

        QTest::newRow("goal on tile 64") << QList<int>{64, 0x27};
        // The rows are 64 tiles wide, which makes 0, 63, 4032 (63 * 64) and 4095 the corners.
        QTest::newRow("corners") << QList<int>{0, 0x01, 63, 0x3A, 4032, 0x4D, 4095, 0x25};
        QTest::newRow("tiles under the picker's row") << QList<int>{1, 0x2C, 2, 0x3B};
        // The later object wins: byte 100 ends as 0x00, the empty tile.
        QTest::newRow("same tile twice") << QList<int>{100, 0x28, 100, 0x00};
    }

    void placedObjectsSaved()
    {
        QFETCH(QList<int>, placements);

        LayoutWindow window;
        QByteArray expected = codes(LayoutSize, 11);
        QVERIFY2(window.openOn(QStringLiteral("stage.bin"), expected, true),
                 qPrintable(window.failure()));
        const QString path = window.pathOf(QStringLiteral("stage.bin"));
        auto &form = window.form;
        QAction *const save = window.save;

        for (int i = 0; i + 1 < placements.size(); i += 2) {
            QVERIFY2(place(form.get(), placements[i], placements[i + 1]),
                     qPrintable(QString::number(placements[i])));
            expected[placements[i]] = char(placements[i + 1]);
        }
        const auto box = run(save);
        QCOMPARE(boxMismatch(*box, Saved, QMessageBox::NoIcon), QString());
        const QByteArray written = readFile(path);
        // The size comes first because the loop indexes written up to LayoutSize - 1. Comparing
        // byte by byte names the tile and both codes on failure; quint8 makes them print as
        // numbers, not characters.
        QCOMPARE(written.size(), LayoutSize);
        for (int i = 0; i < LayoutSize; ++i) {
            QVERIFY2(written[i] == expected[i], qPrintable(QStringLiteral("byte %1: %2, not %3")
                                                               .arg(i)
                                                               .arg(quint8(written[i]))
                                                               .arg(quint8(expected[i]))));
        }
    }

private:
    std::optional<ModalGuard> m_guard;
};

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
