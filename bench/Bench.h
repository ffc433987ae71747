// SPDX-License-Identifier: MIT
#pragma once

// What the parts of q9bench share: the clock and the process's own figures,
// the application that lets an observer see every event it delivers, the
// probe of a start-up, the answer to the open dialog, and the counting
// regions of the per-event runs.

#include "app/Application.h"
#include "app/Unit1.h"

#include <QEvent>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#ifdef Q9_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
constexpr bool HaveCallgrind = true;
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(what)
constexpr bool HaveCallgrind = false;
#endif

class QByteArray;

namespace Bench {

// CLOCK_MONOTONIC (what steady_clock reads on Linux), the same in every process.
qint64 monotonicNs();
QByteArray readProcFile(const char *path);
// The process's age in ms by the kernel's own record of its start (uptime
// against /proc/self/stat starttime): a check on T0 at clock-tick resolution.
double kernelAgeMs();
// Peak resident memory of this process so far, in kB.
long peakResidentKb();
// Sets a start-up mark. Under callgrind it also ends a phase: the counts since
// the last mark go to a dump file named for the phase.
void mark(qint64 &at, const char *phaseEnded);

// Set first thing in main().
extern qint64 mainEntered;

// Sees every event after the application has delivered it.
class DeliveryObserver
{
public:
    virtual ~DeliveryObserver() = default;
    virtual void before(QObject *, QEvent *) {}
    // depth is 0 when the event was not delivered from inside another one.
    virtual void after(QObject *receiver, QEvent::Type type, int depth) = 0;
};

// The program's own application class, so that events take the same path.
class BenchApplication : public Application
{
public:
    using Application::Application;

    DeliveryObserver *observer = nullptr;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (observer)
            observer->before(receiver, event);
        ++m_depth;
        const bool result = Application::notify(receiver, event);
        --m_depth;
        if (observer)
            observer->after(receiver, type, m_depth);
        return result;
    }

private:
    int m_depth = 0;
};

// Watches a start-up: the open dialog's construction and session, and the
// first paint of the window, which is over when the outermost event that
// painted all of the required widgets has been delivered (the backing store
// is flushed inside that event).
class StartupProbe : public DeliveryObserver
{
public:
    QWidget *form = nullptr;      // the window whose dialogs are watched (else Form1)
    std::set<QObject *> required; // widgets the first paint must reach
    std::set<QObject *> painted;
    bool shown = false;
    qint64 paintedAt = 0;
    std::function<void()> onPainted;

    // The window's dialogs: the first one built is the open dialog. Its
    // session begins when its own window is made, as it is first shown;
    // whatever other dialogs are built before that is not the open dialog's.
    QPointer<QWidget> openDialog; // may be deleted after use
    QString openDialogName;       // as it was when its session began
    qint64 openBuildStart = 0, otherBuildStart = 0, sessionStart = 0, sessionEnd = 0;
    bool dialogPainted = false;

    qint64 openBuildNs() const
    {
        return (otherBuildStart ? otherBuildStart : sessionStart) - openBuildStart;
    }
    qint64 otherBuildNs() const { return otherBuildStart ? sessionStart - otherBuildStart : 0; }
    qint64 sessionNs() const { return sessionEnd - sessionStart; }
    bool dialogSeen() const { return openBuildStart && sessionStart && sessionEnd; }

    void before(QObject *receiver, QEvent *event) override
    {
        // Form1 is set first thing in the window's constructor, before any
        // child is added.
        QWidget *const owner = form ? form : Form1;
        if (event->type() == QEvent::ChildAdded && owner && receiver == owner && !sessionStart) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType() && static_cast<QWidget *>(child)->isWindow()) {
                if (!openDialog) {
                    openDialog = static_cast<QWidget *>(child);
                    mark(openBuildStart, "before-open-dialog");
                } else if (!otherBuildStart) {
                    mark(otherBuildStart, "open-dialog-build");
                }
            }
        }
        if (openDialog && !sessionStart && receiver == openDialog &&
            (event->type() == QEvent::WinIdChange || event->type() == QEvent::PlatformSurface)) {
            mark(sessionStart, otherBuildStart ? "other-dialogs-build" : "open-dialog-build");
            openDialogName = openDialog->objectName();
        }
    }

    void after(QObject *receiver, QEvent::Type type, int depth) override
    {
        if (type == QEvent::Paint) {
            if (receiver == openDialog)
                dialogPainted = true;
            if (shown && required.count(receiver))
                painted.insert(receiver);
        }
        if (type == QEvent::Hide && receiver == openDialog && sessionStart && !sessionEnd)
            mark(sessionEnd, "open-dialog-session");
        if (depth == 0 && shown && !paintedAt && painted.size() == required.size()) {
            paintedAt = monotonicNs();
            if (onPainted)
                onPainted();
        }
    }
};

// Answers the file dialog once it is up and painted, as a person would: the
// name in its name field, then accept.
void answerFileDialogWhenPainted(const QString &path, const bool *painted);

// Builds the window on layoutPath and waits until it has been painted once;
// none when it did not open at its designed size.
std::unique_ptr<TForm1> openWindowForEvents(BenchApplication &app, const QString &layoutPath);
// The sizes of the window's frame and of the window inside it, in logical
// pixels, and its device pixel ratio, as figures of a run's line.
std::string windowFigures(const QWidget *window);

// Counts, inside the counted regions, the paint events that reach the tile
// surface and the caption changes of the window: evidence of what the regions
// hold.
class EffectCounter : public DeliveryObserver
{
public:
    EffectCounter(QObject *surface, QObject *window) : m_surface(surface), m_window(window) {}
    int paints = 0, captions = 0;
    bool active = false;
    void after(QObject *receiver, QEvent::Type type, int) override
    {
        if (!active)
            return;
        if (type == QEvent::Paint && receiver == m_surface)
            ++paints;
        else if (type == QEvent::WindowTitleChange && receiver == m_window)
            ++captions;
    }

private:
    QObject *m_surface, *m_window;
};

// One counting region per event: callgrind collects only inside it, and the
// clock is read just outside it.
class Meter
{
public:
    explicit Meter(EffectCounter &effects) : m_effects(effects) {}
    template <typename F> void measure(F &&work)
    {
        m_effects.active = true;
        const qint64 start = monotonicNs();
        CALLGRIND_TOGGLE_COLLECT;
        work();
        CALLGRIND_TOGGLE_COLLECT;
        m_ns += monotonicNs() - start;
        m_effects.active = false;
        ++m_count;
    }
    qint64 ns() const { return m_ns; }
    int count() const { return m_count; }

private:
    EffectCounter &m_effects;
    qint64 m_ns = 0;
    int m_count = 0;
};

// Delivers the posted update request, so the repaint and the flush that an
// event asked for happen now.
void processRepaint();

// The whole cells in view that no picker covers, in a scattered order so that
// neighbouring events meet different cells and codes: cellOrder(cells, i).
std::vector<int> cellsInView(TForm1 *form);
int cellOrder(const std::vector<int> &cells, int i);
QPointF centreOf(int index);

// The words that each part run in a process of its own takes after its name:
// what to run (a mode or a kind of event), the layout, and a number (T0 or
// COUNT, left as text). None when a word is missing.
struct PartArguments
{
    QString what;
    QString layoutPath;
    const char *number;
};
std::optional<PartArguments> partArguments(int argc, char **argv);

// The parts, each run in a process of its own: see Driver.cpp.
int runStartup(int argc, char **argv);
int runEvents(int argc, char **argv);
int runX11Events(int argc, char **argv);
int runAll(int argc, char **argv);

} // namespace Bench
