// FMUs: loading one, and a run's cost against the same model as a library.
//
//   BM_LoadFmu: SSimulationFMU::Load of the cart pendulum example (unpacking the archive
//   into a private folder, reading modelDescription.xml, dlopen, one instance), and its
//   Unload (the folder removed).
//   BM_CartPendulumRun/<fmu|library>: 10 s of the cart pendulum with its seven bumps,
//   ode45 at AbsTol = RelTol = 1e-8, output 0.02, on the calling thread; counters: steps,
//   rhs evaluations, events, the wall time per step. The FMU is the example; the library
//   the fixture bench_cart_pendulum.so with the same equations and events. The ratio of
//   the two times per step is the FMI calls' overhead.
//
// The example FMU is looked for in $KINOVO_EXAMPLE_FMU, else in ../../examples/cart_pendulum
// beside this program's folder; the library in $KINOVO_FIXTURE_LIBS, else ../../fixtures.

#include "simulation/OdeController.h"
#include "simulation/SimulationDLL.h"
#include "simulation/SimulationFMU.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::filesystem::path BuildFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "..";
}

std::string ExampleFmu()
{
    if (const char* path = std::getenv("KINOVO_EXAMPLE_FMU")) {
        return path;
    }
    return (BuildFolder() / "examples" / "cart_pendulum" / "cart_pendulum.fmu").lexically_normal().string();
}

std::string FixtureLibrary(const std::string& name)
{
    if (const char* folder = std::getenv("KINOVO_FIXTURE_LIBS")) {
        return std::string(folder) + "/" + name + ".so";
    }
    return (BuildFolder() / "fixtures" / (name + ".so")).lexically_normal().string();
}

// The log lines of loading are not what the benchmark prints.
class QuietLog {
public:
    QuietLog() : previous(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietLog() { std::cout.rdbuf(previous); }

private:
    std::ostringstream sink;
    std::streambuf* previous;
};

void BM_LoadFmu(benchmark::State& state)
{
    QuietLog quiet;
    const std::string path = ExampleFmu();
    for (auto _ : state) {
        SSimulationFMU simulation;
        if (!simulation.Load(path)) {
            state.SkipWithError(("cannot load " + path).c_str());
            return;
        }
        benchmark::DoNotOptimize(simulation.stateNames.data());
    }
}
BENCHMARK(BM_LoadFmu)->Unit(benchmark::kMillisecond);

std::shared_ptr<SSimulation> LoadCartPendulum(bool fmu)
{
    std::shared_ptr<SSimulation> simulation;
    bool loaded = false;
    if (fmu) {
        simulation = std::make_shared<SSimulationFMU>();
        loaded = simulation->Load(ExampleFmu());
    } else {
        simulation = std::make_shared<SSimulationDLL>();
        loaded = simulation->Load(FixtureLibrary("bench_cart_pendulum"));
        if (loaded) {
            // The FMU's start values.
            const double x0[] = {0.0, 0.8, 0.6, 0.0};
            const double p[] = {1.0, 0.5, 0.7, 9.81, 1.0, 0.7, 0.0};
            std::copy(std::begin(x0), std::end(x0), simulation->state.begin() + 1);
            std::copy(std::begin(p), std::end(p), simulation->params.begin());
        }
    }
    return loaded ? simulation : nullptr;
}

void BM_CartPendulumRun(benchmark::State& state)
{
    QuietLog quiet;
    const bool fmu = state.range(0) == 1;
    std::shared_ptr<SSimulation> simulation = LoadCartPendulum(fmu);
    if (!simulation) {
        state.SkipWithError("cannot load the cart pendulum");
        return;
    }
    SOdeController controller(simulation);
    controller.RunOnCallingThread();
    controller.SetSolver(0);
    controller.SetTolerances(1e-8, 1e-8);
    controller.SetTimes(0.0, 0.02, 10.0);
    controller.SetDiscState(1);
    controller.SetParams(simulation->params);
    controller.SetInitialState(std::vector<double>(simulation->state.begin() + 1, simulation->state.end()));
    SOdeStatistics statistics;
    for (auto _ : state) {
        SDataSet rows(static_cast<int>(simulation->paramNames.size()), static_cast<int>(simulation->stateNames.size()));
        rows.Reset(0.02, simulation->params, simulation->state, 1);
        controller.SetTarget(&rows);
        controller.Run();
        statistics = controller.Statistics();
    }
    state.SetLabel(fmu ? "fmu" : "library");
    state.counters["steps"] = static_cast<double>(statistics.steps);
    state.counters["rhs"] = static_cast<double>(statistics.rhsEvaluations);
    state.counters["events"] = static_cast<double>(statistics.events);
    state.counters["perStep"] = benchmark::Counter(static_cast<double>(statistics.steps),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_CartPendulumRun)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
