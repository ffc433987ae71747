// SPDX-License-Identifier: MIT
// q9bench: what the editor's window costs against a bare window with the same
// menu and pickers (the floor).
//
//   q9bench [--runs N] [--out DIR]
//       Runs everything below in fresh processes of itself and prints the
//       table: start-up runs on xcb (they need DISPLAY), then per-event
//       instruction counts under callgrind on the offscreen platform and the
//       same events timed without valgrind, at Qt's scale 1 and 2, then both
//       again on xcb with real input (DISPLAY), at scale 1 and 2, then
//       start-up instructions under callgrind on the offscreen platform.
//       DIR receives the callgrind files and the children's messages.
//
// The parts, by what they measure: Startup.cpp (start-up time, its phases
// and peak memory), Events.cpp (per-event cost, offscreen), X11Events.cpp
// (per-event cost on xcb with real input), this file (the runs and the
// table); Bench.h and Probe.cpp hold what they share.
//   q9bench startup window|floor|floor-dialog LAYOUT T0
//       One start-up, from T0 (CLOCK_MONOTONIC, ns, taken by the parent right
//       before it started this process) to the end of the first paint.
//       floor-dialog is the floor with the editor's open dialog shown and
//       answered first, as the window does. Prints one line of figures.
//   q9bench events hover|click|scroll|floor-scroll|floor-scroll-qt LAYOUT COUNT
//       COUNT events of one kind on the real window, each inside one counting
//       region. Prints one line of figures. floor-scroll is the scroll step
//       in a bare scroll area of the window's size with the window's scroll
//       bars (the floor of the step), floor-scroll-qt the same with Qt's own.
//   q9bench x11events hover|click|scroll LAYOUT COUNT
//       The same on xcb (DISPLAY), with real input: each event goes through
//       the X server (XTest) and back, and ends when its effect has reached
//       the server (a round trip after the caption or the repaint).

#include "bench/Bench.h"

#include "fileservice/SystemCalls.h"
#include "layout/Layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace Bench {

namespace {

struct ChildResult
{
    int status = -1;
    std::string out;
};

// Starts this program again with args and the environment given, and takes
// its output. T0 is written into the argument marked "@T0" right before the
// process is started.
ChildResult spawnSelf(std::vector<std::string> args, const std::map<std::string, std::string> &env,
                      const std::string &errorLog)
{
    std::vector<std::string> envStrings;
    for (char **entry = environ; *entry; ++entry) {
        const std::string e = *entry;
        const std::string name = e.substr(0, e.find('='));
        if (!env.count(name))
            envStrings.push_back(e);
    }
    for (const auto &[name, value] : env)
        envStrings.push_back(name + '=' + value);
    std::vector<char *> envp;
    for (auto &e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    char t0Buffer[32] = {};
    std::vector<char *> argvp;
    for (auto &a : args)
        argvp.push_back(a == "@T0" ? t0Buffer : a.data());
    argvp.push_back(nullptr);

    int pipeFds[2];
    ChildResult result;
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // Qt's and valgrind's chatter goes to the log, not into the table.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorLog.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = 0;
    std::snprintf(t0Buffer, sizeof t0Buffer, "%lld", (long long)monotonicNs());
    const int error = posix_spawn(&pid, argvp[0], &actions, nullptr, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        return result;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = retryInterrupted([&] { return read(pipeFds[0], buffer, sizeof buffer); })) > 0)
        result.out.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    retryInterrupted([&] { return waitpid(pid, &status, 0); });
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::map<std::string, double> parseFigures(const std::string &line)
{
    std::map<std::string, double> figures;
    for (const QByteArray &field : QByteArray::fromStdString(line).trimmed().split(' ')) {
        const int eq = field.indexOf('=');
        if (eq > 0)
            figures[field.left(eq).toStdString()] = field.mid(eq + 1).toDouble();
    }
    return figures;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string selfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string findInPath(const char *name)
{
    const char *path = std::getenv("PATH");
    for (const QString &dir : QString::fromLocal8Bit(path ? path : "").split(u':')) {
        const QString candidate = dir + u'/' + QLatin1String(name);
        if (!dir.isEmpty() && access(QFile::encodeName(candidate).constData(), X_OK) == 0)
            return candidate.toStdString();
    }
    return {};
}

// Instructions collected in a callgrind output file.
double callgrindTotal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return NAN;
    double total = NAN;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.startsWith("summary:") || line.startsWith("totals:"))
            total = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble();
    }
    return total;
}

