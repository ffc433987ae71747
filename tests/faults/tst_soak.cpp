// SPDX-License-Identifier: MIT
// A long run of random input on the real window, shown: pointer moves and
// clicks over the grid and the picker, scrolling, picker choices and saves,
// checked against a model of the layout and the caption kept by the test
// itself.

#include "tests/faults/FaultFixtures.h"

#include "app/Unit1.h"
#include "catalogue/LayoutGeometry.h"
#include "layout/Layout.h"
#include "tests/support/Bytes.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WindowTest.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>

using namespace Faults;
using namespace Fixtures;
using namespace LayoutGeometry;
using namespace ModalDriver;

namespace {

constexpr int Events = 20000;
constexpr int SaveEvery = 500;
constexpr int MemoryBaseEvent = 1000;
// The model keeps its picked entry between 0 and PickerEntries - 1, that is 0 to 77, and writes
// that index into the layout as the tile's code.
constexpr int PickerEntries = 78;
// Where the picker lies on the grid, as the window's design places it.
const QRect PickerArea(8, 16, 89, 21);

// Builds the title the window must show for a tile. The label goes in last, so a percent sign
// inside it cannot be taken for a marker by a later arg().
QString caption(int tile, int code, const QString &label)
{
    return QStringLiteral("Varnik's Q9 Special Stage Editor - Currently on tile number %1, "
                          "which is object n\u00BA %2(%3)")
        .arg(tile)
        .arg(code)
        .arg(label);
}

} // namespace

// Runs one data-driven case. Each random event goes both to the real window and to a small model
// (layout bytes, picked entry, expected caption), and the two are compared after every event, with
// the saved file compared at intervals.
class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void randomInput_data();
    void randomInput();

private:
    // Passed to beginCase before each data row and to endCase after it.
    std::optional<ModalGuard> m_guard;
};

void TestSoak::initTestCase()
{
    WindowTest::initWindowTests();
}

void TestSoak::init()
{
    WindowTest::beginCase(m_guard);
}

void TestSoak::cleanup()
{
    WindowTest::endCase(m_guard);
}

void TestSoak::randomInput_data()
{
    QTest::addColumn<quint32>("seed");
    // The row name is plain text, so it does not follow a change of Events.
    QTest::newRow("20000 events") << Faults::seed(0x50A4);
}

