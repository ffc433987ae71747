// SPDX-License-Identifier: MIT
// Start-up: from the process's start to the end of the first paint, of the
// window and of the floor, phase by phase, and the peak memory at that point.

#include "bench/Bench.h"

#include "app/ApplicationTitle.h"
#include "app/EndProcess.h"
#include "app/LayoutFileDialog.h"
#include "app/Unit1.h"
#include "layout/Layout.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace Bench {

namespace {

// The floor: a bare main window with the same size, font, menu and two
// 78-entry editable pickers placed as in the editor (the second one hidden,
// as there), without the scroll area, the tile grid and any picture.
std::unique_ptr<QMainWindow> buildFloor()
{
    auto window = std::make_unique<QMainWindow>();
    window->resize(870, 500);
    window->move(99, 196);
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma")});
    font.setPointSize(8);
    window->setFont(font);
    window->setWindowTitle(QStringLiteral("Floor"));
    QMenu *file = window->menuBar()->addMenu(QStringLiteral("File"));
    QAction *save = file->addAction(QStringLiteral("Save"));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    file->addAction(QStringLiteral("Save As..."));
    file->addAction(QStringLiteral("Exit"));
    auto *central = new QWidget;
    window->setCentralWidget(central);
    for (int i = 0; i < 2; ++i) {
        auto *box = new QComboBox(central);
        for (int code = 0; code < 78; ++code)
            box->addItem(QString::number(code, 16).toUpper() + QStringLiteral(" - Object ") +
                         QString::number(code));
        box->setGeometry(8, 16 + 24 * i, 89, 21);
        box->setFont(font);
        box->setEditable(true);
        box->setMaxVisibleItems(8);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setVisible(i == 0);
        box->setObjectName(i == 0 ? QStringLiteral("ComboBox1") : QStringLiteral("ComboBox2"));
    }
    return window;
}

// The moments of one start-up, CLOCK_MONOTONIC ns.
struct StartupMarks
{
    qint64 appBuilt = 0, buildStart = 0, buildEnd = 0, shown = 0;
};

} // namespace

int runStartup(int argc, char **argv)
{
    const std::optional<PartArguments> arguments = partArguments(argc, argv);
    if (!arguments)
        return 2;
    const QString &mode = arguments->what;
    const QString &layoutPath = arguments->layoutPath;
    const qint64 t0 = std::strtoll(arguments->number, nullptr, 10);
    StartupMarks marks;
    int appArgc = 1;
    BenchApplication app(appArgc, argv);
    marks.appBuilt = monotonicNs();
    QCoreApplication::setApplicationName(QLatin1String(ApplicationName));

    StartupProbe probe;
    app.observer = &probe;
    std::unique_ptr<QMainWindow> window;
    // Checks that the run did what it claims; done after the paint, so that
    // they are not part of the figures.
    std::function<bool()> check = [] { return true; };
    probe.onPainted = [&] {
        CALLGRIND_DUMP_STATS_AT("to-first-paint");
        // Read at once: nothing after the first paint belongs to the figures.
        const double kernelAge = kernelAgeMs();
        const long peakKb = peakResidentKb();
        QTimer::singleShot(0, qApp, [=, &probe, &check, &marks] {
            if (!check()) {
                QCoreApplication::exit(3);
                return;
            }
            const bool dialog = probe.dialogSeen();
            auto ns = [](qint64 from, qint64 to) { return (long long)(to - from); };
            auto ifDialog = [dialog](qint64 value) { return (long long)(dialog ? value : -1); };
            // Durations in ns; -1 for what a run does not have.
            std::printf(
                "total_ns=%lld dialog_ns=%lld open_build_ns=%lld other_build_ns=%lld "
                "session_ns=%lld main_ns=%lld app_ns=%lld widgets_ns=%lld after_dialog_ns=%lld "
                "show_ns=%lld paint_ns=%lld kernel_ms=%.1f peak_kb=%ld\n",
                ns(t0, probe.paintedAt),
                dialog ? (long long)(probe.openBuildNs() + probe.sessionNs()) : 0,
                ifDialog(probe.openBuildNs()), ifDialog(probe.otherBuildNs()),
                ifDialog(probe.sessionNs()), ns(t0, mainEntered), ns(mainEntered, marks.appBuilt),
                ns(marks.buildStart, dialog ? probe.openBuildStart : marks.buildEnd),
                ifDialog(marks.buildEnd - probe.sessionEnd), ns(marks.buildEnd, marks.shown),
                ns(marks.shown, probe.paintedAt), kernelAge, peakKb);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    };
    QTimer::singleShot(60000, qApp, [] {
        std::fprintf(stderr, "q9bench: the window was not painted within 60 s\n");
        QCoreApplication::exit(3);
    });

    if (mode == u"window") {
        answerFileDialogWhenPainted(layoutPath, &probe.dialogPainted);
        marks.buildStart = monotonicNs();
        std::unique_ptr<TForm1> form;
        try {
            form = std::make_unique<TForm1>();
        } catch (const EndProcess &) {
            std::fprintf(stderr, "q9bench: the open dialog was cancelled\n");
            return 3;
        }
        marks.buildEnd = monotonicNs();
        TForm1 *const built = form.get();
        check = [&probe, built, layoutPath] {
            // By name: the window need not keep its open dialog after use.
            if (probe.openDialogName != u"OpenDialog1" || !probe.dialogSeen() ||
                built->FileName != layoutPath) {
                std::fprintf(stderr, "q9bench: the open dialog was not seen as expected\n");
                return false;
            }
            for (int i = 0; i < LayoutSize; ++i) {
                if (Layout[i] != i % 256) {
                    std::fprintf(stderr, "q9bench: the layout was not read\n");
                    return false;
                }
            }
            return true;
        };
        probe.required = {built, built->MainMenu1, built->Surface, built->ComboBox1};
        window = std::move(form);
    } else if (mode == u"floor" || mode == u"floor-dialog") {
        marks.buildStart = monotonicNs();
        window = buildFloor();
        if (mode == u"floor-dialog") {
            // The editor's open dialog, built and answered the same way and
            // watched by the same probe as the window's.
            probe.form = window.get();
            answerFileDialogWhenPainted(layoutPath, &probe.dialogPainted);
            auto *dialog = new LayoutFileDialog(
                window.get(), QFileDialog::AcceptOpen,
                {QStringLiteral("Binary Files (*.bin) (*.bin)"), QStringLiteral("All Files (*)")});
            const bool answered = dialog->Execute();
            if (!answered || probe.openDialog != dialog || !probe.dialogSeen() ||
                dialog->FileName() != layoutPath) {
                std::fprintf(stderr, "q9bench: the open dialog was not seen as expected\n");
                return 3;
            }
        }
        marks.buildEnd = monotonicNs();
        probe.required = {window.get(), window->menuBar(),
                          window->findChild<QComboBox *>(QStringLiteral("ComboBox1"))};
    } else {
        return 2;
    }
    probe.shown = true;
    window->show();
    marks.shown = monotonicNs();
    return QApplication::exec();
}

} // namespace Bench
