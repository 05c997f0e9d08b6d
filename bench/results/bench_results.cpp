// HDF5 results: a run of a million rows written as HDF5 and as a dataset file, and the
// peak memory of kinovo-run writing a 1,000-run sweep into one HDF5 file.

#include "equations/SimulationDyn.h"
#include "results/H5Results.h"
#include "simulation/DataSet.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// The pendulum with a million rows of a damped swing in its current DataSet.
struct MillionRows {
    // Builds the data by formula rather than by a run: the model file supplies the parameters and
    // the column counts, and one generated DataSet replaces whatever Load left in dataSets.
    MillionRows()
    {
        // With a null buffer, output to std::cout is dropped and sets its badbit. Putting the old
        // buffer back also clears the error state, so it is done before the result is checked.
        std::streambuf* log = std::cout.rdbuf(nullptr);  // "Loading Simulation ..."
        const bool loaded = simulation.Load(std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.dyn");
        std::cout.rdbuf(log);
        if (!loaded) {
            std::abort();
        }
        auto dataSet = std::make_unique<SDataSet>(static_cast<int>(simulation.paramNames.size()),
                                                  static_cast<int>(simulation.stateNames.size()));
        dataSet->params = simulation.params;
        // Times run from 0 to 9.99999 in steps of 1e-5. Row 0 is {0, 1, 0}. AppendRow is given no
        // length, so these three values must match the model's stateNames, time included.
        for (int j = 0; j < 1'000'000; ++j) {
            const double t = 1e-5 * j;
            const double row[3] = {t, std::exp(-0.05 * t) * std::cos(3 * t), -3 * std::exp(-0.05 * t) * std::sin(3 * t)};
            dataSet->AppendRow(row, 0);
        }
        // Both row benchmarks read dataSets[0], so the generated set has to be the only one at
        // that index.
        simulation.dataSets.clear();
        simulation.dataSets.push_back(std::move(dataSet));
        simulation.SetCurrentDataSet(0);
    }
    SSimulationDyn simulation;
    const std::string folder = fs::temp_directory_path().string();
};

MillionRows& Rows()
{
    // Built on the first call and then shared. The benchmarks call this before their timing loop,
    // so filling the rows is not measured.
    static MillionRows rows;
    return rows;
}

void BM_MillionRowsAsHdf5(benchmark::State& state)
{
    MillionRows& rows = Rows();
    const std::string path = rows.folder + "/kinovo-bench-run.h5";
    for (auto _ : state) {
        kinovo::results::H5ResultFile file(path, {"pendulum.dyn", "", "bench", 1, {}, ""});
        std::string error;
        // Close is part of the timed work and can fail too. It is skipped if WriteRun has already
        // failed, and error then holds that first message.
        if (!file.WriteRun(0, rows.simulation, *rows.simulation.dataSets[0], {}, false, error) || !file.Close(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    fs::remove(path);
}
BENCHMARK(BM_MillionRowsAsHdf5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MillionRowsAsDatasetFile(benchmark::State& state)
{
    MillionRows& rows = Rows();
    const std::string path = rows.folder + "/kinovo-bench-run.qvd";
    for (auto _ : state) {
        // Truncating makes each iteration start from an empty file, so the size read afterwards is
        // that of one run.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        rows.simulation.WriteDataSet(out, *rows.simulation.dataSets[0]);
        out.flush();
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    fs::remove(path);
}
BENCHMARK(BM_MillionRowsAsDatasetFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// kinovo-run itself, its peak resident memory as the kernel counts it for a child.
void BM_SweepOf1000RunsIntoOneHdf5File(benchmark::State& state)
{
    const std::string path = fs::temp_directory_path().string() + "/kinovo-bench-sweep.h5";
    long peakKilobytes = 0;
    for (auto _ : state) {
        const pid_t child = ::fork();
        // The child becomes kinovo-run. Only if execl fails does it reach _exit, which ends it
        // without running the exit handlers or flushing the stdio buffers copied from the parent.
        if (child == 0) {
            ::execl(KINOVO_RUN, KINOVO_RUN, "--quiet", "--sweep", "l=0.5:2:1000", "--h5", path.c_str(),
                    (std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.dyn").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        struct rusage usage {};
        if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("kinovo-run failed");
            break;
        }
        peakKilobytes = usage.ru_maxrss;
    }
    // Linux gives ru_maxrss in kilobytes, so 51200 becomes 50 MiB.
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKilobytes) / 1024.0;
    // file_size throws for a missing file, so a sweep that left none reports 0.
    state.counters["file_MiB"] = fs::exists(path) ? static_cast<double>(fs::file_size(path)) / (1 << 20) : 0;
    fs::remove(path);
}
// Real time is needed because the parent mostly waits, and the child's work does not show in its
// CPU time.
BENCHMARK(BM_SweepOf1000RunsIntoOneHdf5File)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
