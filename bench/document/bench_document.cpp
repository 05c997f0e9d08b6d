// Project files and the time cursor.
//
//   BM_SaveProject / BM_OpenProject: a project of 10 DataSets of 100,000 rows x 6 columns
//     (about 48 MB), in MB/s; BM_CopyWithCp copies the same file with cp for comparison.
//   BM_SetTimeIndexFrame: SetTimeIndex + UpdateVariables on a model of 50 variables with a
//     geometry of about 1,000 numbers, per frame.
//   BM_MillionRowRun: a run of 1,000,000 rows (two states, ode45, dt 0.01 over 10,000 s)
//     through the document on the headless host; counters: rows, and how often the
//     document heard of new rows (the worker's notices are coalesced).

#include "document/HeadlessHost.h"
#include "document/QuorvaDoc.h"
#include "document/WinBuf.h"
#include "simulation/Simulation.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Times opening, saving and copying one large project file, stepping a time cursor, and a long
// run, nearly all through a CQuorvaDoc on a HeadlessHost. The models, the geometry and the project
// are generated while the program runs and share the single temporary folder behind Files().
// LargeProject() writes the project on first use, so whichever file benchmark comes first pays for
// it, before its timed loop. Each benchmark holds a QuietLog for its whole body, because the log
// is hooked into std::cout, where the report is printed too.
class SilentSink : public SLogSink {
public:
    void AddLine(const std::string&) override {}
    void ClearLines() override {}
};

// Keeps the document's log lines out of the benchmark's report while a benchmark runs.
class QuietLog {
public:
    QuietLog() { log.Install(std::cout); }
    // The library prints a result after the benchmark function has returned, so the hook has to be
    // off std::cout by then.
    ~QuietLog() { log.Uninstall(); }

private:
    SilentSink sink;
    // Declared after the sink because it keeps the sink's address: members are destroyed in
    // reverse order, so the log goes first.
    SWinBuf log{&sink};
};

