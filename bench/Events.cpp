// SPDX-License-Identifier: MIT
// Per-event cost on the offscreen platform: hover, click and scroll step
// delivered straight to the window's widgets, each inside a counting region;
// and the floor of the scroll step: the same step in a bare scroll area.

#include "bench/Bench.h"

#include "app/ApplicationTitle.h"
#include "app/Unit1.h"
#include "layout/Layout.h"
#include "view/SliderScrollBar.h"
#include "view/TileSurface.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>

namespace Bench {

namespace {

// The floor of a scroll step: a bare window of the real one's size with a
// scroll area of the same place, frame and scroll bars, over a widget of the
// tile surface's size that paints nothing but its background, in the same
// style. What a step costs there is Qt's own share of the real step.
struct ScrollFloor
{
    std::unique_ptr<QWidget> window;
    QScrollArea *area = nullptr;
    QWidget *content = nullptr;
};

// With windowBars the floor has scroll bars of the window's own class,
// else Qt's.
ScrollFloor buildScrollFloor(TForm1 *form, bool windowBars)
{
    ScrollFloor floor;
    floor.window = std::make_unique<QWidget>();
    floor.window->setWindowTitle(QStringLiteral("Floor"));
    floor.window->setFont(form->font());
    floor.window->resize(form->size());
    floor.area = new QScrollArea(floor.window.get());
    floor.area->setGeometry(
        QRect(form->ClientArea->mapTo(form, QPoint(0, 0)), form->ClientArea->size()));
    floor.area->setFrameShape(form->ClientArea->frameShape());
    floor.area->setAlignment(form->ClientArea->alignment());
    floor.area->setWidgetResizable(false);
    floor.area->setFocusPolicy(form->ClientArea->focusPolicy());
    if (windowBars) {
        floor.area->setHorizontalScrollBar(new SliderScrollBar(Qt::Horizontal));
        floor.area->setVerticalScrollBar(new SliderScrollBar(Qt::Vertical));
    }
    floor.content = new QWidget;
    floor.content->setAutoFillBackground(true);
    floor.content->setBackgroundRole(form->Surface->backgroundRole());
    floor.content->resize(form->Surface->size());
    floor.area->setWidget(floor.content);
    return floor;
}

// Sees the first paint of a widget.
class PaintSeen : public DeliveryObserver
{
public:
    explicit PaintSeen(QObject *widget) : m_widget(widget) {}
    bool seen = false;
    void after(QObject *receiver, QEvent::Type type, int) override
    {
        if (type == QEvent::Paint && receiver == m_widget)
            seen = true;
    }

private:
    QObject *m_widget;
};

} // namespace

int runEvents(int argc, char **argv)
{
    const std::optional<PartArguments> arguments = partArguments(argc, argv);
    if (!arguments)
        return 2;
    const QString &kind = arguments->what;
    const QString &layoutPath = arguments->layoutPath;
    const int count = std::atoi(arguments->number);
    int appArgc = 1;
    BenchApplication app(appArgc, argv);
    QCoreApplication::setApplicationName(QLatin1String(ApplicationName));
    std::unique_ptr<TForm1> form = openWindowForEvents(app, layoutPath);
    if (!form) {
        std::fprintf(stderr, "q9bench: the window did not open\n");
        return 3;
    }
    TileSurface *surface = form->Surface;
    // The widget that the scroll steps move and the bar they move it with.
    QWidget *scrolled = surface;
    QScrollBar *scrollBar = form->ClientArea->verticalScrollBar();
    ScrollFloor floor;
    const bool isFloor = kind == u"floor-scroll" || kind == u"floor-scroll-qt";
    if (isFloor) {
        floor = buildScrollFloor(form.get(), kind == u"floor-scroll");
        const QSize size = form->frameGeometry().size();
        // The real window is gone before the floor is shown, so that only
        // the floor's window is drawn.
        form.reset();
        PaintSeen painted(floor.content);
        app.observer = &painted;
        floor.window->show();
        const qint64 deadline = monotonicNs() + 60 * qint64(1000000000);
        while (!painted.seen && monotonicNs() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        app.observer = nullptr;
        if (!painted.seen || floor.window->frameGeometry().size() != size) {
            std::fprintf(stderr, "q9bench: the floor did not open at the window's size\n");
            return 3;
        }
        scrolled = floor.content;
        scrollBar = floor.area->verticalScrollBar();
        surface = nullptr;
    }

    const std::vector<int> cells = form ? cellsInView(form.get()) : std::vector<int>();
    if (form && cells.size() < 2) {
        std::fprintf(stderr, "q9bench: no cell in view\n");
        return 3;
    }
    auto cellAt = [&](int i) { return cellOrder(cells, i); };
    auto centre = [](int index) { return centreOf(index); };

    EffectCounter effects(scrolled, form ? static_cast<QWidget *>(form.get()) : floor.window.get());
    app.observer = &effects;
    Meter meter(effects);
    bool ok = true;
    const int warmUp = 20;
    int lastIndex = -1;

    if (kind == u"hover") {
        for (int i = 0; i < warmUp + count; ++i) {
            const int index = cellAt(i);
            const QPointF local = centre(index);
            const QPointF global = surface->mapToGlobal(local);
            auto hover = [&] {
                QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QCoreApplication::sendEvent(surface, &move);
                // Whatever the move left to do is part of it too.
                processRepaint();
            };
            if (i < warmUp)
                hover();
            else
                meter.measure(hover);
            lastIndex = index;
        }
        ok = form->windowTitle().contains(QStringLiteral("tile number %1,").arg(lastIndex));
    } else if (kind == u"click") {
        const int choices[2] = {1, 37};
        for (int i = 0; i < warmUp + count; ++i) {
            const int index = cellAt(i);
            const int choice = choices[i % 2];
            // Choosing the object is not part of the click.
            form->ComboBox1->setCurrentIndex(choice);
            processRepaint();
            const QPointF local = centre(index);
            const QPointF global = surface->mapToGlobal(local);
            auto click = [&] {
                QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(surface, &press);
                QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(surface, &release);
                processRepaint();
            };
            if (i < warmUp) {
                click();
            } else {
                meter.measure(click);
                ok = ok && Layout[index] == choice;
            }
        }
    } else if (kind == u"scroll" || isFloor) {
        for (int i = 0; i < warmUp + count; ++i) {
            if (scrollBar->value() + 24 > scrollBar->maximum()) {
                // Back to the top, outside the counted steps.
                scrollBar->setValue(0);
                processRepaint();
            }
            const int before = scrollBar->value();
            auto step = [&] {
                scrollBar->setValue(scrollBar->value() + 24);
                processRepaint();
            };
            if (i < warmUp) {
                step();
            } else {
                meter.measure(step);
                ok = ok && scrollBar->value() == before + 24;
            }
        }
    } else {
        return 2;
    }
    app.observer = nullptr;
    const QWidget *window = form ? static_cast<QWidget *>(form.get()) : floor.window.get();
    std::printf("kind=%s count=%d ns=%lld surface_paints=%d captions=%d %s callgrind=%d ok=%d\n",
                qPrintable(kind), meter.count(), (long long)meter.ns(), effects.paints,
                effects.captions, windowFigures(window).c_str(), HaveCallgrind ? 1 : 0, ok ? 1 : 0);
    std::fflush(stdout);
    return ok ? 0 : 3;
}

} // namespace Bench
