// SPDX-License-Identifier: MIT
// Per-event cost on xcb under Xvfb, with real input: each hover, click and
// wheel step is made by the X server (XTest) and comes back to the window as
// X events, so the figures hold what offscreen leaves out: reading and
// decoding the X events, and sending the caption or the repaint to the
// server. An event ends when its effect has reached the server: a round
// trip on the window's own connection after the caption changed or the
// repaint was flushed.

#include "bench/Bench.h"

#include "app/ApplicationTitle.h"
#include "app/Unit1.h"
#include "layout/Layout.h"
#include "view/TileSurface.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#ifdef Q9_HAVE_XCB_XTEST
#include <QGuiApplication>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#endif

namespace Bench {

#ifndef Q9_HAVE_XCB_XTEST

int runX11Events(int, char **)
{
    std::fprintf(stderr, "q9bench: built without xcb-xtest: no events on xcb\n");
    return 4;
}

#else

namespace {

// Input made by the X server, on the connection of Qt's own xcb platform.
class X11Input
{
public:
    explicit X11Input(xcb_connection_t *connection) : m_connection(connection)
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }

    // The X server counts in device pixels, Qt's positions in logical ones:
    // under a scale factor the pointer goes to the device pixels of the
    // logical position. The bench's one screen starts at 0, 0 in both.
    void move(const QPointF &global, qreal devicePixelRatio)
    {
        const QPoint device = (global * devicePixelRatio).toPoint();
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                            qint16(device.x()), qint16(device.y()), 0);
        xcb_flush(m_connection);
    }
    // Press and release of button (1 the left one, 5 the wheel down).
    void press(quint8 button)
    {
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
        xcb_flush(m_connection);
    }
    // When it returns, the server has handled every request that Qt sent
    // before it: the caption's property, the repaint's image.
    void roundTrip()
    {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    // The window's caption as the server holds it (_NET_WM_NAME).
    QString caption(xcb_window_t window)
    {
        const QByteArray name = "_NET_WM_NAME";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 1, quint16(name.size()), name.constData()),
            nullptr);
        if (!atom)
            return QString();
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, atom->atom,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                                   nullptr);
        std::free(atom);
        if (!reply)
            return QString();
        const QString text =
            QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                              xcb_get_property_value_length(reply));
        std::free(reply);
        return text;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};

// Runs the event loop until done() holds, sleeping in it between events; false
// after 10 s.
bool waitFor(const std::function<bool()> &done)
{
    const qint64 deadline = monotonicNs() + 10 * qint64(1000000000);
    while (!done()) {
        if (monotonicNs() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

int runX11Events(int argc, char **argv)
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
    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        std::fprintf(stderr, "q9bench: not on xcb\n");
        return 3;
    }
    X11Input input(x11->connection());
    std::unique_ptr<TForm1> form = openWindowForEvents(app, layoutPath);
    if (!form) {
        std::fprintf(stderr, "q9bench: the window did not open\n");
        return 3;
    }
    // Wakes the loop now and then, so that a wait that never ends is noticed.
    QTimer wake;
    wake.start(50);
    TileSurface *surface = form->Surface;
    QScrollBar *scrollBar = form->ClientArea->verticalScrollBar();
    const qreal ratio = form->devicePixelRatioF();
    auto global = [&](int index) { return surface->mapToGlobal(centreOf(index)); };
    // Only the cells that the pointer can reach: under a scale factor the
    // window may reach beyond the screen.
    const QRect screen = form->screen()->geometry();
    std::vector<int> cells;
    for (int index : cellsInView(form.get())) {
        if (screen.contains(global(index).toPoint()))
            cells.push_back(index);
    }
    if (cells.size() < 2) {
        std::fprintf(stderr, "q9bench: no cell in view\n");
        return 3;
    }
    auto onTile = [&](int index) {
        return form->windowTitle().contains(QStringLiteral("tile number %1,").arg(index));
    };
    // The pointer goes to the cell outside the counted region, as a person's
    // would before a click.
    auto pointAt = [&](int index) {
        input.move(global(index), ratio);
        const bool there = waitFor([&] { return onTile(index); });
        processRepaint();
        input.roundTrip();
        return there;
    };

    EffectCounter effects(surface, form.get());
    app.observer = &effects;
    Meter meter(effects);
    bool ok = true;
    const int warmUp = 20;
    qint64 scrolledPx = 0;
    // The waits below see the effects in the warm-up too; only the counted
    // events' effects are reported.
    auto warm = [&](const std::function<void()> &event) {
        effects.active = true;
        event();
        effects.active = false;
        effects.paints = effects.captions = 0;
    };

    if (kind == u"hover") {
        for (int i = 0; i < warmUp + count && ok; ++i) {
            const int index = cellOrder(cells, i);
            auto hover = [&] {
                input.move(global(index), ratio);
                ok = waitFor([&] { return onTile(index); });
                processRepaint();
                input.roundTrip();
            };
            if (i < warmUp)
                warm(hover);
            else
                meter.measure(hover);
        }
    } else if (kind == u"click") {
        const int choices[2] = {1, 37};
        for (int i = 0; i < warmUp + count && ok; ++i) {
            const int index = cellOrder(cells, i);
            const int choice = choices[i % 2];
            form->ComboBox1->setCurrentIndex(choice);
            ok = pointAt(index);
            auto click = [&] {
                const int paints = effects.paints;
                input.press(1);
                ok = ok && waitFor([&] { return Layout[index] == choice; });
                processRepaint();
                // The cell's repaint may wait for the platform's next frame.
                ok = ok && waitFor([&] { return effects.paints > paints; });
                input.roundTrip();
            };
            if (i < warmUp)
                warm(click);
            else
                meter.measure(click);
        }
    } else if (kind == u"scroll") {
        // Over a cell in the middle of the view, away from the pickers.
        const QSize view = form->ClientArea->viewport()->size();
        const QPoint middle =
            form->ClientArea->viewport()->mapToGlobal(QPoint(view.width() / 2, view.height() / 2));
        input.move(middle, ratio);
        ok = waitFor([&] { return form->windowTitle().contains(u"tile number"); });
        for (int i = 0; i < warmUp + count && ok; ++i) {
            if (scrollBar->value() == scrollBar->maximum()) {
                // Back to the top, outside the counted steps.
                scrollBar->setValue(0);
                processRepaint();
                input.roundTrip();
            }
            const int before = scrollBar->value();
            auto step = [&] {
                const int paints = effects.paints;
                input.press(5);
                ok = waitFor([&] { return scrollBar->value() != before; });
                processRepaint();
                ok = ok && waitFor([&] { return effects.paints > paints; });
                input.roundTrip();
            };
            if (i < warmUp) {
                warm(step);
            } else {
                meter.measure(step);
                scrolledPx += scrollBar->value() - before;
            }
        }
    } else {
        return 2;
    }
    app.observer = nullptr;
    // The caption that the server holds is the window's.
    ok = ok && input.caption(xcb_window_t(form->winId())) == form->windowTitle();
    std::printf("kind=%s count=%d ns=%lld surface_paints=%d captions=%d px=%lld %s callgrind=%d "
                "ok=%d\n",
                qPrintable(kind), meter.count(), (long long)meter.ns(), effects.paints,
                effects.captions, (long long)scrolledPx, windowFigures(form.get()).c_str(),
                HaveCallgrind ? 1 : 0, ok ? 1 : 0);
    std::fflush(stdout);
    return ok ? 0 : 3;
}

#endif

} // namespace Bench
