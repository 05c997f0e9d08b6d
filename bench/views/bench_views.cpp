// The data views on long runs: opening the list view on 1,000,000 rows × 6 columns until
// its first paint, scrolling it to the end, the memory the view adds per row, and the
// graph view's repaint on a long run. Needs a display (run under xvfb-run -a).

#include "document/HeadlessHost.h"
#include "document/QuorvaDoc.h"
#include "simulation/Simulation.h"
#include "views/GraphDrawing.h"
#include "views/GraphView.h"
#include "views/ListView.h"
#include "views/PlotView.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kRows = 1000000;

// A document with a five-state equation file loaded and its current DataSet holding
// `rows` rows of 6 columns.
class LongRun {
public:
    explicit LongRun(int rows)
    {
        path = std::filesystem::temp_directory_path() / ("bench-views-" + std::to_string(getpid()) + ".dyn");
        std::ofstream(path) << "time t;\nparameters k = 1;\nstates a = 0, b = 0, c = 0, d = 0, e = 0;\n"
                               "ode { rhs[a] = b; rhs[b] = -k*a; rhs[c] = d; rhs[d] = -c; rhs[e] = 1; }\n";
        if (!document.OnLoadSimulation(path.string())) {
            std::abort();
        }
        SDataSet& dataSet = *document.CurrentDataSet();
        for (int j = 0; j < rows; ++j) {
            const double t = 0.001 * j;
            const double states[] = {std::sin(t), std::cos(t), std::sin(3 * t), 0.5 * std::cos(7 * t), t};
            dataSet.AppendRow(t, states, j % 4);
        }
        document.SetCurrentDataSet(0);
    }
    ~LongRun() { std::filesystem::remove(path); }

    HeadlessHost host;
    CQuorvaDoc document{host};

private:
    std::filesystem::path path;
};

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void BM_OpenListViewUntilFirstPaint(benchmark::State& state)
{
    LongRun run(kRows);
    double bytesPerRow = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        CQuorvaListView list(run.document);
        list.resize(800, 600);
        // grab() lays the view out and paints it completely, as its first paint does.
        const QPixmap picture = list.grab();
        benchmark::DoNotOptimize(picture.cacheKey());
        bytesPerRow = static_cast<double>(HeapInUse() - before) / kRows;
        state.PauseTiming();
        if (list.model()->rowCount() != kRows || list.rowAt(list.viewport()->height() - 2) != kRows - 1) {
            state.SkipWithError("the view does not show the last row");
        }
        state.ResumeTiming();
    }
    state.counters["view_bytes_per_row"] = bytesPerRow;
}
BENCHMARK(BM_OpenListViewUntilFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ListViewScrollToEnd(benchmark::State& state)
{
    LongRun run(kRows);
    CQuorvaListView list(run.document);
    list.resize(800, 600);
    list.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        list.scrollToTop();
        list.viewport()->repaint();
        state.ResumeTiming();
        list.scrollToBottom();
        list.viewport()->repaint();
    }
    if (list.verticalScrollBar()->value() != list.verticalScrollBar()->maximum()) {
        state.SkipWithError("not at the end");
    }
}
BENCHMARK(BM_ListViewScrollToEnd)->Unit(benchmark::kMillisecond);

