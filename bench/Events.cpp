// Per-event cost on the offscreen platform: hover, click and scroll step
// delivered straight to the window's widgets, each inside a counting region.

#include "Bench.h"

#include <ApplicationTitle.h>
#include <Layout.h>
#include <TileSurface.h>
#include <Unit1.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>

namespace Bench {

int runEvents(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const QString layoutPath = QString::fromLocal8Bit(argv[3]);
    const int count = std::atoi(argv[4]);
    int appArgc = 1;
    BenchApplication app(appArgc, argv);
    QCoreApplication::setApplicationName(QLatin1String(ApplicationTitle));
    std::unique_ptr<TForm1> form = openWindowForEvents(app, layoutPath);
    if (!form) {
        std::fprintf(stderr, "q9bench: the window did not open\n");
        return 3;
    }
    TileSurface *surface = form->Surface;
    QScrollBar *scrollBar = form->ClientArea->verticalScrollBar();

    const std::vector<int> cells = cellsInView(form.get());
    if (cells.size() < 2) {
        std::fprintf(stderr, "q9bench: no cell in view\n");
        return 3;
    }
    auto cellAt = [&](int i) { return cellOrder(cells, i); };
    auto centre = [](int index) { return centreOf(index); };

    EffectCounter effects(surface, form.get());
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
    } else if (kind == u"scroll") {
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
    std::printf("kind=%s count=%d ns=%lld surface_paints=%d captions=%d callgrind=%d ok=%d\n",
                qPrintable(kind), meter.count(), (long long)meter.ns(), effects.paints,
                effects.captions, HaveCallgrind ? 1 : 0, ok ? 1 : 0);
    std::fflush(stdout);
    return ok ? 0 : 3;
}

} // namespace Bench
