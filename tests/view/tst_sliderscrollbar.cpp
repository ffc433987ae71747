// SPDX-License-Identifier: MIT
// The scroll bar that repaints only where its slider moves: after any run of
// changes it shows the very pixels that Qt's own scroll bar shows, under
// Fusion, where it repaints the slider's places alone, and under a style that
// shows the value elsewhere, where it repaints all of itself. Run at Qt's
// scale factors 1, 1.5 and 2 (tests/view/CMakeLists.txt).

#include "view/SliderScrollBar.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The region of every paint that a widget gets.
class PaintRegions : public QObject
{
public:
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted |= static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// Qt's scroll bar and ours, each a window of its own, alike in all but their
// class.
struct Pair
{
    std::unique_ptr<QScrollBar> stock, ours;

    bool show() const
    {
        for (QScrollBar *bar : {stock.get(), ours.get()}) {
            bar->show();
            if (!QTest::qWaitForWindowExposed(bar))
                return false;
        }
        return true;
    }
};

Pair makePair(Qt::Orientation orientation, QStyle *style)
{
    Pair pair;
    pair.stock = std::make_unique<QScrollBar>(orientation);
    pair.ours = std::make_unique<SliderScrollBar>(orientation);
    for (QScrollBar *bar : {pair.stock.get(), pair.ours.get()}) {
        bar->setStyle(style);
        bar->setRange(0, 1000);
        bar->setPageStep(200);
        bar->setSingleStep(24);
        bar->resize(orientation == Qt::Vertical ? QSize(16, 300) : QSize(300, 16));
    }
    return pair;
}

// What the window's backing store holds of a bar, in device pixels.
QImage shown(const QScrollBar *bar)
{
    QCoreApplication::sendPostedEvents();
    QWindow *window = bar->windowHandle();
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

using Changes = std::function<void(QScrollBar *)>;

} // namespace

class TestSliderScrollBar : public QObject
{
    Q_OBJECT

private slots:
    void samePixels_data();
    void samePixels();
    void stepRepaintsTheSliderOnly();
};

void TestSliderScrollBar::samePixels_data()
{
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<Changes>("changes");

    const Changes steps = [](QScrollBar *bar) {
        for (int i = 0; i < 5; ++i)
            bar->setValue(bar->value() + 24);
    };
    const Changes stepsBack = [](QScrollBar *bar) {
        bar->setValue(500);
        QCoreApplication::sendPostedEvents();
        for (int i = 0; i < 5; ++i) {
            bar->setValue(bar->value() - 24);
            QCoreApplication::sendPostedEvents();
        }
    };
    // Two changes before one paint: the first place is never painted.
    const Changes twoBeforePaint = [](QScrollBar *bar) {
        bar->setValue(300);
        bar->setValue(310);
    };
    const Changes toTheEnds = [](QScrollBar *bar) {
        bar->setValue(bar->maximum());
        QCoreApplication::sendPostedEvents();
        bar->setValue(bar->minimum());
        QCoreApplication::sendPostedEvents();
        bar->setValue(bar->maximum());
    };
    const Changes jump = [](QScrollBar *bar) { bar->setValue(777); };
    // The slider grows and moves with a new range and page; then steps.
    const Changes newRangeThenSteps = [](QScrollBar *bar) {
        bar->setValue(400);
        QCoreApplication::sendPostedEvents();
        bar->setRange(0, 300);
        bar->setPageStep(600);
        QCoreApplication::sendPostedEvents();
        bar->setValue(bar->value() - 50);
    };
    const Changes resizedThenSteps = [](QScrollBar *bar) {
        bar->setValue(600);
        QCoreApplication::sendPostedEvents();
        bar->resize(bar->orientation() == Qt::Vertical ? QSize(16, 200) : QSize(200, 16));
        QCoreApplication::sendPostedEvents();
        bar->setValue(bar->value() + 24);
    };
    const Changes dragged = [](QScrollBar *bar) {
        bar->setSliderDown(true);
        for (int position : {100, 130, 170})
            bar->setSliderPosition(position);
        bar->setSliderDown(false);
    };
    const Changes disabledThenStep = [](QScrollBar *bar) {
        bar->setEnabled(false);
        QCoreApplication::sendPostedEvents();
        bar->setValue(bar->value() + 100);
    };

    const struct
    {
        const char *name;
        Changes changes;
    } cases[] = {{"steps", steps},
                 {"steps back", stepsBack},
                 {"two changes before a paint", twoBeforePaint},
                 {"to the ends", toTheEnds},
                 {"a jump", jump},
                 {"a new range, then a step", newRangeThenSteps},
                 {"resized, then a step", resizedThenSteps},
                 {"dragged", dragged},
                 {"disabled, then a step", disabledThenStep}};
    for (const char *style : {"Fusion", "Windows"}) {
        for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
            for (const auto &c : cases)
                QTest::addRow("%s, %s, %s", style,
                              orientation == Qt::Vertical ? "vertical" : "horizontal", c.name)
                    << QString::fromLatin1(style) << int(orientation) << c.changes;
        }
    }
}