// One repaint of the graph window on a long run, at the cursor in the middle, with the
// default window of 21 rows and with a window spanning the whole run.
void BM_GraphRepaint(benchmark::State& state)
{
    LongRun run(kRows);
    run.document.SetTimeIndex(kRows / 2);
    CQuorvaGraphView graph(run.document, 1);
    graph.ApplyTimeWindow(state.range(0) * 0.001 * 2);
    graph.resize(1200, 800);
    QImage image(graph.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        graph.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["half_window"] = graph.HalfWindow();
}
BENCHMARK(BM_GraphRepaint)->Arg(10)->Arg(kRows / 2)->Unit(benchmark::kMillisecond);

// One repaint of the plot window's drawing: 1,000,000 rows × 3 curves at 1200 × 800,
// decimated per pixel column; and the same drawn segment by segment, for comparison.
void BM_PlotRepaint(benchmark::State& state)
{
    LongRun run(kRows);
    CQuorvaPlotView plot(run.document, 1);
    plot.SetVariableShown("b", true);
    plot.SetVariableShown("c", true);
    kinovo::PlotPicture picture = plot.Picture();
    picture.decimate = state.range(0) != 0;
    QImage image(1200, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        kinovo::DrawPlot(painter, image.rect(), picture);
    }
    state.counters["curves"] = static_cast<double>(picture.curves.size());
    state.counters["rows"] = static_cast<double>(picture.curves.front().source->Count());
}
BENCHMARK(BM_PlotRepaint)->ArgName("decimated")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Reading the three curves' samples alone, as every repaint does.
void BM_PlotReadSamples(benchmark::State& state)
{
    LongRun run(kRows);
    CQuorvaPlotView plot(run.document, 1);
    plot.SetVariableShown("b", true);
    plot.SetVariableShown("c", true);
    const kinovo::PlotPicture picture = plot.Picture();
    for (auto _ : state) {
        for (const kinovo::PlotCurve& curve : picture.curves) {
            kinovo::PlotExtent extent;
            kinovo::FoldExtent(*curve.source, extent);
            benchmark::DoNotOptimize(extent.vMax);
        }
    }
}
BENCHMARK(BM_PlotReadSamples)->Unit(benchmark::kMillisecond);

// The plot window told of new rows during a run: the cost per hint once a million
// rows exist (the extents are folded in, not recomputed).
void BM_PlotRowsAddedHint(benchmark::State& state)
{
    LongRun run(kRows);
    CQuorvaPlotView plot(run.document, 1);
    plot.SetVariableShown("b", true);
    plot.SetVariableShown("c", true);
    SDataSet& dataSet = *run.document.CurrentDataSet();
    double t = dataSet.rows.back()[0];
    for (auto _ : state) {
        const double states[] = {0.1, 0.2, 0.3, 0.4, 0.5};
        t += 0.001;
        dataSet.AppendRow(t, states, 0);
        plot.OnUpdate(run.document, HintRowsAdded);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PlotRowsAddedHint)->Unit(benchmark::kMicrosecond);

// A run appending 1,000,000 rows (the pendulum example, dt 0.001 over 1000 time units)
// while the GUI thread hands the run's notices to the document and runs its event loop,
// with a list view, a graph view and a plot window shown (Arg 1) or none (Arg 0). The
// counters are the longest pass of the loop (the GUI's longest stall) and the run's
// wall time.
void BM_RunWithViewsOpen(benchmark::State& state)
{
    const bool withViews = state.range(0) != 0;
    for (auto _ : state) {
        HeadlessHost host;
        CQuorvaDoc document{host};
        if (!document.OnLoadSimulation(std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.dyn")) {
            state.SkipWithError("cannot load the pendulum");
            return;
        }
        document.totalTime = 1000;
        document.timeStep = 0.001;
        std::unique_ptr<CQuorvaListView> list;
        std::unique_ptr<CQuorvaGraphView> graph;
        std::unique_ptr<CQuorvaPlotView> plot;
        if (withViews) {
            list = std::make_unique<CQuorvaListView>(document);
            graph = std::make_unique<CQuorvaGraphView>(document, 1);
            plot = std::make_unique<CQuorvaPlotView>(document, 1);
            for (QWidget* view : {static_cast<QWidget*>(list.get()), static_cast<QWidget*>(graph.get()),
                                  static_cast<QWidget*>(plot.get())}) {
                view->resize(600, 400);
                view->show();
            }
            QCoreApplication::processEvents();
        }
        const auto started = std::chrono::steady_clock::now();
        if (!document.OnStart()) {
            state.SkipWithError("the run did not start");
            return;
        }
        double longestPass = 0;
        int notices = 0;
        for (bool ended = false; !ended;) {
            const auto passStart = std::chrono::steady_clock::now();
            // What the window's event loop does: the notices queued so far, then events.
            const int handed = host.ProcessNotices(document);
            notices += handed;
            ended = handed == 0 && document.ControllerIdle();
            QCoreApplication::processEvents();
            longestPass = std::max(longestPass, std::chrono::duration<double, std::milli>(
                                                    std::chrono::steady_clock::now() - passStart).count());
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.counters["longest_stall_ms"] = longestPass;
        state.counters["run_s"] = wall;
        state.counters["rows"] = static_cast<double>(document.RowCount());
        state.counters["notices"] = notices;
    }
}
BENCHMARK(BM_RunWithViewsOpen)->ArgName("views")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