std::string grouped(double value)
{
    if (std::isnan(value))
        return "n/a";
    const long long rounded = std::llround(value);
    std::string digits = std::to_string(rounded < 0 ? -rounded : rounded);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return rounded < 0 ? "-" + digits : digits;
}

const char *verdict(double value, double limit)
{
    if (std::isnan(value))
        return "n/a";
    return value <= limit ? "PASS" : "MISS";
}

} // namespace

std::optional<PartArguments> partArguments(int argc, char **argv)
{
    if (argc < 5)
        return std::nullopt;
    return PartArguments{QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argv[4]};
}

namespace {

// What every phase of the whole run works with.
struct Setup
{
    int runs = 15;
    QString outDir;
    std::string self, layout, runtime, log, valgrind;
    // Qt's offscreen platform on a screen that the window fits at its
    // designed size at every scale measured; on the platform's own, smaller
    // screen the window is shrunk to fit.
    std::string offscreen = "offscreen:configfile=" Q9_BENCH_SCREEN;
    bool haveDisplay = false;
};

// The options, the layout that uses every code, the runtime folder and the
// children's log, all in work, which is made the current folder.
bool prepare(int argc, char **argv, const QTemporaryDir &work, Setup &setup)
{
    int &runs = setup.runs;
    QString &outDir = setup.outDir;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
            outDir = QString::fromLocal8Bit(argv[++i]);
    }
    setup.self = selfPath();
    const std::string &self = setup.self;
    if (outDir.isEmpty())
        outDir = QFileInfo(QString::fromStdString(self)).absolutePath() +
                 QStringLiteral("/../bench-out");
    QDir().mkpath(outDir);
    outDir = QDir(outDir).absolutePath();

    // The layout uses every code: tile i holds i % 256.
    const QString layoutPath = work.filePath(QStringLiteral("layout.bin"));
    {
        QFile file(layoutPath);
        QByteArray bytes(LayoutSize, '\0');
        for (int i = 0; i < LayoutSize; ++i)
            bytes[i] = static_cast<char>(i % 256);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != LayoutSize) {
            std::fprintf(stderr, "q9bench: cannot write %s\n", qPrintable(layoutPath));
            return false;
        }
    }
    // The dialogs open in the current folder; a small one of our own keeps
    // the runs alike.
    if (chdir(QFile::encodeName(work.path()).constData()) != 0)
        return false;
    setup.layout = layoutPath.toStdString();
    // Qt wants a private runtime folder; without one it warns on every start.
    const QString runtimeDir = work.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtimeDir);
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setup.runtime = runtimeDir.toStdString();
    const QString logPath = outDir + QStringLiteral("/children.log");
    QFile::remove(logPath);
    setup.log = logPath.toStdString();

    setup.valgrind = findInPath("valgrind");
    setup.haveDisplay = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    return true;
}

const char *const StartupModes[] = {"window", "floor", "floor-dialog"};

// The figures of the start-up runs on xcb, run by run, by mode and key.
struct StartupRuns
{
    std::map<std::string, std::map<std::string, std::vector<double>>> byMode;
    bool failed = false;

    std::vector<double> runsOf(const char *mode, const char *key) const
    {
        const auto m = byMode.find(mode);
        if (m == byMode.end() || !m->second.count(key))
            return std::vector<double>();
        return m->second.at(key);
    }
    // A run that does not have a figure (-1) is left out of its median.
    double med(const char *mode, const char *key) const
    {
        std::vector<double> values = runsOf(mode, key);
        values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
                     values.end());
        return median(values);
    }
    // The median of total minus dialog, run by run.
    double ownMedian(const char *mode) const
    {
        const std::vector<double> total = runsOf(mode, "total_ns");
        const std::vector<double> dialog = runsOf(mode, "dialog_ns");
        std::vector<double> own;
        for (std::size_t i = 0; i < total.size() && i < dialog.size(); ++i)
            own.push_back((total[i] - dialog[i]) / 1e6);
        return median(own);
    }
};

