// A 1,000-run sweep of the pendulum example over its length, in this process as
// kinovo-run runs it: with one job and with one job per core.
//
//   wall_s      the sweep's wall time
//   runs_s      the runs' own time, summed over the runs (from the summary's run_time)
//   overhead    wall_s / runs_s for --jobs 1: what the sweep costs beyond its runs
//   speedup     the --jobs 1 wall time over this row's wall time (rows after the first)
//   ceiling     the speed-up the machine allows at this row's run times: jobs × the runs'
//               own time with one job over theirs here. Virtual machines whose cores
//               share physical ones run each job slower when all are busy, whatever the
//               program does; speedup / ceiling is what the sweep itself loses.
//   cores       the machine's core count
//
// The summary goes to /dev/shm where there is one: flushing it to a disk is a fixed cost
// of about a millisecond, the same for every row, which is not what this measures.

#include "cli/ConsoleSink.h"
#include "cli/RunnerOptions.h"
#include "cli/SweepRunner.h"
#include "document/WinBuf.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

double SumOfRunTimes(const std::string& summary)
{
    std::ifstream in(summary);
    std::string line;
    std::getline(in, line);
    std::size_t column = 0;
    for (std::size_t at = 0, next; (next = line.find(',', at)) != std::string::npos; at = next + 1, ++column) {
        if (line.compare(at, next - at, "run_time") == 0) {
            break;
        }
    }
    double sum = 0.0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        for (std::size_t i = 0; i <= column && std::getline(fields, field, ','); ++i) {
        }
        sum += std::strtod(field.c_str(), nullptr);
    }
    return sum;
}

double serialWall = 0.0;
double serialRuns = 0.0;

void BM_PendulumSweep(benchmark::State& state)
{
    const long jobs = state.range(0) == 0 ? static_cast<long>(std::thread::hardware_concurrency()) : state.range(0);
    const std::string summary = "/dev/shm/kinovo-bench-sweep-" + std::to_string(::getpid()) + ".csv";
    const std::string jobsText = std::to_string(jobs);
    const std::string model = std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.dyn";
    const char* argv[] = {"kinovo-run", "--quiet", "--jobs", jobsText.c_str(), "--sweep", "l=0.5:2:1000",
                          "--summary", summary.c_str(), model.c_str()};
    std::string error;
    const auto options = kinovo::cli::ParseRunnerOptions(static_cast<int>(std::size(argv)), argv, error);
    if (!options) {
        state.SkipWithError(error.c_str());
        return;
    }
    kinovo::cli::ConsoleSink sink(true);
    SWinBuf log(&sink);
    log.Install(std::cout);
    double wall = 0.0;
    double runs = 0.0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const int status = kinovo::cli::RunSweep(*options, sink, {});
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (status != 0) {
            state.SkipWithError("the sweep failed");
            break;
        }
        runs = SumOfRunTimes(summary);
    }
    log.Uninstall();
    std::remove(summary.c_str());
    state.counters["jobs"] = static_cast<double>(jobs);
    state.counters["cores"] = std::thread::hardware_concurrency();
    state.counters["wall_s"] = wall;
    state.counters["runs_s"] = runs;
    if (jobs == 1) {
        serialWall = wall;
        serialRuns = runs;
        state.counters["overhead"] = runs > 0 ? wall / runs : 0.0;
    } else if (serialWall > 0 && runs > 0) {
        state.counters["speedup"] = serialWall / wall;
        state.counters["ceiling"] = static_cast<double>(jobs) * serialRuns / runs;
    }
}

BENCHMARK(BM_PendulumSweep)->ArgName("jobs")->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
