// SPDX-License-Identifier: MIT
// Start-up and the main window: the open dialog as the user sees it, what a
// cancel, a new name or a layout file leaves behind, the window's design, and
// the error box when a picture cannot be loaded.

#include "app/EndProcess.h"
#include "app/Unit1.h"
#include "tests/support/Bytes.h"
#include "tests/support/Children.h"
#include "tests/support/Files.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WindowTest.h"
#include "tilepictures/Picture.h"
#include "tilepictures/PictureTable.h"
#include "view/TileCell.h"
#include "view/TileSurface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Fixtures;
using namespace ModalDriver;
using namespace WindowTest;

namespace {

// The frame that the copy of windowOnScreen expects, as "x,y,w,h".
const char FrameVariable[] = "Q9_EXPECTED_FRAME";

// The names that the dialog lists in its folder, sorted.
QStringList listedNames(QFileDialog *dialog)
{
    // Reads what the dialog's own list shows rather than the folder, so the name filter counts. No
    // listView or no model gives an empty list; a caller waiting for names just goes on waiting.
    QStringList names;
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    if (!view || !view->model())
        return names;
    const QAbstractItemModel *model = view->model();
    // The view's root index stands for the folder on show; the files are its rows, with the name
    // in column 0. Sorting makes the result independent of the order in the view.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

// What the open dialog showed before it was answered.
struct OpenDialogSeen
{
    // Filled in by the handler while the dialog is open and checked after start-up. nativeDialog
    // and windowVisible start as true, hasNameField and sizeGripShown as false: values the test
    // rejects, so leaving one of these unrecorded cannot pass.
    bool seen = false;
    QString objectName;
    QString defaultSuffix;
    QStringList filterLabels;
    int filterIndex = -1;
    QStringList listedFirstFilter;
    QStringList listedSecondFilter;
    bool nativeDialog = true;
    bool hasNameField = false;
    bool sizeGripShown = false;
    QStringList checkBoxes;
    bool windowVisible = true;
    QStringList otherWindows;
};

} // namespace

// The open dialog runs inside the TForm1 constructor, so a test sets up its answer before it
// builds the form: createForm() takes the path to choose, while whenFileDialog() lets the test
// work the dialog itself before buildForm() or TForm1.
class TestForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initWindowTests();
        // Kept so that cleanup() can return there: cancelEndsStartUp() moves the process into a
        // temporary folder, which is deleted when that test returns.
        m_startFolder = QDir::currentPath();
    }

    void init() { beginCase(m_guard); }

    void cleanup()
    {
        QDir::setCurrent(m_startFolder);
        endCase(m_guard);
    }

    // The handler only records, and the checks follow once buildForm() has returned: a failing
    // QVERIFY inside the lambda would return from the lambda alone, and the test would go on.
    void openDialogAsShown()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = canonicalPath(dir);
        // One name that ends in .bin, one with another ending and one with none, so that the
        // second filter must let even a name without a dot through.
        for (const char *name : {"a.bin", "b.txt", "c"})
            QVERIFY(writeFile(folder + u'/' + QLatin1String(name), "x"));
        const QString layoutPath = folder + QStringLiteral("/a.bin");

        auto seen = std::make_shared<OpenDialogSeen>();
        whenFileDialog([seen, folder, layoutPath](QFileDialog *dialog) {
            seen->seen = true;
            seen->objectName = dialog->objectName();
            seen->windowVisible = Form1 && Form1->isVisible();
            const auto windows = QApplication::topLevelWidgets();
            for (QWidget *window : windows) {
                if (window != dialog && window->isVisible())
                    seen->otherWindows << QString::fromLatin1(window->metaObject()->className());
            }
            seen->defaultSuffix = dialog->defaultSuffix();
            // The findChild() lookups below depend on this: a native dialog would have none of
            // these Qt widgets to find.
            seen->nativeDialog = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            seen->hasNameField =
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) != nullptr;
            auto *grip = dialog->findChild<QSizeGrip *>();
            seen->sizeGripShown = grip && grip->isVisible();
            const auto boxes = dialog->findChildren<QCheckBox *>();
            for (QCheckBox *box : boxes) {
                if (box->isVisible())
                    seen->checkBoxes << box->text();
            }

            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            if (types) {
                for (int i = 0; i < types->count(); ++i)
                    seen->filterLabels << types->itemText(i);
                seen->filterIndex = types->currentIndex();
            }
            // What each filter lets through, in a folder of known files.
            dialog->setDirectory(folder);
            // The dialog lists a folder asynchronously, so the test waits up to 5 seconds for the
            // expected names. The result of the wait is dropped on purpose: what is listed
            // afterwards is recorded, and the comparison below then names the actual files.
            const QStringList onlyBin{QStringLiteral("a.bin")};
            (void)QTest::qWaitFor([&] { return listedNames(dialog) == onlyBin; }, 5000);
            seen->listedFirstFilter = listedNames(dialog);
            if (types) {
                // Chooses the second filter by keyboard because that emits activated(), as a
                // user's choice does; setCurrentIndex() would not.
                types->setFocus();
                QTest::keyClick(types, Qt::Key_Down);
            }
            const QStringList all{QStringLiteral("a.bin"), QStringLiteral("b.txt"),
                                  QStringLiteral("c")};
            (void)QTest::qWaitFor([&] { return listedNames(dialog) == all; }, 5000);
            seen->listedSecondFilter = listedNames(dialog);

            acceptFileDialog(dialog, layoutPath);
        });
        const std::unique_ptr<TForm1> form = buildForm();
        QVERIFY(seen->seen);
        QVERIFY(form);

        QCOMPARE(seen->objectName, QStringLiteral("OpenDialog1"));
        QVERIFY2(!seen->windowVisible, "the main window showed before the open dialog");
        QCOMPARE(seen->otherWindows, QStringList());
        QCOMPARE(seen->defaultSuffix, QStringLiteral("bin"));
        QCOMPARE(seen->filterLabels, (QStringList{QStringLiteral("Binary Files (*.bin)"),
                                                  QStringLiteral("All Files")}));
        QCOMPARE(seen->filterIndex, 0);
        QCOMPARE(seen->listedFirstFilter, QStringList{QStringLiteral("a.bin")});
        QCOMPARE(
            seen->listedSecondFilter,
            (QStringList{QStringLiteral("a.bin"), QStringLiteral("b.txt"), QStringLiteral("c")}));
        QVERIFY(!seen->nativeDialog);
        QVERIFY(seen->hasNameField);
        QVERIFY(seen->sizeGripShown);
        QCOMPARE(seen->checkBoxes, QStringList());
        QCOMPARE(form->FileName, layoutPath);
    }

    // A cancel makes the TForm1 constructor throw EndProcess with status -1 instead of finishing.
    // The test checks that nothing of the start-up remains: no layout, no change on disk, no Form1
    // pointer and no visible window.
    void cancelEndsStartUp()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = canonicalPath(dir);
        QVERIFY(writeFile(folder + QStringLiteral("/stage.bin"), codes(LayoutSize, 1)));
        // With the working folder set here too, even the bare name stage.bin would lead to a real
        // file if the cancelled name were used.
        QVERIFY(QDir::setCurrent(folder));
        const Snapshot before = snapshot(folder);

        // The name of an existing layout stands in the field when the user
        // cancels: it must not be read all the same.
        bool seen = false;
        whenFileDialog([&](QFileDialog *dialog) {
            seen = true;
            dialog->setDirectory(folder);
            cancelFileDialog(dialog, QStringLiteral("stage.bin"));
        });
        std::optional<int> status;
        bool otherError = false;
        // TForm1 is built directly, so the exception reaches this block itself. status stays empty
        // when nothing is thrown, and otherError keeps a different exception from being taken for
        // the cancel.
        try {
            TForm1 form;
        } catch (const EndProcess &end) {
            status = end.status();
        } catch (...) {
            otherError = true;
        }
        QVERIFY(seen);
        QVERIFY(!otherError);
        QVERIFY2(status.has_value(), "the start-up went on after the cancel");
        QCOMPARE(*status, -1);
        QCOMPARE(store(), QByteArray(LayoutSize, '\0'));
        QCOMPARE(differences(before, snapshot(folder)), QString());
        // The destructor of an object whose constructor throws does not run, so clearing Form1
        // cannot be left to ~TForm1().
        QCOMPARE(Form1, nullptr);
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows)
            QVERIFY2(!window->isVisible(), window->metaObject()->className());
    }

    void newLayoutName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("bareName");
        QTest::addColumn<QString>("expectedName");

        // The suffix rule shows in the rows: new becomes new.bin, new.bin is not doubled and
        // new.dat is kept.
        QTest::newRow("full path without extension") << "new" << false << "new.bin";
        QTest::newRow("full path with .bin") << "new.bin" << false << "new.bin";
        QTest::newRow("full path with another extension") << "new.dat" << false << "new.dat";
        QTest::newRow("bare name in the dialog's folder") << "new" << true << "new.bin";
    }

    // A name without a file is a valid start: the layout is all zero and FileName is set, but the
    // folder stays empty until the first save.
    void newLayoutName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, bareName);
        QFETCH(QString, expectedName);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = canonicalPath(dir);
        // A bare name is typed after going to the folder in the dialog.
        whenFileDialog([=](QFileDialog *dialog) {
            if (bareName)
                dialog->setDirectory(folder);
            acceptFileDialog(dialog, bareName ? typed : folder + u'/' + typed);
        });
        const std::unique_ptr<TForm1> form = buildForm();
        QVERIFY(form);

        QCOMPARE(form->FileName, folder + u'/' + expectedName);
        QCOMPARE(store(), QByteArray(LayoutSize, '\0'));
        QCOMPARE(namesIn(folder), QStringList());
        // Code 0 has no picture, so an empty layout still has a cell for every tile, each with a
        // null image.
        for (int i = 0; i < LayoutSize; ++i) {
            QVERIFY(form->Tiles[i]);
            QVERIFY2(form->Tiles[i]->picture().isNull(), qPrintable(QString::number(i)));
        }
    }

    void layoutFileRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = canonicalPath(dir) + QStringLiteral("/stage.bin");
        const QByteArray bytes = codes(LayoutSize, 2);
        QVERIFY(writeFile(path, bytes));

        auto form = createForm(path);
        QVERIFY(form);
        QCOMPARE(form->FileName, path);
        QCOMPARE(store(), bytes);
        QVERIFY2(!openInProcess(path), "the layout file stayed open");
        QCOMPARE(form->AppDir, QCoreApplication::applicationDirPath() + u'/');

        // The grid is built from what was read: each cell shows its code's
        // picture, or none for the empty tile.
        for (int i = 0; i < LayoutSize; ++i) {
            // quint8 first: char may be signed, and a code above 127 would become a negative index
            // into TilePictures.
            const int code = quint8(bytes.at(i));
            const QString where = QStringLiteral("tile %1, code %2").arg(i).arg(code);
            QVERIFY2(form->Tiles[i], qPrintable(where));
            const QImage &shown = form->Tiles[i]->picture();
            if (code == 0) {
                QVERIFY2(shown.isNull(), qPrintable(where));
                continue;
            }
            // Copies of a QImage share their data and cacheKey(), so equal keys show that the cell
            // uses the loaded picture of its code, not a look-alike. A picture missing from
            // TilePictures is caught before it is dereferenced.
            QVERIFY2(form->TilePictures[code], qPrintable(where));
            QVERIFY2(!shown.isNull(), qPrintable(where));
            QVERIFY2(shown.cacheKey() == form->TilePictures[code]->image().cacheKey(),
                     qPrintable(where));
        }
    }

    void windowDesign()
    {
        QTemporaryDir dir;
        auto form = createForm(dir.filePath(QStringLiteral("new")));
        QVERIFY(form);

        QCOMPARE(form->windowTitle(),
                 QStringLiteral("Varnik's gay unnamed special stage viewer and maybe soon-to-be "
                                "editor"));
        QCOMPARE(form->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form->font().pointSize(), 8);
        const QIcon icon = form->windowIcon();
        QVERIFY(!icon.isNull());
        QVERIFY2(icon.availableSizes().contains(QSize(32, 32)),
                 qPrintable(QDebug::toString(icon.availableSizes())));
        QVERIFY(!icon.pixmap(32, 32).isNull());

        // The designed place and size are the frame's: once the platform has
        // framed the shown window, the window fits itself into them.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // pos() and frameGeometry() include the frame, size() does not. The frame's margins are
        // known only after the window is shown, so the geometry is polled; the inner size must
        // then be smaller than 870 x 500.
        QCOMPARE(form->pos(), QPoint(99, 196));
        QTRY_COMPARE(form->frameGeometry(), QRect(99, 196, 870, 500));
        QVERIFY(form->size().width() < 870 && form->size().height() < 500);
    }

    void windowOnScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("scale");
        // At scale 2 a screen of 1920 x 1200 counts as 960 x 600, so the frame's largest x is 960
        // - 870 = 90 and its largest y 600 - 500 = 100.
        QTest::addColumn<QRect>("frame"); // in Qt's logical pixels
        // Each expected frame is the designed one, shrunk to the screen where it is larger and
        // then moved back until it fits. Here 99 + 870 = 969 and 196 + 500 = 696 stay within 1280
        // x 1024, so nothing changes.
        QTest::newRow("1280 x 1024 at scale 1: where designed")
            << QSize(1280, 1024) << "1" << QRect(99, 196, 870, 500);
        // 960 x 600 logical pixels: moved up and left onto the screen.
        QTest::newRow("1920 x 1200 at scale 2: moved")
            << QSize(1920, 1200) << "2" << QRect(90, 100, 870, 500);
        QTest::newRow("800 x 600 at scale 1: moved and narrowed")
            << QSize(800, 600) << "1" << QRect(0, 100, 800, 500);
        QTest::newRow("640 x 480 at scale 1: moved and shrunk")
            << QSize(640, 480) << "1" << QRect(0, 0, 640, 480);
    }

    // The frame lies on the screen, at the designed place and size where
    // they fit; on a screen of that size in a copy of this program.
    void windowOnScreen()
    {
        // The platform plugin fixes its screens when the application starts, so another screen
        // size needs another process. The row's screen goes into a file for the offscreen plugin,
        // and the expected frame goes along in the environment.
        QFETCH(QSize, screen);
        QFETCH(QString, scale);
        QFETCH(QRect, frame);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        QVERIFY(writeFile(config, QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, "
                                                 "\"y\": 0, \"width\": %1, \"height\": %2, "
                                                 "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
                                                 "\"dpr\": 1}]}")
                                      .arg(screen.width())
                                      .arg(screen.height())
                                      .toUtf8()));
        // Runs this same program with a test function's name as its argument, which makes QtTest
        // run that function alone. For the scale 2 row the variable holds 90,100,870,500.
        const ChildRun child = runChild(
            QCoreApplication::applicationFilePath(), {QStringLiteral("childWindowOnScreen")},
            {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config},
             {QStringLiteral("QT_SCALE_FACTOR"), scale},
             {QLatin1String(FrameVariable), QStringLiteral("%1,%2,%3,%4")
                                                .arg(frame.x())
                                                .arg(frame.y())
                                                .arg(frame.width())
                                                .arg(frame.height())}});
        QCOMPARE(childFailure(child, "TestForm", "childWindowOnScreen"), QString());
    }

    // The half of windowOnScreen that runs on the screen of the row.
    void childWindowOnScreen()
    {
        // As a private slot this also runs in the ordinary pass, where the variable is not set and
        // splitting does not give four parts; it is skipped there.
        const QStringList expected = qEnvironmentVariable(FrameVariable).split(u',');
        if (expected.size() != 4)
            QSKIP("checks the copy that windowOnScreen runs on a screen of its own");
        const QRect frame(expected[0].toInt(), expected[1].toInt(), expected[2].toInt(),
                          expected[3].toInt());
        QTemporaryDir dir;
        auto form = createForm(dir.filePath(QStringLiteral("new")));
        QVERIFY(form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_COMPARE(form->frameGeometry(), frame);
        QVERIFY(form->screen()->availableGeometry().contains(form->frameGeometry()));
        // The grid's rest is a scroll away.
        QTRY_VERIFY(form->ClientArea->horizontalScrollBar()->isVisible());
        QTRY_VERIFY(form->ClientArea->verticalScrollBar()->isVisible());
    }

    void menuDesign()
    {
        QTemporaryDir dir;
        auto form = createForm(dir.filePath(QStringLiteral("new")));
        QVERIFY(form);

        QCOMPARE(form->menuBar(), form->MainMenu1);
        const auto menus = form->MainMenu1->actions();
        QCOMPARE(menus.size(), 1);
        QMenu *file = menus.first()->menu();
        QVERIFY(file);
        QCOMPARE(file, form->File1);
        QCOMPARE(file->title(), QStringLiteral("File"));
        QVERIFY(menus.first()->isEnabled());

        QStringList texts, names;
        const auto items = file->actions();
        for (QAction *item : items) {
            QVERIFY2(!item->isSeparator(), "a separator in the File menu");
            QVERIFY2(item->isEnabled(), qPrintable(item->text()));
            QVERIFY2(!item->text().contains(u'&'), qPrintable(item->text()));
            texts << item->text();
            names << item->objectName();
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("Save"), QStringLiteral("Save As..."),
                                     QStringLiteral("Exit")}));
        QCOMPARE(names, (QStringList{QStringLiteral("Save1"), QStringLiteral("SaveAs1"),
                                     QStringLiteral("Exit1")}));

        QAction *save = enabledAction(form.get(), "Save1");
        QVERIFY(save);
        QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    }

    void clientArea()
    {
        QTemporaryDir dir;
        auto form = createForm(dir.filePath(QStringLiteral("new")));
        QVERIFY(form);

        auto *area = qobject_cast<QScrollArea *>(form->centralWidget());
        QVERIFY(area);
        QCOMPARE(area, form->ClientArea);
        QCOMPARE(area->widget(), form->Surface);
        // With 64 tiles in a row, 1536 pixels make 24 for each tile. The size is checked again
        // after show(), when the scroll area could have resized its widget to the viewport.
        QCOMPARE(form->Surface->size(), QSize(1536, 1536));
        QCOMPARE(form->ComboBox1->parentWidget(), form->Surface);
        QCOMPARE(form->ComboBox2->parentWidget(), form->Surface);

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
        QTRY_VERIFY(area->verticalScrollBar()->isVisible());
        QCOMPARE(form->Surface->size(), QSize(1536, 1536));
    }

    // A picture that cannot be loaded does not stop the program: after the error box the window
    // opens with the layout read but without a grid.
    void errorBoxWhenPictureMissing()
    {
        // Every picture but the first one that the start-up loads.
        PictureFolder pictures;
        QVERIFY2(pictures.ready(), qPrintable(pictures.failure()));
        QVERIFY(pictures.remove(QStringLiteral("qmark.bmp")));
        const QString layoutPath = pictures.pathOf(QStringLiteral("stage.bin"));
        const QByteArray bytes = codes(LayoutSize, 3);
        QVERIFY(writeFile(layoutPath, bytes));

        auto box = std::make_shared<Box>();
        // Both answers are set up beforehand because buildForm() does not return until the dialog
        // and the box have been closed.
        answerFileDialog(layoutPath);
        answerBox(box);
        const std::unique_ptr<TForm1> form = buildForm(pictures.folder());
        QVERIFY(box->seen);
        QCOMPARE(box->className, QStringLiteral("QMessageBox"));
        QCOMPARE(box->icon, int(QMessageBox::Critical));
        QCOMPARE(box->caption, QLatin1String(ExpectedTitle));
        // The double slash is expected: AppDir already ends in one, and the message puts another
        // before the file name.
        QCOMPARE(box->text, QStringLiteral("Cannot open the picture file \"%1//qmark.bmp\".")
                                .arg(pictures.folder()));
        QCOMPARE(box->buttons.size(), 1);
        QVERIFY(box->okButton);

        QVERIFY2(form, "the window did not open after the error");
        QCOMPARE(form->AppDir, pictures.folder() + u'/');
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->FileName, layoutPath);
        QCOMPARE(store(), bytes);
        // No cells were made and the entries of Tiles stay null, so code that runs on such a
        // window has to check a tile before using it.
        QCOMPARE(form->Surface->cells().size(), std::size_t(0));
        for (int i = 0; i < LayoutSize; ++i)
            QVERIFY2(!form->Tiles[i], qPrintable(QString::number(i)));
    }

private:
    QString m_startFolder;
    std::optional<ModalGuard> m_guard;
};

QTEST_MAIN(TestForm)
#include "tst_form.moc"