StartupRuns runStartups(const Setup &setup)
{
    StartupRuns result;
    if (!setup.haveDisplay)
        return result;
    const int runs = setup.runs;
    const std::string &self = setup.self, &layout = setup.layout, &runtime = setup.runtime,
                      &log = setup.log;
    bool &startupFailed = result.failed;
    auto &startup = result.byMode;
    for (int run = 0; run <= runs && !startupFailed; ++run) {
        // Interleaved, so that a slow spell of the machine hits all kinds alike.
        for (const char *mode : StartupModes) {
            const ChildResult child =
                spawnSelf({self, "startup", mode, layout, "@T0"},
                          {{"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", runtime}}, log);
            if (child.status != 0) {
                std::fprintf(stderr, "q9bench: start-up run %s failed (%d), see %s\n", mode,
                             child.status, log.c_str());
                startupFailed = true;
                break;
            }
            if (run == 0)
                continue; // warm-up: file caches, font cache
            for (const auto &[key, value] : parseFigures(child.out))
                startup[mode][key].push_back(value);
        }
    }
    return result;
}

struct EventKind
{
    const char *name;
    int counted, timed;
};
// The figures of one platform's runs, by kind.
struct EventFigures
{
    std::map<std::string, double> instructions, wallNs, paintsPerEvent, captionsPerEvent,
        pxPerEvent;
    std::map<std::string, bool> ok;
    // The window of each kind's timed run: its frame and the window inside
    // it, in logical pixels, and its device pixel ratio.
    std::map<std::string, std::string> window;
    bool run = false;
};

// command is "events" (offscreen) or "x11events" (xcb); callgrind counts
// one run of each kind, another run without valgrind is timed.
// scale is Qt's scale factor for the runs.
EventFigures runEventKinds(const Setup &setup, const char *command, const char *platform,
                           const char *prefix, const std::vector<EventKind> &kinds,
                           const char *scale = "1")
{
    const QString &outDir = setup.outDir;
    const std::string &self = setup.self, &layout = setup.layout, &runtime = setup.runtime,
                      &log = setup.log, &valgrind = setup.valgrind;
    EventFigures result;
    result.run = true;
    const std::map<std::string, std::string> environment = {
        {"QT_QPA_PLATFORM", platform}, {"XDG_RUNTIME_DIR", runtime}, {"QT_SCALE_FACTOR", scale}};
    for (const EventKind &kind : kinds) {
        if (!valgrind.empty() && HaveCallgrind) {
            const QString outFile = outDir + QStringLiteral("/callgrind.%1%2.out")
                                                 .arg(QLatin1String(prefix))
                                                 .arg(QLatin1String(kind.name));
            QFile::remove(outFile);
            const ChildResult child =
                spawnSelf({valgrind, "--tool=callgrind", "--collect-atstart=no",
                           "--callgrind-out-file=" + outFile.toStdString(), self, command,
                           kind.name, layout, std::to_string(kind.counted)},
                          environment, log);
            const auto figures = parseFigures(child.out);
            const bool ok = child.status == 0 && figures.count("ok") && figures.at("ok") == 1;
            result.ok[kind.name] = ok;
            if (!ok)
                std::fprintf(stderr, "q9bench: counted %s%s run failed (%d), see %s\n", prefix,
                             kind.name, child.status, log.c_str());
            if (ok)
                result.instructions[kind.name] = callgrindTotal(outFile) / figures.at("count");
        }
        const ChildResult child = spawnSelf(
            {self, command, kind.name, layout, std::to_string(kind.timed)}, environment, log);
        const auto figures = parseFigures(child.out);
        if (child.status != 0 || figures.count("ok") == 0 || figures.at("ok") != 1) {
            std::fprintf(stderr, "q9bench: timed %s%s run failed (%d), see %s\n", prefix, kind.name,
                         child.status, log.c_str());
            result.ok[kind.name] = false;
        } else if (figures.at("count") > 0) {
            const double count = figures.at("count");
            result.wallNs[kind.name] = figures.at("ns") / count;
            result.paintsPerEvent[kind.name] = figures.at("surface_paints") / count;
            result.captionsPerEvent[kind.name] = figures.at("captions") / count;
            if (figures.count("px"))
                result.pxPerEvent[kind.name] = figures.at("px") / count;
            auto size = [&](const char *w, const char *h) {
                return std::to_string(int(figures.at(w))) + " x " +
                       std::to_string(int(figures.at(h)));
            };
            if (figures.count("frame_w") && figures.count("window_w") && figures.count("dpr")) {
                char ratio[16];
                std::snprintf(ratio, sizeof ratio, "%g", figures.at("dpr"));
                result.window[kind.name] = "frame " + size("frame_w", "frame_h") + ", inside it " +
                                           size("window_w", "window_h") + ", device pixel ratio " +
                                           ratio;
            }
        }
    }
    return result;
}

