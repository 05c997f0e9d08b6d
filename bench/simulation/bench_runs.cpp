// Whole runs through SOdeController: worker thread, solver, DataSet rows and notifications.
//
//   Arenstorf orbit, one period, AbsTol = RelTol = 1e-10, ode45 / ode23 / ode113, as a
//   compiled model library (and as an equation file when built with the equation-file
//   simulation, KINOVO_BENCH_EQUATIONS); counters: steps, rhs evaluations, rows, the
//   distance of the end point from the start (the orbit is periodic), the wall time per
//   step and the overhead per step beyond the model's own evaluations (four states).
//   Van der Pol, mu = 1000 on [0, 3000], default tolerances, ode15s / ode23s.
//   Van der Pol, mu = 1000 on [0, 3000], output (and maximum step) 0.5, ode15s at
//   AbsTol = RelTol = 1e-6 and 1e-10; counter maxError: the largest error in y1 at
//   t = 500, 1000, ..., 3000 against a tight reference.
//   1,000,000 rows: the controller's own cost per row, without states (no solver) and with
//   one constant state (ode45 with its maximum step equal to the output step).
//
// The model libraries are the test fixtures (target kinovo_fixtures); they are looked for
// in $KINOVO_FIXTURE_LIBS, else in ../../fixtures beside this program's folder.

#include "simulation/OdeController.h"
#include "simulation/SimulationDLL.h"
#include "simulation/solvers/SolverFactory.h"

#include "simulation/VanDerPolReference.h"

#ifdef KINOVO_BENCH_EQUATIONS
#include "equations/NativeEquations.h"
#include "equations/SimulationDyn.h"
#endif

#include "../common/BenchScratch.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr double kMu = 0.012277471;
constexpr double kPeriod = 17.0652165601579625588917206249;
const std::vector<double> kArenstorfStart = {0.994, 0.0, 0.0, -2.00158510637908252240537862224};

std::string FixtureLibrary(const std::string& name)
{
    if (const char* folder = std::getenv("KINOVO_FIXTURE_LIBS")) {
        return std::string(folder) + "/" + name + ".so";
    }
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path() / ".." / ".." / "fixtures" / (name + ".so")).lexically_normal().string();
}

// Counts the rows and wakes the benchmark when a run has finished.
class RunWaiter : public SOdeObserver {
public:
    void OdeNotify(SOdeMessage message, int /*rowCount*/) override
    {
        if (message == SOdeMessage::RowAdded) {
            ++rows;
            return;
        }
        if (message == SOdeMessage::RunFinished) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                finished = true;
            }
            changed.notify_all();
        }
    }
    void Arm()
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = false;
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return finished; });
    }
    long rows = 0;  // written by the worker only; read after Wait

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
};

// A loaded simulation with a started controller; Run performs one whole run.
class RunBench {
public:
    RunBench(std::shared_ptr<SSimulation> model, int kind, double tolerance)
        : simulation(std::move(model)), controller(std::make_unique<SOdeController>(simulation))
    {
        controller->SetNotifyWindow(&waiter);
        controller->SetSolver(kind);
        if (tolerance > 0) {
            controller->SetTolerances(tolerance, tolerance);
        }
        controller->StartThread();
    }

    void Run(double t0, double dt, double tEnd, const std::vector<double>& x0, const std::vector<double>& p)
    {
        SDataSet* target = simulation->CurrentDataSet();
        std::vector<double> state = {t0};
        state.insert(state.end(), x0.begin(), x0.end());
        target->Reset(dt, p, state, 0);
        controller->SetTimes(t0, dt, tEnd);
        controller->SetTarget(target);
        controller->SetParams(p);
        controller->SetInitialState(x0);
        waiter.Arm();
        if (!controller->Run()) {
            throw std::runtime_error("the controller refused to run");
        }
        waiter.Wait();
    }

    const double* LastRow() const { return simulation->CurrentDataSet()->rows.back(); }
    std::size_t Rows() const { return simulation->CurrentDataSet()->rows.size(); }

    std::shared_ptr<SSimulation> simulation;
    RunWaiter waiter;
    std::unique_ptr<SOdeController> controller;
};

