// q9bench: what the editor's window costs against a bare window with the same
// menu and pickers (the floor).
//
//   q9bench [--runs N] [--out DIR]
//       Runs everything below in fresh processes of itself and prints the
//       table: start-up runs on xcb (they need DISPLAY), then start-up and
//       per-event instruction counts under callgrind on the offscreen
//       platform, then the same events timed without valgrind. DIR receives
//       the callgrind files and the children's messages.
//   q9bench startup window|floor|floor-dialog LAYOUT T0
//       One start-up, from T0 (CLOCK_MONOTONIC, ns, taken by the parent right
//       before it started this process) to the end of the first paint.
//       floor-dialog is the floor with the editor's open dialog shown and
//       answered first, as the window does. Prints one line of figures.
//   q9bench events hover|click|scroll LAYOUT COUNT
//       COUNT events of one kind on the real window, each inside one counting
//       region. Prints one line of figures.

#include <Application.h>
#include <ApplicationTitle.h>
#include <Layout.h>
#include <LayoutFileDialog.h>
#include <TileGeometry.h>
#include <Unit1.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef Q9_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
constexpr bool HaveCallgrind = true;
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(what)
constexpr bool HaveCallgrind = false;
#endif

extern char **environ;

namespace {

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

// Set first thing in main().
qint64 mainEntered = 0;

// The moments of one start-up, CLOCK_MONOTONIC ns.
struct StartupMarks
{
    qint64 appBuilt = 0, buildStart = 0, buildEnd = 0, shown = 0;
};

int runStartup(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString layoutPath = QString::fromLocal8Bit(argv[3]);
    const qint64 t0 = std::strtoll(argv[4], nullptr, 10);
    StartupMarks marks;
    int appArgc = 1;
    BenchApplication app(appArgc, argv);
    marks.appBuilt = monotonicNs();
    QCoreApplication::setApplicationName(QLatin1String(ApplicationTitle));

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

// Waits until the window has been painted once, on the offscreen platform.
std::unique_ptr<TForm1> openWindowForEvents(BenchApplication &app, const QString &layoutPath)
{
    StartupProbe probe;
    app.observer = &probe;
    answerFileDialogWhenPainted(layoutPath, &probe.dialogPainted);
    auto form = std::make_unique<TForm1>();
    probe.required = {form.get(), form->Surface};
    probe.shown = true;
    form->show();
    const qint64 deadline = monotonicNs() + 60 * qint64(1000000000);
    while (!probe.paintedAt && monotonicNs() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    app.observer = nullptr;
    if (!probe.paintedAt)
        return nullptr;
    return form;
}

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
void processRepaint()
{
    QCoreApplication::sendPostedEvents();
}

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

    // Whole cells in view that no picker covers, in a scattered order so that
    // neighbouring events meet different cells and codes.
    std::vector<int> cells;
    const QSize view = form->ClientArea->viewport()->size();
    for (int index = 0; index < LayoutSize; ++index) {
        const QRect rect = TileGeometry::tileRect(index);
        if (rect.right() < view.width() && rect.bottom() < view.height() &&
            !surface->childAt(rect.center()) && surface->cellAt(rect.center()))
            cells.push_back(index);
    }
    if (cells.size() < 2) {
        std::fprintf(stderr, "q9bench: no cell in view\n");
        return 3;
    }
    auto cellAt = [&](int i) { return cells[static_cast<std::size_t>(i) * 97 % cells.size()]; };
    auto centre = [](int index) { return QPointF(TileGeometry::tileRect(index).center()); };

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

// ---- the driver ----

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
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            result.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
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
    std::string digits = std::to_string(static_cast<long long>(std::llround(value)));
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

const char *verdict(double value, double limit)
{
    if (std::isnan(value))
        return "n/a";
    return value <= limit ? "PASS" : "MISS";
}

int runAll(int argc, char **argv)
{
    int runs = 15;
    QString outDir;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
            outDir = QString::fromLocal8Bit(argv[++i]);
    }
    const std::string self = selfPath();
    if (outDir.isEmpty())
        outDir = QFileInfo(QString::fromStdString(self)).absolutePath() +
                 QStringLiteral("/../bench-out");
    QDir().mkpath(outDir);
    outDir = QDir(outDir).absolutePath();

    // The layout uses every code: tile i holds i % 256.
    QTemporaryDir work;
    const QString layoutPath = work.filePath(QStringLiteral("layout.bin"));
    {
        QFile file(layoutPath);
        QByteArray bytes(LayoutSize, '\0');
        for (int i = 0; i < LayoutSize; ++i)
            bytes[i] = static_cast<char>(i % 256);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != LayoutSize) {
            std::fprintf(stderr, "q9bench: cannot write %s\n", qPrintable(layoutPath));
            return 1;
        }
    }
    // The dialogs open in the current folder; a small one of our own keeps
    // the runs alike.
    if (chdir(QFile::encodeName(work.path()).constData()) != 0)
        return 1;
    const std::string layout = layoutPath.toStdString();
    // Qt wants a private runtime folder; without one it warns on every start.
    const QString runtimeDir = work.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtimeDir);
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::string runtime = runtimeDir.toStdString();
    const QString logPath = outDir + QStringLiteral("/children.log");
    QFile::remove(logPath);
    const std::string log = logPath.toStdString();