// One run of each kind under callgrind; the marks dump the counts phase by
// phase, so each file holds one phase.
using StartupInstructions = std::map<std::string, std::map<std::string, double>>;

StartupInstructions countStartupInstructions(const Setup &setup)
{
    StartupInstructions startupInstructions;
    if (setup.valgrind.empty() || !HaveCallgrind)
        return startupInstructions;
    const QString &outDir = setup.outDir;
    const std::string &self = setup.self, &layout = setup.layout, &runtime = setup.runtime,
                      &log = setup.log, &valgrind = setup.valgrind;
    for (const char *mode : StartupModes) {
        const QString base = outDir + QStringLiteral("/callgrind.startup-%1.out").arg(mode);
        const QFileInfo baseInfo(base);
        for (const QFileInfo &old : baseInfo.dir().entryInfoList({baseInfo.fileName() + u'*'}))
            QFile::remove(old.absoluteFilePath());
        const ChildResult child =
            spawnSelf({valgrind, "--tool=callgrind", "--callgrind-out-file=" + base.toStdString(),
                       self, "startup", mode, layout, "0"},
                      {{"QT_QPA_PLATFORM", setup.offscreen}, {"XDG_RUNTIME_DIR", runtime}}, log);
        if (child.status != 0) {
            std::fprintf(stderr, "q9bench: counted start-up %s failed (%d), see %s\n", mode,
                         child.status, log.c_str());
            continue;
        }
        for (const QFileInfo &dump :
             baseInfo.dir().entryInfoList({baseInfo.fileName() + QStringLiteral(".*")})) {
            QFile file(dump.absoluteFilePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QByteArray phase;
            double count = NAN;
            while (!file.atEnd()) {
                const QByteArray line = file.readLine().trimmed();
                if (line.startsWith("desc: Trigger: Client Request: "))
                    phase = line.mid(31);
                else if (line.startsWith("summary:"))
                    count = line.mid(8).trimmed().split(' ').value(0).toDouble();
            }
            if (!phase.isEmpty())
                startupInstructions[mode][phase.toStdString()] = count;
        }
    }
    return startupInstructions;
}

// The table's cells.
std::string format(const char *pattern, double v)
{
    char s[48];
    std::snprintf(s, sizeof s, std::isnan(v) ? "n/a" : pattern, v);
    return std::string(s);
}
std::string ms(double v)
{
    return format("%.1f ms", v);
}
std::string mib(double v)
{
    return format("%.1f MiB", v);
}
std::string us(double ns)
{
    return format("%.1f us", ns / 1000.0);
}
std::string ratio(double a, double b)
{
    return format("%.2f", a / b);
}
double figure(const std::map<std::string, double> &m, const char *key)
{
    const auto it = m.find(key);
    return it == m.end() ? double(NAN) : it->second;
}
void row(const std::string &label, const std::string &a, const std::string &b,
         const std::string &c = {}, const std::string &r = {}, const std::string &target = {},
         const std::string &result = {})
{
    std::printf("  %-42s %12s %12s %12s %6s %12s  %s\n", label.c_str(), a.c_str(), b.c_str(),
                c.c_str(), r.c_str(), target.c_str(), result.c_str());
}

void printStartup(const Setup &setup, const StartupRuns &startup)
{
    const int runs = setup.runs;
    const bool haveDisplay = setup.haveDisplay, startupFailed = startup.failed;
    auto med = [&](const char *mode, const char *key) { return startup.med(mode, key); };
    auto phase = [&](const char *mode, const char *key) { return med(mode, key) / 1e6; };
    const double windowTotal = med("window", "total_ns") / 1e6;
    const double floorTotal = med("floor", "total_ns") / 1e6;
    const double floorDialogTotal = med("floor-dialog", "total_ns") / 1e6;
    const double windowOwn = startup.ownMedian("window");
    const double floorDialogOwn = startup.ownMedian("floor-dialog");

    std::printf("\n");
    if (!haveDisplay)
        std::printf("start-up: no DISPLAY, not measured\n");
    else if (startupFailed)
        std::printf("start-up: a run failed, see above\n");
    std::printf("Start-up, xcb: process start -> end of the first paint, median of %d runs\n",
                runs);
    row("", "window", "floor", "floor+dialog", "ratio", "target");
    row("total", ms(windowTotal), ms(floorTotal), ms(floorDialogTotal),
        ratio(windowTotal, floorTotal));
    row("  of it in the open dialog (build, session)", ms(med("window", "dialog_ns") / 1e6), "-",
        ms(med("floor-dialog", "dialog_ns") / 1e6));
    row("own: total - open dialog", ms(windowOwn), ms(floorTotal), ms(floorDialogOwn),
        ratio(windowOwn, floorTotal), "<= 1.30", verdict(windowOwn / floorTotal, 1.30));
    row("  info: window total / floor+dialog total", "", "", "",
        ratio(windowTotal, floorDialogTotal));
    row("check: total by kernel start time (10 ms)", ms(med("window", "kernel_ms")),
        ms(med("floor", "kernel_ms")), ms(med("floor-dialog", "kernel_ms")));
    std::printf("  phases (median of each, so they need not add up):\n");
    auto phaseRow = [&](const char *label, const char *key) {
        row(label, ms(phase("window", key)), ms(phase("floor", key)),
            ms(phase("floor-dialog", key)));
    };
    phaseRow("  before main(): exec, loading", "main_ns");
    phaseRow("  application object", "app_ns");
    phaseRow("  the window's widgets (its design)", "widgets_ns");
    phaseRow("  open dialog: build", "open_build_ns");
    phaseRow("  other dialogs built before its session", "other_build_ns");
    phaseRow("  open dialog: session (shown, answered)", "session_ns");
    phaseRow("  after it: layout, pictures, tile grid", "after_dialog_ns");
    phaseRow("  show()", "show_ns");
    phaseRow("  show() to the end of the first paint", "paint_ns");
}

void printStartupInstructions(const StartupInstructions &startupInstructions)
{
    std::printf("Start-up instructions, offscreen, callgrind, one run each (information)\n");
    auto instr = [&](const char *mode, const char *phaseName) {
        const auto m = startupInstructions.find(mode);
        if (m == startupInstructions.end() || !m->second.count(phaseName))
            return double(NAN);
        return m->second.at(phaseName);
    };
    auto instrTotal = [&](const char *mode) {
        const auto m = startupInstructions.find(mode);
        if (m == startupInstructions.end() || m->second.empty())
            return double(NAN);
        double total = 0;
        for (const auto &entry : m->second)
            total += entry.second;
        return total;
    };
    auto instrDialog = [&](const char *mode) {
        return instr(mode, "open-dialog-build") + instr(mode, "open-dialog-session");
    };
    const double windowInstr = instrTotal("window"), floorInstr = instrTotal("floor"),
                 floorDialogInstr = instrTotal("floor-dialog");
    row("total to the end of the first paint", grouped(windowInstr), grouped(floorInstr),
        grouped(floorDialogInstr), ratio(windowInstr, floorInstr));
    row("  of it in the open dialog (build, session)", grouped(instrDialog("window")), "-",
        grouped(instrDialog("floor-dialog")));
    row("own: total - open dialog", grouped(windowInstr - instrDialog("window")),
        grouped(floorInstr), grouped(floorDialogInstr - instrDialog("floor-dialog")),
        ratio(windowInstr - instrDialog("window"), floorInstr));
    auto instrRow = [&](const char *label, const char *phaseName) {
        row(label, grouped(instr("window", phaseName)), "",
            grouped(instr("floor-dialog", phaseName)));
    };
    instrRow("  up to the open dialog", "before-open-dialog");
    instrRow("  open dialog: build", "open-dialog-build");
    instrRow("  other dialogs built before its session", "other-dialogs-build");
    instrRow("  open dialog: session", "open-dialog-session");
    instrRow("  after it, to the end of the first paint", "to-first-paint");
}

void printPeakMemory(const Setup &setup, const StartupRuns &startup)
{
    const int runs = setup.runs;
    const double windowPeak = startup.med("window", "peak_kb") / 1024.0;
    const double floorPeak = startup.med("floor", "peak_kb") / 1024.0;
    const double floorDialogPeak = startup.med("floor-dialog", "peak_kb") / 1024.0;
    std::printf("Peak memory: VmHWM after the first paint, median of %d runs\n", runs);
    row("peak resident", mib(windowPeak), mib(floorPeak), mib(floorDialogPeak),
        ratio(windowPeak, floorPeak), "<= 1.20", verdict(windowPeak / floorPeak, 1.20));
    row("  info: window / floor+dialog", "", "", "", ratio(windowPeak, floorDialogPeak));
}

// The window of each kind's run: a run counts only once the window has its
// designed size, which a screen too small for it would not give it.
void printWindows(const EventFigures &figures)
{
    std::map<std::string, std::string> kindsBySize;
    for (const auto &[kind, size] : figures.window) {
        std::string &kinds = kindsBySize[size];
        kinds += (kinds.empty() ? "" : ", ") + kind;
    }
    if (kindsBySize.empty())
        std::printf("  window: no timed run opened it\n");
    else if (kindsBySize.size() == 1)
        std::printf("  window of every timed run, logical pixels: %s\n",
                    kindsBySize.begin()->first.c_str());
    else
        for (const auto &[size, kinds] : kindsBySize)
            std::printf("  window of the timed runs %s, logical pixels: %s\n", kinds.c_str(),
                        size.c_str());
}

// The rows of the events on xcb beside the offscreen ones at the same scale.
void printX11Rows(const EventFigures &x11, const EventFigures &offscreen)
{
    const struct
    {
        const char *kind, *label;
    } x11Rows[] = {{"hover", "hover: move to the caption at the server"},
                   {"click", "click: press, release to the repaint"},
                   {"scroll", "wheel step to the repaint at the server"}};
    row("", "instr/event", "wall/event", "paint/caption", "", "offscreen");
    for (const auto &r : x11Rows) {
        const double count = figure(x11.instructions, r.kind);
        const bool failed = x11.ok.count(r.kind) && !x11.ok.at(r.kind);
        row(r.label, grouped(count), us(figure(x11.wallNs, r.kind)),
            format("%.2f", figure(x11.paintsPerEvent, r.kind)) + " / " +
                format("%.2f", figure(x11.captionsPerEvent, r.kind)),
            "", grouped(figure(offscreen.instructions, r.kind)), failed ? "RUN FAILED" : "");
    }
    std::printf("  (each event from the fake input request to a round trip after its effect:\n"
                "   reading and decoding the X events and sending the caption or the image\n"
                "   are in; a wheel step scrolls %s px, the offscreen step 24 px)\n",
                format("%.1f", figure(x11.pxPerEvent, "scroll")).c_str());
}

void printEvents(const Setup &setup, const EventFigures &offscreen, const EventFigures &scale2,
                 const EventFigures &x11, const EventFigures &x11Scale2)
{
    const std::string &valgrind = setup.valgrind;
    // One event's row: instructions, wall time, and paints and captions per
    // event; with a limit of 0 it has no target.
    auto eventRow = [&](const EventFigures &figures, const char *kind, const char *label,
                        double limit) {
        const double count = figure(figures.instructions, kind);
        const bool failed = figures.ok.count(kind) && !figures.ok.at(kind);
        row(label, grouped(count), us(figure(figures.wallNs, kind)),
            format("%.2f", figure(figures.paintsPerEvent, kind)) + " / " +
                format("%.2f", figure(figures.captionsPerEvent, kind)),
            "", limit > 0 ? "<= " + grouped(limit) : "",
            failed      ? "RUN FAILED"
            : limit > 0 ? verdict(count, limit)
                        : "");
    };
    struct EventTarget
    {
        const char *kind, *label;
        double limit;
    };
    auto targetRows = [&](const EventFigures &figures, std::initializer_list<EventTarget> targets) {
        row("", "instr/event", "wall/event", "paint/caption", "", "target");
        for (const EventTarget &t : targets)
            eventRow(figures, t.kind, t.label, t.limit);
    };

    // The scroll step's floors and what the window adds to the first.
    auto floorRow = [&](const EventFigures &figures) {
        eventRow(figures, "floor-scroll", "  floor: the same step in a bare scroll area", 0);
        eventRow(figures, "floor-scroll-qt", "  floor with Qt's own scroll bars", 0);
        const double step = figure(figures.instructions, "scroll");
        const double floorStep = figure(figures.instructions, "floor-scroll");
        row("  own: step - floor", grouped(step - floorStep),
            us(figure(figures.wallNs, "scroll") - figure(figures.wallNs, "floor-scroll")), "",
            ratio(step, floorStep));
    };
    std::printf("Per event, offscreen: callgrind instructions / event; wall time without "
                "valgrind\n");
    if (valgrind.empty() || !HaveCallgrind)
        std::printf("  (valgrind or callgrind.h missing: instructions not counted)\n");
    targetRows(offscreen, {{"hover", "hover (caption rebuilt and set)", 50000},
                           {"click", "click (press, release, cell repaint)", 150000},
                           {"scroll", "scroll step of 24 px with its repaint", 1200000}});
    floorRow(offscreen);
    printWindows(offscreen);
    std::printf("  (paint/caption: surface paint events and caption changes per event, counted\n"
                "   inside the regions; hover and click include delivering what they post; the\n"
                "   floor is the same step in a bare scroll area of the same size, scroll bars\n"
                "   and style, over a widget that only fills its background: Qt's own share;\n"
                "   the second floor has Qt's scroll bars, which repaint all of themselves)\n");
    std::printf("Per event, offscreen at Qt's scale 2: callgrind instructions / event\n");
    targetRows(scale2, {{"hover", "hover at scale 2", 50000},
                        {"click", "click at scale 2", 150000},
                        {"scroll", "scroll step at scale 2", 1300000}});

    floorRow(scale2);
    printWindows(scale2);

    std::printf(
        "Per event, xcb under Xvfb, real input through the X server (XTest) (information)\n");
    if (!x11.run) {
        std::printf("  no DISPLAY, not measured\n");
    } else {
        printX11Rows(x11, offscreen);
        printWindows(x11);
    }
    std::printf("Per event, xcb under Xvfb at Qt's scale 2, real input through the X server "
                "(information)\n");
    if (!x11Scale2.run)
        std::printf("  no DISPLAY, not measured\n");
    else {
        printX11Rows(x11Scale2, scale2);
        printWindows(x11Scale2);
    }
}

} // namespace