void TestSliderScrollBar::samePixels()
{
    QFETCH(QString, styleName);
    QFETCH(int, orientation);
    QFETCH(Changes, changes);
    const std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    QVERIFY(style);
    const Pair pair = makePair(Qt::Orientation(orientation), style.get());
    QVERIFY(pair.show());
    const QImage first = shown(pair.stock.get());
    QCOMPARE(shown(pair.ours.get()), first);

    for (QScrollBar *bar : {pair.stock.get(), pair.ours.get()})
        changes(bar);
    const QImage stock = shown(pair.stock.get());
    const QImage ours = shown(pair.ours.get());
    // The changes moved the slider, so the comparison saw it moved.
    QVERIFY(stock != first);
    if (ours != stock) {
        stock.save(QDir::temp().filePath(QStringLiteral("sliderscrollbar-stock.png")));
        ours.save(QDir::temp().filePath(QStringLiteral("sliderscrollbar-ours.png")));
    }
    QVERIFY2(ours == stock, "the bar differs from Qt's own (see sliderscrollbar-*.png in the "
                            "temporary folder)");
}

void TestSliderScrollBar::stepRepaintsTheSliderOnly()
{
    const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    const Pair pair = makePair(Qt::Vertical, style.get());
    QVERIFY(pair.show());
    QCoreApplication::sendPostedEvents();
    PaintRegions regions;
    pair.ours.get()->installEventFilter(&regions);

    auto sliderAt = [&] {
        QStyleOptionSlider slider;
        slider.initFrom(pair.ours.get());
        slider.orientation = Qt::Vertical;
        slider.minimum = pair.ours.get()->minimum();
        slider.maximum = pair.ours.get()->maximum();
        slider.sliderPosition = slider.sliderValue = pair.ours.get()->value();
        slider.pageStep = pair.ours.get()->pageStep();
        slider.singleStep = pair.ours.get()->singleStep();
        return pair.ours.get()->style()->subControlRect(
            QStyle::CC_ScrollBar, &slider, QStyle::SC_ScrollBarSlider, pair.ours.get());
    };
    pair.ours.get()->setValue(240);
    QCoreApplication::sendPostedEvents();
    regions.painted = QRegion();
    const QRect before = sliderAt();
    pair.ours.get()->setValue(264);
    const QRect after = sliderAt();
    QCoreApplication::sendPostedEvents();
    QVERIFY(before != after);
    // Both places of the slider are repainted, the arrows and the rest of
    // the groove are not.
    QVERIFY(regions.painted.contains(before));
    QVERIFY(regions.painted.contains(after));
    const QRegion beyond =
        QRegion(pair.ours.get()->rect()) - (before | after).adjusted(0, -4, 0, 4);
    QVERIFY(!beyond.isEmpty());
    QVERIFY2(!regions.painted.intersects(beyond), "more than the slider was repainted");
}

QTEST_MAIN(TestSliderScrollBar)
#include "tst_sliderscrollbar.moc"
