// The desktop frame under load, run under a display (xvfb-run -a):
//  - a 1,000,000-row run of a one-state model with the frame and an animation window
//    open: the GUI thread's longest event-loop stall during the run, and the run's wall
//    time against the same run on the batch runner's headless host, side by side;
//  - an idle main window with a project loaded: timer events and wake-ups of the GUI
//    thread per second while nothing plays.
// Usage: bench_frame [rows]   (default 1000000)

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/PlaybackSlider.h"
#include "app/QuorvaVisualApp.h"
#include "render/SurfaceFormat.h"
#include "app/UserPrompts.h"
#include "document/HeadlessHost.h"
#include "document/QuorvaDoc.h"
#include "document/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <sys/syscall.h>

namespace {

// Nothing to ask in these runs; any question would spoil the timing, so it is counted.
class SilentPrompts : public UserPrompts {
public:
    int asked = 0;
    void ShowMessage(QWidget*, const QString& text) override
    {
        ++asked;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool AskOkCancel(QWidget*, const QString&) override { return ++asked, false; }
    bool AskYesNo(QWidget*, const QString&) override { return ++asked, false; }
    SaveAnswer AskSaveChanges(QWidget*, const QString&) override { return ++asked, SaveAnswer::Discard; }
    std::optional<QString> ChooseFile(QWidget*, const FileRequest&) override { return path; }
    StartAnswer AskStart(QWidget*) override { return StartAnswer::ClearCurrentDataSet; }
    bool AskContinue(QWidget*) override { return false; }
    std::optional<QString> path;
};

// Counts timer events delivered anywhere in the program.
class TimerEventCounter : public QObject {
public:
    long events = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            ++events;
        }
        return false;
    }
};

long VoluntarySwitchesOfThisThread()
{
    const std::string path = "/proc/self/task/" + std::to_string(static_cast<long>(syscall(SYS_gettid))) + "/status";
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            return std::stol(line.substr(24));
        }
    }
    return -1;
}

void WriteModel(const QString& path)
{
    std::ofstream out(path.toStdString());
    out << "// x' = -x: one cheap state\ntime t;\nstates x = 1;\node { rhs[x] = -x; }\n";
}

double HeadlessRunSeconds(const std::string& model, double totalTime, double step, int& rows)
{
    HeadlessHost host;
    CQuorvaDoc document(host);
    document.OnNewDocument();
    document.OnLoadSimulation(model);
    document.totalTime = totalTime;
    document.timeStep = step;
    const auto start = std::chrono::steady_clock::now();
    document.OnStart();
    host.WaitForRunEnd(document);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rows = document.RowCount();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const int wantedRows = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000000;
    SetDefaultSurfaceFormat();
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QString model = folder.filePath("decay.dyn");
    WriteModel(model);
    const double step = 1e-3;
    const double totalTime = step * (wantedRows - 1);

    std::printf("machine: %u cores\n",
                std::thread::hardware_concurrency());

    // ---- the same run without a window, before and after the one in the frame ------------
    int headlessRows = 0;
    double headlessSeconds = HeadlessRunSeconds(model.toStdString(), totalTime, step, headlessRows);

    // ---- the run in the frame ------------------------------------------------------------
    auto prompts = std::make_unique<SilentPrompts>();
    SilentPrompts* silent = prompts.get();
    CQuorvaVisualApp app(std::make_unique<MemorySettingsStore>(), std::move(prompts));
    app.InitInstance(false);
    if (!QTest::qWaitForWindowExposed(app.Frame())) {
        std::fprintf(stderr, "bench_frame: the main window did not show (is there a display?)\n");
        return 1;
    }
    app.Frame()->Action(kinovo::cmd::FileNew)->trigger();
    silent->path = model;
    app.Frame()->Action(kinovo::cmd::LoadSimulation)->trigger();
    CQuorvaDoc* document = app.Document();
    if (document == nullptr || !document->HasSimulation()) {
        std::fprintf(stderr, "bench_frame: the model did not load\n");
        return 1;
    }
    document->totalTime = totalTime;
    document->timeStep = step;
    // The animation window's GL start-up is not part of the run.
    QTest::qWait(500);

    // A 1 ms probe timer: the longest gap between two of its ticks is the longest time the
    // event loop was kept from running.
    QElapsedTimer sinceLastProbe;
    qint64 longestGapNs = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    CPlaybackSlider* slider = app.Frame()->PlaybackSlider();
    QEventLoop running;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceLastProbe.nsecsElapsed());
        sinceLastProbe.restart();
        // The run has ended for the window once the last notices have come through.
        if (document->ControllerIdle() && slider->SelectionEnd() == document->RowCount() &&
            slider->maximum() == document->RowCount() - 1) {
            running.quit();
        }
    });

    QElapsedTimer wall;
    wall.start();
    sinceLastProbe.start();
    probe.start();
    app.Frame()->Action(kinovo::cmd::SimStart)->trigger();
    running.exec();
    const double frameSeconds = wall.nsecsElapsed() * 1e-9;
    probe.stop();
    const int frameRows = document->RowCount();
    headlessSeconds = std::min(headlessSeconds, HeadlessRunSeconds(model.toStdString(), totalTime, step, headlessRows));

    std::printf("run of %d rows (headless %d rows)\n", frameRows, headlessRows);
    std::printf("  wall time in the frame:       %.3f s\n", frameSeconds);
    std::printf("  wall time headless:           %.3f s (the better of a run before and one after)\n", headlessSeconds);
    std::printf("  ratio frame / headless:       %.2f\n", frameSeconds / headlessSeconds);
    std::printf("  longest event-loop stall:     %.1f ms (1 ms probe timer, gap minus its interval)\n",
                std::max<qint64>(0, longestGapNs - 1000000) * 1e-6);

    // ---- an idle window with a project loaded --------------------------------------------
    QTest::qWait(500);
    TimerEventCounter counter;
    application.installEventFilter(&counter);
    const long switchesBefore = VoluntarySwitchesOfThisThread();
    const int idleMs = 3000;
    QElapsedTimer idle;
    idle.start();
    // Block in the event loop as the program does when nothing happens.
    QEventLoop loop;
    QTimer::singleShot(idleMs, &loop, &QEventLoop::quit);
    loop.exec();
    const long switches = VoluntarySwitchesOfThisThread() - switchesBefore;
    application.removeEventFilter(&counter);
    // The single-shot timer that ends the wait is one event of its own.
    const double seconds = idle.elapsed() / 1000.0;
    std::printf("idle window with a project loaded, not playing, %.1f s:\n", seconds);
    std::printf("  timer events per second:      %.2f (the end-of-wait timer excluded)\n",
                std::max(0L, counter.events - 1) / seconds);
    std::printf("  GUI thread wake-ups per second: %.2f\n", switches / seconds);
    std::printf("  idle driver running:          %s\n", app.IdleDriverRunning() ? "yes" : "no");
    std::printf("questions asked: %d\n", silent->asked);
    if (CQuorvaDoc* open = app.Document()) {
        open->SetModifiedFlag(false);
    }
    return 0;
}