void TestSoak::randomInput()
{
    QFETCH(quint32, seed);
    qInfo("%d random events, seed %u (set Q9_FAULTS_SEED to repeat another)", Events, seed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("soak.bin"));
    QRandomGenerator random(seed);
    // Codes of every kind, those the picker does not offer as well.
    QByteArray model = codes(LayoutSize, seed);
    QVERIFY(putFile(path, model, 0644));

    auto form = createForm(path);
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QWindow *window = form->windowHandle();
    QVERIFY(window);
    QWidget *viewport = form->ClientArea->viewport();
    QScrollBar *horizontal = form->ClientArea->horizontalScrollBar();
    QScrollBar *vertical = form->ClientArea->verticalScrollBar();
    QCOMPARE(form->ComboBox1->geometry(), PickerArea);
    QCOMPARE(form->ComboBox1->count(), PickerEntries);
    QVERIFY(horizontal->maximum() > 0 && vertical->maximum() > 0);
    QVERIFY(viewport->width() > PickerArea.right() && viewport->height() > PickerArea.bottom());

    QStringList labels;
    for (int code = 0; code < 256; ++code)
        labels << (code < form->ComboBox2->count() ? form->ComboBox2->itemText(code) : QString());

    int pick = 0;
    QString expectedCaption = form->windowTitle();
    int moves = 0, clicks = 0, overPicker = 0, scrolls = 0, choices = 0, saves = 0,
        popupsClosed = 0;
    qint64 rssBase = -1;

    // Where the pointer rests in the view, once it has been moved there.
    std::optional<QPoint> pointer;
    // The tile under point (in the view) as the grid lies now, or -1 where
    // the picker or no tile is.
    const auto tileAt = [&](const QPoint &point) {
        const QPoint onGrid = point + QPoint(horizontal->value(), vertical->value());
        const bool onTile = !PickerArea.contains(onGrid) && onGrid.x() >= 0 && onGrid.y() >= 0 &&
                            onGrid.x() < Extent && onGrid.y() < Extent;
        return onTile ? onGrid.y() / TileSide * Columns + onGrid.x() / TileSide : -1;
    };
    const auto nameTileAt = [&](const QPoint &point) {
        if (const int tile = tileAt(point); tile >= 0)
            expectedCaption = caption(tile, quint8(model[tile]), labels[quint8(model[tile])]);
    };
    // A scroll moves the grid under a pointer that stays: the caption names
    // the tile that then lies under it, as a move there would; the two bars
    // move the grid one after the other.
    const auto scrollTo = [&](int x, int y) {
        for (auto [bar, value] : {std::pair(horizontal, x), std::pair(vertical, y)}) {
            if (bar->value() == value)
                continue;
            bar->setValue(value);
            QCoreApplication::processEvents();
            if (pointer)
                nameTileAt(*pointer);
        }
    };
    // The pointer goes to point (in the view) as a person's would, then
    // clicks there if asked to.
    const auto pointAt = [&](const QPoint &point, bool click) {
        const QPoint onGrid = point + QPoint(horizontal->value(), vertical->value());
        const QPoint inWindow = viewport->mapTo(form.get(), point);
        const bool onPicker = PickerArea.contains(onGrid);
        const int tile = tileAt(point);
        const bool onTile = tile >= 0;
        // Qt hands on no move to where the pointer already is.
        const bool moved = pointer != point;
        QTest::mouseMove(window, inWindow);
        pointer = point;
        ++moves;
        overPicker += onPicker;
        if (moved)
            nameTileAt(point);
        if (click) {
            QTest::mouseClick(window, Qt::LeftButton, {}, inWindow);
            ++clicks;
            if (onTile)
                model[tile] = char(pick);
        }
    };
    const auto randomPoint = [&] {
        return QPoint(int(random.bounded(viewport->width())),
                      int(random.bounded(viewport->height())));
    };

    for (int event = 1; event <= Events; ++event) {
        const int kind = int(random.bounded(100));
        if (kind < 40) {
            pointAt(randomPoint(), false);
        } else if (kind < 75) {
            pointAt(randomPoint(), true);
        } else if (kind < 83) {
            ++choices;
            const int how = int(random.bounded(4));
            if (how < 2) {
                pick = int(random.bounded(PickerEntries));
                form->ComboBox1->setCurrentIndex(pick);
            } else if (how == 2) {
                QTest::keyClick(form->ComboBox1, Qt::Key_Down);
                pick = std::min(pick + 1, PickerEntries - 1);
            } else {
                QTest::keyClick(form->ComboBox1, Qt::Key_Up);
                pick = std::max(pick - 1, 0);
            }
        } else if (kind < 91) {
            ++scrolls;
            const int x = int(random.bounded(horizontal->maximum() + 1));
            scrollTo(x, int(random.bounded(vertical->maximum() + 1)));
        } else {
            // Near the top-left corner, where the picker lies over the grid:
            // points on it, around it and on the tiles it borders.
            ++scrolls;
            const int x = int(random.bounded(24));
            scrollTo(x, int(random.bounded(24)));
            const QPoint onGrid(int(random.bounded(PickerArea.right() + 25)),
                                int(random.bounded(PickerArea.bottom() + 25)));
            const QPoint point = onGrid - QPoint(horizontal->value(), vertical->value());
            if (viewport->rect().contains(point))
                pointAt(point, random.bounded(2) == 1);
        }
        // A click on the picker's arrow opens its list; a person would close
        // it again before going on.
        if (QApplication::activePopupWidget()) {
            form->ComboBox1->hidePopup();
            ++popupsClosed;
            QCoreApplication::processEvents();
        }
        if (form->windowTitle() != expectedCaption)
            QFAIL(qPrintable(QStringLiteral("event %1: the caption is \"%2\" instead of \"%3\"")
                                 .arg(event)
                                 .arg(form->windowTitle(), expectedCaption)));
        if (form->ComboBox1->currentIndex() != pick)
            QFAIL(qPrintable(QStringLiteral("event %1: the picker shows entry %2 instead of %3")
                                 .arg(event)
                                 .arg(form->ComboBox1->currentIndex())
                                 .arg(pick)));

        if (event % SaveEvery == 0) {
            auto box = std::make_shared<Box>();
            answerBox(box);
            form->Save1->trigger();
            ++saves;
            QVERIFY(box->seen);
            QCOMPARE(box->text, QStringLiteral("Layout saved!"));
            const QByteArray saved = fileBytes(path);
            if (saved != model)
                QFAIL(qPrintable(QStringLiteral("save after event %1: %2")
                                     .arg(event)
                                     .arg(QString::fromLatin1(difference(saved, model)))));
        }
        if (event == MemoryBaseEvent)
            rssBase = statusKiB("VmRSS");
    }

    const qint64 rssEnd = statusKiB("VmRSS");
    qInfo("events: %d (moves %d, clicks %d, over the picker %d, scrolls %d, picker choices %d, "
          "picker lists closed %d); saves: %d",
          Events, moves, clicks, overPicker, scrolls, choices, popupsClosed, saves);
    qInfo("VmRSS after %d events: %lld KiB; at the end: %lld KiB (%+.2f %%)", MemoryBaseEvent,
          rssBase, rssEnd, rssBase > 0 ? 100.0 * double(rssEnd - rssBase) / double(rssBase) : 0.0);
    qInfo("last caption: %s", qPrintable(form->windowTitle()));

    QVERIFY(allAnswered());
    QCOMPARE(saves, Events / SaveEvery);
    QVERIFY2(fileBytes(path) == model, difference(fileBytes(path), model).constData());
    QCOMPARE(form->windowTitle(), expectedCaption);
    // Without these the run missed what it is meant to cover.
    QVERIFY(overPicker > 0 && clicks > 0 && scrolls > 0);
    QVERIFY(rssBase > 0 && rssEnd > 0);
    if (underAddressSanitizer()) {
        qWarning("MEMORY GROWTH NOT CHECKED: AddressSanitizer keeps freed memory in its "
                 "quarantine");
        return;
    }
    QVERIFY2(rssEnd * 100 <= rssBase * 105,
             qPrintable(QStringLiteral("grew from %1 KiB to %2 KiB").arg(rssBase).arg(rssEnd)));
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