// The benchmark's files.
struct Workspace {
    Workspace()
    {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string. The
        // resulting name is unique, which keeps two runs at the same time apart.
        std::string pattern = (fs::temp_directory_path() / "kinovo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder = pattern;
    }
    ~Workspace() { fs::remove_all(folder); }
    std::string File(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

// The folder is created at the first call and removed when the static is destroyed at normal exit.
Workspace& Files()
{
    static Workspace workspace;
    return workspace;
}

// Five states, one parameter: rows of 6 columns.
std::string FiveStateModel()
{
    const std::string path = Files().File("five.dyn");
    // The unnamed stream is closed at the end of this statement, so the text is on file before the
    // path is handed to a loader.
    std::ofstream(path) << "time t;\nparameters c = 1;\nstates a = 1, b, d, e, f;\n"
                           "ode { rhs[a] = -c*a; rhs[b] = a; rhs[d] = b; rhs[e] = d; rhs[f] = e; }\n";
    return path;
}

// The project file of 10 DataSets x 100,000 rows, written once.
const std::string& LargeProject()
{
    // The library may call a benchmark function several times while it looks for an iteration
    // count; the static makes later calls reuse the file.
    static const std::string path = [] {
        HeadlessHost host;
        CQuorvaDoc document(host);
        if (!document.OnLoadSimulation(FiveStateModel())) {
            std::abort();
        }
        SSimulation& simulation = *document.Simulation();
        // Whatever loading the model left here is dropped, so the file holds exactly the ten sets
        // made below.
        simulation.dataSets.clear();
        double row[6];
        for (int set = 0; set < 10; ++set) {
            auto dataSet = std::make_unique<SDataSet>(1, 6);
            dataSet->dt = 0.01;
            for (int j = 0; j < 100000; ++j) {
                // Column 0 is the time, the others are ramps that differ by set and column: set 3,
                // row 50,000 has time 500 and 3 + 0.5 * 2 = 4 in column 2.
                row[0] = j * 0.01;
                for (int c = 1; c < 6; ++c) {
                    row[c] = set + j * 1e-5 * c;
                }
                dataSet->AppendRow(row, 0);
            }
            simulation.dataSets.push_back(std::move(dataSet));
        }
        // The list of sets was rebuilt behind the document's back, so a set that exists in it is
        // selected before saving.
        document.SetCurrentDataSet(0);
        const std::string file = Files().File("large.qvp");
        if (!document.OnSaveDocument(file)) {
            std::abort();
        }
        return file;
    }();
    return path;
}

// One document is reused for all passes, so from the second pass on the project is opened into a
// document that already holds it.
void BM_OpenProject(benchmark::State& state)
{
    QuietLog quiet;
    const std::string& path = LargeProject();
    const auto bytes = static_cast<std::int64_t>(fs::file_size(path));
    HeadlessHost host;
    CQuorvaDoc document(host);
    for (auto _ : state) {
        if (!document.OnOpenDocument(path)) {
            state.SkipWithError("open failed");
            break;
        }
        benchmark::DoNotOptimize(document.RowCount());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    // The factor is the row count LargeProject() gives each set, so the two must change together:
    // 10 sets make 1,000,000.
    state.counters["rows"] = static_cast<double>(document.Simulation() ? document.Simulation()->dataSets.size() * 100000 : 0);
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// The project is opened before the loop, so only saving is timed. Each pass writes the same
// separate target, which leaves the shared source file intact. The rate uses the source's size,
// not that of the file saved.
void BM_SaveProject(benchmark::State& state)
{
    QuietLog quiet;
    const std::string& path = LargeProject();
    const auto bytes = static_cast<std::int64_t>(fs::file_size(path));
    HeadlessHost host;
    CQuorvaDoc document(host);
    if (!document.OnOpenDocument(path)) {
        state.SkipWithError("open failed");
        return;
    }
    const std::string target = Files().File("saved.qvp");
    for (auto _ : state) {
        if (!document.OnSaveDocument(target)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes copied by cp (which also starts a process), for scale.
void BM_CopyWithCp(benchmark::State& state)
{
    QuietLog quiet;
    const std::string& path = LargeProject();
    const auto bytes = static_cast<std::int64_t>(fs::file_size(path));
    // The quotes keep a folder name with spaces in one argument.
    const std::string command = "cp '" + path + "' '" + Files().File("copied.qvp") + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
// The copying happens in a child process, whose CPU time is not counted as this one's, so only
// wall time is meaningful here.
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10 parameters, the time and 20 states, 10 input signals, 9 animation variables: 50.
std::string FiftyVariableModel()
{
    std::ostringstream text;
    text << "time t;\nparameters ";
    for (int i = 0; i < 10; ++i) {
        text << (i ? ", " : "") << "p" << i << " = " << i + 1;
    }
    text << ";\nstates ";
    for (int i = 0; i < 20; ++i) {
        text << (i ? ", " : "") << "s" << i << " = " << i;
    }
    text << ";\ninsignals { ";
    for (int i = 0; i < 10; ++i) {
        text << "u" << i << " = p" << i << "*s" << i << "; ";
    }
    text << "}\nanims { ";
    for (int i = 0; i < 9; ++i) {
        text << "a" << i << " = sin(s" << i << ") + u" << i << "; ";
    }
    text << "}\node { ";
    for (int i = 0; i < 20; ++i) {
        // The 10 parameters serve 20 states through the remainder: i = 13 gives rhs[s13] =
        // -p3*s13, with p3 = 4.
        text << "rhs[s" << i << "] = -p" << i % 10 << "*s" << i << "; ";
    }
    text << "}\n";
    const std::string path = Files().File("fifty.dyn");
    std::ofstream(path) << text.str();
    return path;
}

// 63 spheres of 16 numbers each (radius, position, orientation, colour): 1,008 numbers.
std::string ThousandNumberGeometry()
{
    std::ostringstream text;
    text << "module big {\n";
    for (int i = 0; i < 63; ++i) {
        // Uses a0 to a8 and s0 to s19 from FiftyVariableModel(), so it belongs with that model.
        // Sphere 25 gets radius a7 and the point s5, 25, 2*s6.
        text << "  body b" << i << " { sphere { radius a" << i % 9 << " point { s" << i % 20 << ", " << i
             << ", 2*s" << (i + 1) % 20 << " } color { 0.5, 0.5, 0.5 } } }\n";
    }
    text << "}\n";
    const std::string path = Files().File("big.geo");
    std::ofstream(path) << text.str();
    return path;
}

void BM_SetTimeIndexFrame(benchmark::State& state)
{
    QuietLog quiet;
    HeadlessHost host;
    CQuorvaDoc document(host);
    if (!document.OnLoadSimulation(FiftyVariableModel()) || !document.OnLoadGeometry(ThousandNumberGeometry())) {
        state.SkipWithError("load failed");
        return;
    }
    document.totalTime = 10.0;
    document.timeStep = 0.01;
    document.OnStart();
    // The rows must all be there before they are counted; the run is not over when OnStart
    // returns.
    host.WaitForRunEnd(document);
    const int rows = document.RowCount();
    int row = 0;
    for (auto _ : state) {
        document.SetTimeIndex(row);
        // Moves on one row per pass and wraps from the last to row 0, so the index stays in range
        // however many passes the library asks for.
        row = row + 1 < rows ? row + 1 : 0;
    }
    state.counters["variables"] = static_cast<double>(document.VariableTable().size());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SetTimeIndexFrame)->Unit(benchmark::kMicrosecond);

// Counts the document's "rows added" hints.
class HintCounter : public DocumentView {
public:
    void OnUpdate(CQuorvaDoc&, int hint) override { rowHints += hint == HintRowsAdded ? 1 : 0; }
    long rowHints = 0;
};

void BM_MillionRowRun(benchmark::State& state)
{
    QuietLog quiet;
    const std::string path = Files().File("oscillator.dyn");
    std::ofstream(path) << "time t;\nstates x = 1, v = 0;\node {\n    rhs[x] = v;\n    rhs[v] = -x;\n}\n";
    HeadlessHost host;
    CQuorvaDoc document(host);
    HintCounter hints;
    document.AddView(&hints);
    if (!document.OnLoadSimulation(path)) {
        state.SkipWithError("load failed");
        return;
    }
    document.totalTime = 10000.0;
    document.timeStep = 0.01;
    for (auto _ : state) {
        // Cleared for each pass, so the counter reports the last run alone and not the sum of
        // both.
        hints.rowHints = 0;
        document.OnStart(StartAnswer::CreateNewDataSet);
        host.WaitForRunEnd(document);
    }
    state.counters["rows"] = document.RowCount();
    state.counters["rowNotices"] = static_cast<double>(hints.rowHints);
    // The document holds a pointer to hints, which is declared later and therefore destroyed
    // first, so it is taken off the list here.
    document.RemoveView(&hints);
}
BENCHMARK(BM_MillionRowRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