void Report(benchmark::State& state, const RunBench& bench)
{
    const SOdeStatistics statistics = bench.controller->Statistics();
    state.counters["steps"] = static_cast<double>(statistics.steps);
    state.counters["rhs"] = static_cast<double>(statistics.rhsEvaluations);
    state.counters["jac"] = static_cast<double>(statistics.jacobianEvaluations);
    state.counters["rows"] = static_cast<double>(bench.Rows());
    if (statistics.end != SOdeRunEnd::Finished) {
        static const char* const ends[] = {"not run", "finished", "stopped", "step too small",
                                           "solver failed", "nothing to integrate"};
        state.SkipWithError((std::string("the run ended: ") + ends[static_cast<int>(statistics.end)]).c_str());
    }
    // Kind 5 is the run without a solver (a model without states).
    state.SetLabel(statistics.solverKind == 5 ? std::string("no solver")
                                              : std::string(kinovo::SolverName(statistics.solverKind)));
}

// Loads with the log stream muted (the fixture libraries have no events, and say so).
template <typename Model>
bool LoadQuietly(Model& model, const std::string& path)
{
    std::ostringstream muted;
    std::streambuf* previous = std::cout.rdbuf(muted.rdbuf());
    const bool loaded = model.Load(path);
    std::cout.rdbuf(previous);
    return loaded;
}

std::shared_ptr<SSimulation> LoadLibrary(const std::string& name)
{
    auto model = std::make_shared<SSimulationDLL>();
    if (!LoadQuietly(*model, FixtureLibrary(name))) {
        throw std::runtime_error("cannot load " + FixtureLibrary(name) + " (build target kinovo_fixtures)");
    }
    return model;
}

// Seconds per model evaluation (Insig and Ode, as the run calls them) at the orbit's
// start, measured outside any run.
double EvaluationSeconds(SSimulation& model)
{
    constexpr int kCalls = 200000;
    const double p[] = {kMu};
    std::vector<double> x = kArenstorfStart;
    double u[1] = {0.0};
    double dxdt[4];
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
        model.Insig(0.0, x.data(), p, 0, u);
        model.Ode(0.0, x.data(), p, u, 0, dxdt);
        x[0] += 1e-12 * dxdt[0];  // keeps the calls from being folded together
    }
    benchmark::DoNotOptimize(x.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / kCalls;
}

// Counters: perStep (wall time of a run over its steps) and overheadPerStep (the same
// without the model's own evaluations: what the controller, the solver and the rows cost).
void ArenstorfRun(benchmark::State& state, std::shared_ptr<SSimulation> model)
{
    const double evaluation = EvaluationSeconds(*model);
    RunBench bench(std::move(model), static_cast<int>(state.range(0)), 1e-10);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        bench.Run(0.0, kPeriod / 400.0, kPeriod, kArenstorfStart, {kMu});
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    Report(state, bench);
    const double* end = bench.LastRow();
    state.counters["endError"] = std::hypot(end[1] - kArenstorfStart[0], end[2] - kArenstorfStart[1]);
    const SOdeStatistics statistics = bench.controller->Statistics();
    const double perRun = seconds / static_cast<double>(state.iterations());
    const double steps = static_cast<double>(std::max(statistics.steps, 1L));
    state.counters["perStep"] = perRun / steps;
    state.counters["overheadPerStep"] =
        (perRun - static_cast<double>(statistics.rhsEvaluations) * evaluation) / steps;
}

void BM_ArenstorfLibrary(benchmark::State& state)
{
    ArenstorfRun(state, LoadLibrary("controller_arenstorf"));
}
BENCHMARK(BM_ArenstorfLibrary)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KINOVO_BENCH_EQUATIONS
// The same equations as the library, as an equation file.
const char* const kArenstorfEquations = R"(time t;
parameters mu = 0.012277471;
states y1 = 0.994, y2 = 0, v1 = 0, v2 = -2.00158510637908252240537862224;
ode {
    rhs[y1] = v1;
    rhs[y2] = v2;
    rhs[v1] = y1+2*v2-(1-mu)*(y1+mu)/((y1+mu)^2+y2^2)^1.5-mu*(y1-(1-mu))/((y1-(1-mu))^2+y2^2)^1.5;
    rhs[v2] = y2-2*v1-(1-mu)*y2/((y1+mu)^2+y2^2)^1.5-mu*y2/((y1-(1-mu))^2+y2^2)^1.5;
}
)";

