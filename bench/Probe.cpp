// SPDX-License-Identifier: MIT
#include "bench/Bench.h"

#include "app/Unit1.h"
#include "view/TileGeometry.h"
#include "view/TileSurface.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace Bench {

// CLOCK_MONOTONIC (what steady_clock reads on Linux), the same in every process.
qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QByteArray readProcFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    // Files under /proc have no size: read to the end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The process's age in ms by the kernel's own record of its start (uptime
// against /proc/self/stat starttime): a check on T0 at clock-tick resolution.
double kernelAgeMs()
{
    const QByteArray stat = readProcFile("/proc/self/stat");
    // The command name may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const QByteArray uptime = readProcFile("/proc/uptime").split(' ').value(0);
    if (fields.size() < 20 || uptime.isEmpty())
        return -1;
    const double startMs = fields.at(19).toDouble() * 1000.0 / double(sysconf(_SC_CLK_TCK));
    return uptime.toDouble() * 1000.0 - startMs;
}

// Peak resident memory of this process so far, in kB.
long peakResidentKb()
{
    for (const QByteArray &line : readProcFile("/proc/self/status").split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Sets a start-up mark. Under callgrind it also ends a phase: the counts since
// the last mark go to a dump file named for the phase.
void mark(qint64 &at, const char *phaseEnded)
{
    at = monotonicNs();
    CALLGRIND_DUMP_STATS_AT(phaseEnded);
    Q_UNUSED(phaseEnded);
}

void answerFileDialogWhenPainted(const QString &path, const bool *painted)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, path, painted] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !*painted)
            return;
        timer->stop();
        timer->deleteLater();
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(path);
        // Through QDialog: QFileDialog keeps its accept() protected.
        static_cast<QDialog *>(dialog)->accept();
    });
    timer->start();
}

// Waits until the window has been painted once, on the offscreen platform.
std::unique_ptr<TForm1> openWindowForEvents(BenchApplication &app, const QString &layoutPath)
{
    StartupProbe probe;
    app.observer = &probe;
    answerFileDialogWhenPainted(layoutPath, &probe.dialogPainted);
    auto form = std::make_unique<TForm1>();
    // The design's size, which is the frame's, before the window is fitted
    // to its screen.
    const QSize designed = form->size();
    probe.required = {form.get(), form->Surface};
    probe.shown = true;
    form->show();
    const qint64 deadline = monotonicNs() + 60 * qint64(1000000000);
    while (!probe.paintedAt && monotonicNs() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    app.observer = nullptr;
    if (!probe.paintedAt)
        return nullptr;
    // A screen too small for the window has it shrunk to fit, and its events
    // would then cost what a smaller window's do.
    const QSize frame = form->frameGeometry().size();
    if (frame != designed) {
        const QSize screen = form->screen()->availableGeometry().size();
        std::fprintf(stderr,
                     "q9bench: the window's frame is %d x %d, not its designed %d x %d: the "
                     "screen (%d x %d) is too small\n",
                     frame.width(), frame.height(), designed.width(), designed.height(),
                     screen.width(), screen.height());
        return nullptr;
    }
    return form;
}

std::string windowFigures(const QWidget *window)
{
    char figures[128];
    const QRect frame = window->frameGeometry();
    std::snprintf(figures, sizeof figures, "frame_w=%d frame_h=%d window_w=%d window_h=%d dpr=%g",
                  frame.width(), frame.height(), window->width(), window->height(),
                  window->devicePixelRatioF());
    return figures;
}

void processRepaint()
{
    QCoreApplication::sendPostedEvents();
}

std::vector<int> cellsInView(TForm1 *form)
{
    std::vector<int> cells;
    const QSize view = form->ClientArea->viewport()->size();
    for (int index = 0; index < LayoutSize; ++index) {
        const QRect rect = TileGeometry::tileRect(index);
        if (rect.right() < view.width() && rect.bottom() < view.height() &&
            !form->Surface->childAt(rect.center()) && form->Surface->cellAt(rect.center()))
            cells.push_back(index);
    }
    return cells;
}

int cellOrder(const std::vector<int> &cells, int i)
{
    return cells[static_cast<std::size_t>(i) * 97 % cells.size()];
}

QPointF centreOf(int index)
{
    return QPointF(TileGeometry::tileRect(index).center());
}

qint64 mainEntered = 0;

} // namespace Bench
