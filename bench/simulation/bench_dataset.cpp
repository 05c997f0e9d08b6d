// DataSet throughput: the dataset file ("qvd") written and read at 1,000,000 rows of 5
// columns, the binary record of the project file, and appending rows as a run does.
// Figures are rows per second (items_per_second).

#include "simulation/Archive.h"
#include "simulation/DataSet.h"
#include "simulation/Simulation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 1000000;
// The time and four states: this has to agree with the names in FourStates and with the four
// values Fill passes beside t.
constexpr int kColumns = 5;

// Supplies only the column and parameter names that writing and reading a file work with; it
// defines no equations. Its two parameters match the 2 given to the data sets.
class FourStates : public SSimulation {
public:
    FourStates()
    {
        paramNames = {"k", "c"};
        stateNames = {"t", "x1", "v1", "x2", "v2"};
        Load("");
    }
};

void Fill(SDataSet& dataSet, int rows)
{
    for (int j = 0; j < rows; ++j) {
        // Multiplying instead of adding up 0.01 keeps rounding errors from accumulating; row 100
        // has t = 1 and the last of a million rows 9999.99.
        const double t = 0.01 * j;
        const double states[] = {std::sin(t), std::cos(t), 0.5 * std::sin(2 * t), -std::cos(3 * t) / 3};
        dataSet.AppendRow(t, states, 0);
    }
}

std::filesystem::path TempFile(const char* name)
{
    // The process id keeps two benchmark processes running at once from overwriting each other's
    // file.
    return std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()) + ".qvd");
}

void BM_WriteDataSetFile(benchmark::State& state)
{
    FourStates simulation;
    SDataSet dataSet(2, kColumns);
    Fill(dataSet, kRows);
    const auto path = TempFile("kinovo-bench-write");
    for (auto _ : state) {
        // Opening truncates the file, so each iteration writes it whole; closing it at the end of
        // the body is timed too.
        std::ofstream out(path);
        if (!simulation.WriteDataSet(out, dataSet))
            state.SkipWithError("write failed");
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WriteDataSetFile)->Unit(benchmark::kMillisecond);

void BM_ReadDataSetFile(benchmark::State& state)
{
    FourStates simulation;
    const auto path = TempFile("kinovo-bench-read");
    {
        // The inner block ends before the timed loop so that the stream is flushed and closed, and
        // the file complete, when reading starts.
        SDataSet dataSet(2, kColumns);
        Fill(dataSet, kRows);
        std::ofstream out(path);
        simulation.WriteDataSet(out, dataSet);
    }
    for (auto _ : state) {
        std::ifstream in(path);
        SDataSet dataSet(2, kColumns);
        // The row count is compared as well, so a read that reports success but stops early still
        // counts as failed.
        if (!simulation.ReadDataSet(in, dataSet) || dataSet.rows.size() != kRows)
            state.SkipWithError("read failed");
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadDataSetFile)->Unit(benchmark::kMillisecond);

void BM_RecordRoundTrip(benchmark::State& state)
{
    SDataSet dataSet(2, kColumns);
    Fill(dataSet, kRows);
    for (auto _ : state) {
        std::ostringstream out;
        kinovo::ArchiveWriter writer(out);
        kinovo::Archive storing(writer);
        dataSet.Serialize(storing);
        // The reader gets a pointer into this string, which stays alive until loading is done.
        // Taking the copy out of the stream is part of the round trip's time.
        const std::string bytes = out.str();
        kinovo::ArchiveReader reader(bytes.data(), bytes.size());
        kinovo::Archive loading(reader);
        SDataSet copy;
        copy.Serialize(loading);
        benchmark::DoNotOptimize(copy.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RecordRoundTrip)->Unit(benchmark::kMillisecond);

void BM_AppendRows(benchmark::State& state)
{
    for (auto _ : state) {
        // Starting from an empty set each time includes the cost of growing the storage; the sines
        // and cosines computed in Fill are timed as well.
        SDataSet dataSet(2, kColumns);
        Fill(dataSet, kRows);
        benchmark::DoNotOptimize(dataSet.rows.size());
        state.counters["bytes_per_row"] = static_cast<double>(dataSet.AllocatedBytes()) / kRows;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AppendRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