void BM_ArenstorfEquationFile(benchmark::State& state)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("kinovo_bench_arenstorf_" + std::to_string(getpid()) + ".dyn");
    std::ofstream(path) << kArenstorfEquations;
    auto model = std::make_shared<SSimulationDyn>();
    const bool loaded = LoadQuietly(*model, path.string());
    std::filesystem::remove(path);
    if (!loaded) {
        state.SkipWithError("the equation file did not load");
        return;
    }
    ArenstorfRun(state, model);
}
BENCHMARK(BM_ArenstorfEquationFile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Equation files compiled to native code, against the same equations as libraries ---

// A cache of this process's own for the compiled objects.
const std::string& BenchCache() { return kinovo::bench::BenchScratchFolder(); }

std::string FixtureFile(const std::string& name) { return std::string(KINOVO_FIXTURES) + "/equations/" + name; }

enum Variant { Library = 0, Compiled = 1, Interpreted = 2 };
const char* const kVariantNames[] = {"library", "equation file, compiled", "equation file, interpreted"};

// The model of a variant: the fixture library, or the equation file loaded with native
// code (the compile happens here, outside the timed runs) or without.
std::shared_ptr<SSimulation> Model(Variant variant, const std::string& library, const std::string& equations)
{
    if (variant == Library)
        return LoadLibrary(library);
    kinovo::NativeCodeSettings& settings = kinovo::NativeCode();
    settings.mode = variant == Compiled ? kinovo::NativeCodeSettings::Mode::Compile
                                        : kinovo::NativeCodeSettings::Mode::Interpret;
    settings.cacheFolder = BenchCache();
    auto model = std::make_shared<SSimulationDyn>();
    const bool loaded = LoadQuietly(*model, FixtureFile(equations));
    settings.mode = kinovo::NativeCodeSettings::Mode::Interpret;
    if (!loaded || (variant == Compiled && !model->RunsCompiled()))
        throw std::runtime_error("the equation file did not load " + std::string(kVariantNames[variant]));
    return model;
}

// Runs of a variant; the run's own time in the "perRun" counter (seconds).
void TimedRuns(benchmark::State& state, RunBench& bench, double tEnd, double dt, const std::vector<double>& x0,
               const std::vector<double>& p)
{
    double seconds = 0.0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        bench.Run(0.0, dt, tEnd, x0, p);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    Report(state, bench);
    state.SetLabel(kVariantNames[state.range(0)]);
    state.counters["perRun"] = seconds / static_cast<double>(state.iterations());
}

// Arenstorf's orbit, five periods at AbsTol = RelTol = 1e-10, ode45.
void BM_ArenstorfFivePeriods(benchmark::State& state)
{
    const auto variant = static_cast<Variant>(state.range(0));
    RunBench bench(Model(variant, "controller_arenstorf", "arenstorf.dyn"), 0, 1e-10);
    TimedRuns(state, bench, 5 * kPeriod, kPeriod / 400.0, kArenstorfStart, {kMu});
    const double* end = bench.LastRow();
    state.counters["endError"] = std::hypot(end[1] - kArenstorfStart[0], end[2] - kArenstorfStart[1]);
}
BENCHMARK(BM_ArenstorfFivePeriods)->Arg(Library)->Arg(Compiled)->Arg(Interpreted)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<double> kChainParams = {9.81, 1.0, 4.0};
std::vector<double> ChainStart()
{
    std::vector<double> x(80, 0.0);
    x[0] = 0.5;
    return x;
}

// The chain of 40 coupled pendulums (80 states), 20 s at AbsTol = RelTol = 1e-8, ode45.
void BM_Chain40(benchmark::State& state)
{
    const auto variant = static_cast<Variant>(state.range(0));
    RunBench bench(Model(variant, "controller_chain40", "chain40.dyn"), 0, 1e-8);
    TimedRuns(state, bench, 20.0, 0.05, ChainStart(), kChainParams);
    state.counters["q40End"] = bench.LastRow()[40];
}
BENCHMARK(BM_Chain40)->Arg(Library)->Arg(Compiled)->Arg(Interpreted)->Unit(benchmark::kMillisecond)->UseRealTime();

// Native code for the chain: with an empty cache (generate, compile, load, check) and
// with the object in the cache (generate, find, load, check).
void BM_Chain40NativeCode(benchmark::State& state)
{
    const bool cold = state.range(0) == 0;
    auto model = std::make_shared<SSimulationDyn>();
    if (!LoadQuietly(*model, FixtureFile("chain40.dyn"))) {
        state.SkipWithError("the chain did not load");
        return;
    }
    kinovo::NativeCodeSettings settings;
    settings.mode = kinovo::NativeCodeSettings::Mode::Compile;
    settings.cacheFolder = BenchCache() + "/chain";
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            std::filesystem::remove_all(settings.cacheFolder);
            state.ResumeTiming();
        }
        if (!kinovo::PrepareNativeEquations(*model->Parser(), settings))
            state.SkipWithError("no native code");
    }
    state.SetLabel(cold ? "compile (empty cache)" : "cache hit");
}
BENCHMARK(BM_Chain40NativeCode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_VanDerPolStiff(benchmark::State& state)
{
    RunBench bench(LoadLibrary("controller_vanderpol"), static_cast<int>(state.range(0)), 0.0);
    for (auto _ : state) {
        bench.Run(0.0, 1.0, 3000.0, {2.0, 0.0}, {1000.0});
    }
    Report(state, bench);
    state.counters["y1End"] = bench.LastRow()[1];
}
BENCHMARK(BM_VanDerPolStiff)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: the solver kind and the tolerance's exponent (AbsTol = RelTol = 10^-e).
void BM_VanDerPolAccuracy(benchmark::State& state)
{
    namespace ref = kinovo::test;
    const double tolerance = std::pow(10.0, -static_cast<double>(state.range(1)));
    RunBench bench(LoadLibrary("controller_vanderpol"), static_cast<int>(state.range(0)), tolerance);
    const double dt = 0.5;
    for (auto _ : state) {
        bench.Run(0.0, dt, ref::kVanDerPolEnd, {ref::kVanDerPolStart[0], ref::kVanDerPolStart[1]},
                  {ref::kVanDerPolMu});
    }
    Report(state, bench);
    const auto& rows = bench.simulation->CurrentDataSet()->rows;
    const auto stride = static_cast<std::size_t>(std::lround(ref::kVanDerPolReferenceStep / dt));
    double worst = 0.0;
    for (std::size_t i = 0; i < std::size(ref::kVanDerPolReferenceY1); ++i) {
        const std::size_t row = (i + 1) * stride;
        if (row >= rows.size() ||
            rows[row][0] != static_cast<double>(i + 1) * ref::kVanDerPolReferenceStep) {
            state.SkipWithError("no row at a reference point");
            return;
        }
        worst = std::max(worst, std::fabs(rows[row][1] - ref::kVanDerPolReferenceY1[i]));
    }
    state.counters["maxError"] = worst;
}
BENCHMARK(BM_VanDerPolAccuracy)->Args({3, 6})->Args({3, 10})->Unit(benchmark::kMillisecond)->UseRealTime();

// A model with the given number of states whose derivatives are all zero.
class ConstantModel : public SSimulation {
public:
    explicit ConstantModel(int states)
    {
        stateNames.push_back("t");
        for (int i = 0; i < states; ++i) {
            stateNames.push_back("x" + std::to_string(i));
        }
        SSimulation::Load("");
    }
    void Ode(double, const double*, const double*, const double*, int, double* dxdt) override
    {
        for (int i = 0; i < StateCount(); ++i) {
            dxdt[i] = 0.0;
        }
    }
};

// 1,000,000 rows; wall time per row in the "perRow" counter.
void BM_MillionRows(benchmark::State& state)
{
    const int states = static_cast<int>(state.range(0));
    RunBench bench(std::make_shared<ConstantModel>(states), 0, 0.0);
    const std::vector<double> x0(static_cast<std::size_t>(states), 1.0);
    for (auto _ : state) {
        bench.Run(0.0, 1e-5, 10.0, x0, {});
    }
    Report(state, bench);
    state.counters["perRow"] =
        benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