    std::printf("q9bench: %d start-up runs of each kind (plus one warm-up), layout %s\n", runs,
                layout.c_str());
    std::fflush(stdout);

    // ---- start-up ----
    const char *modes[] = {"window", "floor", "floor-dialog"};
    std::map<std::string, std::map<std::string, std::vector<double>>> startup;
    const bool haveDisplay = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    bool startupFailed = false;
    if (haveDisplay) {
        for (int run = 0; run <= runs && !startupFailed; ++run) {
            // Interleaved, so that a slow spell of the machine hits all kinds alike.
            for (const char *mode : modes) {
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
    }

    // ---- events ----
    // Each kind at Qt's scale 1 and 2 (a laptop's screen); key names the runs.
    struct EventKind
    {
        const char *key, *name, *scale;
        int counted, timed;
    };
    const EventKind kinds[] = {
        {"hover", "hover", "1", 1000, 20000}, {"click", "click", "1", 200, 4000},
        {"scroll", "scroll", "1", 100, 2000}, {"hover@2", "hover", "2", 1000, 20000},
        {"click@2", "click", "2", 200, 4000}, {"scroll@2", "scroll", "2", 100, 2000}};
    const std::string valgrind = findInPath("valgrind");
    std::map<std::string, double> instructions, wallNs, paintsPerEvent, captionsPerEvent;
    std::map<std::string, bool> eventOk;
    for (const EventKind &kind : kinds) {
        const std::map<std::string, std::string> offscreen = {{"QT_QPA_PLATFORM", "offscreen"},
                                                              {"XDG_RUNTIME_DIR", runtime},
                                                              {"QT_SCALE_FACTOR", kind.scale}};
        if (!valgrind.empty() && HaveCallgrind) {
            const QString outFile =
                outDir + QStringLiteral("/callgrind.%1.out").arg(QLatin1String(kind.key));
            QFile::remove(outFile);
            const ChildResult child =
                spawnSelf({valgrind, "--tool=callgrind", "--collect-atstart=no",
                           "--callgrind-out-file=" + outFile.toStdString(), self, "events",
                           kind.name, layout, std::to_string(kind.counted)},
                          offscreen, log);
            const auto figures = parseFigures(child.out);
            const bool ok = child.status == 0 && figures.count("ok") && figures.at("ok") == 1;
            eventOk[kind.key] = ok;
            if (!ok)
                std::fprintf(stderr, "q9bench: counted %s run failed (%d), see %s\n", kind.key,
                             child.status, log.c_str());
            if (ok)
                instructions[kind.key] = callgrindTotal(outFile) / figures.at("count");
        }
        const ChildResult child = spawnSelf(
            {self, "events", kind.name, layout, std::to_string(kind.timed)}, offscreen, log);
        const auto figures = parseFigures(child.out);
        if (child.status != 0 || figures.count("ok") == 0 || figures.at("ok") != 1) {
            std::fprintf(stderr, "q9bench: timed %s run failed (%d), see %s\n", kind.key,
                         child.status, log.c_str());
            eventOk[kind.key] = false;
        } else if (figures.at("count") > 0) {
            wallNs[kind.key] = figures.at("ns") / figures.at("count");
            paintsPerEvent[kind.key] = figures.at("surface_paints") / figures.at("count");
            captionsPerEvent[kind.key] = figures.at("captions") / figures.at("count");
        }
    }

    // ---- start-up instructions ----
    // One run of each kind under callgrind; the marks dump the counts phase by
    // phase, so each file holds one phase.
    std::map<std::string, std::map<std::string, double>> startupInstructions;
    if (!valgrind.empty() && HaveCallgrind) {
        for (const char *mode : modes) {
            const QString base = outDir + QStringLiteral("/callgrind.startup-%1.out").arg(mode);
            const QFileInfo baseInfo(base);
            for (const QFileInfo &old : baseInfo.dir().entryInfoList({baseInfo.fileName() + u'*'}))
                QFile::remove(old.absoluteFilePath());
            const ChildResult child = spawnSelf(
                {valgrind, "--tool=callgrind", "--callgrind-out-file=" + base.toStdString(), self,
                 "startup", mode, layout, "0"},
                {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", runtime}}, log);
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
    }

    // ---- the table ----
    auto runsOf = [&](const char *mode, const char *key) {
        const auto m = startup.find(mode);
        if (m == startup.end() || !m->second.count(key))
            return std::vector<double>();
        return m->second.at(key);
    };
    // A run that does not have a figure (-1) is left out of its median.
    auto med = [&](const char *mode, const char *key) {
        std::vector<double> values = runsOf(mode, key);
        values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
                     values.end());
        return median(values);
    };
    auto phase = [&](const char *mode, const char *key) { return med(mode, key) / 1e6; };
    // The median of total minus dialog, run by run.
    auto ownMedian = [&](const char *mode) {
        const std::vector<double> total = runsOf(mode, "total_ns");
        const std::vector<double> dialog = runsOf(mode, "dialog_ns");
        std::vector<double> own;
        for (std::size_t i = 0; i < total.size() && i < dialog.size(); ++i)
            own.push_back((total[i] - dialog[i]) / 1e6);
        return median(own);
    };
    const double windowTotal = med("window", "total_ns") / 1e6;
    const double floorTotal = med("floor", "total_ns") / 1e6;
    const double floorDialogTotal = med("floor-dialog", "total_ns") / 1e6;
    const double windowOwn = ownMedian("window");
    const double floorDialogOwn = ownMedian("floor-dialog");
    const double windowPeak = med("window", "peak_kb") / 1024.0;
    const double floorPeak = med("floor", "peak_kb") / 1024.0;
    const double floorDialogPeak = med("floor-dialog", "peak_kb") / 1024.0;

    auto format = [](const char *pattern, double v) {
        char s[48];
        std::snprintf(s, sizeof s, std::isnan(v) ? "n/a" : pattern, v);
        return std::string(s);
    };
    auto ms = [&](double v) { return format("%.1f ms", v); };
    auto mib = [&](double v) { return format("%.1f MiB", v); };
    auto us = [&](double ns) { return format("%.1f us", ns / 1000.0); };
    auto ratio = [&](double a, double b) { return format("%.2f", a / b); };
    auto figure = [](const std::map<std::string, double> &m, const char *key) {
        const auto it = m.find(key);
        return it == m.end() ? double(NAN) : it->second;
    };
    auto row = [](const std::string &label, const std::string &a, const std::string &b,
                  const std::string &c = {}, const std::string &r = {},
                  const std::string &target = {}, const std::string &result = {}) {
        std::printf("  %-42s %12s %12s %12s %6s %12s  %s\n", label.c_str(), a.c_str(), b.c_str(),
                    c.c_str(), r.c_str(), target.c_str(), result.c_str());
    };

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

    std::printf("Peak memory: VmHWM after the first paint, median of %d runs\n", runs);
    row("peak resident", mib(windowPeak), mib(floorPeak), mib(floorDialogPeak),
        ratio(windowPeak, floorPeak), "<= 1.20", verdict(windowPeak / floorPeak, 1.20));
    row("  info: window / floor+dialog", "", "", "", ratio(windowPeak, floorDialogPeak));

    std::printf("Per event, offscreen: callgrind instructions / event; wall time without "
                "valgrind\n");
    if (valgrind.empty() || !HaveCallgrind)
        std::printf("  (valgrind or callgrind.h missing: instructions not counted)\n");
    const struct
    {
        const char *kind, *label;
        double limit;
    } targets[] = {{"hover", "hover (caption rebuilt and set)", 50000},
                   {"click", "click (press, release, cell repaint)", 150000},
                   {"scroll", "scroll step of 24 px with its repaint", 1200000},
                   {"hover@2", "hover at scale 2", 50000},
                   {"click@2", "click at scale 2", 150000},
                   {"scroll@2", "scroll step at scale 2", 1300000}};
    row("", "instr/event", "wall/event", "paint/caption", "", "target");
    for (const auto &t : targets) {
        const double count = figure(instructions, t.kind);
        const bool failed = eventOk.count(t.kind) && !eventOk.at(t.kind);
        row(t.label, grouped(count), us(figure(wallNs, t.kind)),
            format("%.2f", figure(paintsPerEvent, t.kind)) + " / " +
                format("%.2f", figure(captionsPerEvent, t.kind)),
            "", "<= " + grouped(t.limit), failed ? "RUN FAILED" : verdict(count, t.limit));
    }
    std::printf("  (paint/caption: surface paint events and caption changes per event, counted\n"
                "   inside the regions; hover and click include delivering what they post)\n");
    std::printf("callgrind files: %s/callgrind.*.out\n", qPrintable(outDir));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    mainEntered = monotonicNs();
    if (argc > 1 && !std::strcmp(argv[1], "startup"))
        return runStartup(argc, argv);
    if (argc > 1 && !std::strcmp(argv[1], "events"))
        return runEvents(argc, argv);
    return runAll(argc, argv);
}