int runAll(int argc, char **argv)
{
    QTemporaryDir work;
    Setup setup;
    if (!prepare(argc, argv, work, setup))
        return 1;
    std::printf("q9bench: %d start-up runs of each kind (plus one warm-up), layout %s\n",
                setup.runs, setup.layout.c_str());
    std::fflush(stdout);

    const StartupRuns startup = runStartups(setup);
    const EventFigures offscreen = runEventKinds(setup, "events", setup.offscreen.c_str(), "",
                                                 {{"hover", 1000, 20000},
                                                  {"click", 200, 4000},
                                                  {"scroll", 100, 2000},
                                                  {"floor-scroll", 100, 2000},
                                                  {"floor-scroll-qt", 100, 2000}});
    // The same at scale 2, a laptop's screen: every picture at twice its size.
    const EventFigures scale2 = runEventKinds(setup, "events", setup.offscreen.c_str(), "scale2-",
                                              {{"hover", 1000, 20000},
                                               {"click", 200, 4000},
                                               {"scroll", 100, 2000},
                                               {"floor-scroll", 100, 2000},
                                               {"floor-scroll-qt", 100, 2000}},
                                              "2");
    // Real input goes through the X server and back: fewer events, as each
    // one waits for the server.
    EventFigures x11;
    if (setup.haveDisplay)
        x11 = runEventKinds(setup, "x11events", "xcb", "xcb-",
                            {{"hover", 200, 2000}, {"click", 100, 1000}, {"scroll", 50, 400}});
    // And at scale 2, where the input goes to the device pixels of each
    // position.
    EventFigures x11Scale2;
    if (setup.haveDisplay)
        x11Scale2 =
            runEventKinds(setup, "x11events", "xcb", "xcb-scale2-",
                          {{"hover", 200, 2000}, {"click", 100, 1000}, {"scroll", 50, 400}}, "2");
    const StartupInstructions startupInstructions = countStartupInstructions(setup);

    printStartup(setup, startup);
    printStartupInstructions(startupInstructions);
    printPeakMemory(setup, startup);
    printEvents(setup, offscreen, scale2, x11, x11Scale2);
    std::printf("callgrind files: %s/callgrind.*.out\n", qPrintable(setup.outDir));
    return 0;
}

} // namespace Bench

int main(int argc, char **argv)
{
    using namespace Bench;
    mainEntered = monotonicNs();
    if (argc > 1 && !std::strcmp(argv[1], "startup"))
        return runStartup(argc, argv);
    if (argc > 1 && !std::strcmp(argv[1], "events"))
        return runEvents(argc, argv);
    if (argc > 1 && !std::strcmp(argv[1], "x11events"))
        return runX11Events(argc, argv);
    return runAll(argc, argv);
}
