// Speed of the equation-file right-hand side.
//
//   ThreeBody/Cpp         the restricted three-body right-hand side in plain C++
//   ThreeBody/Parser      the same as an equation file, evaluated by the parser alone
//   ThreeBody/Simulation  the same through SSimulationDyn, which takes its lock per call
//   Mass20/Simulation     a 20-state file with a full 20 x 20 mass matrix (400 entries
//                         evaluated and an LU solve per call)
//
// "allocs/call" counts heap allocations inside the timed loop; the right-hand side should
// make none.

#include "equations/SimParser.h"
#include "equations/SimulationDyn.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Times one right-hand side at three levels, as plain C++, through the parser and through the
// simulation object, and a mass-matrix model through the last of these. The three-body cases use
// the same state and mu, so their times differ by the way of evaluation alone. The replaced
// operator new below counts allocations of the whole process in this counter. Each benchmark
// therefore reads it after its set-up, and ReportAllocations() takes the difference after the
// loop.
std::atomic<long> allocations{0};

} // namespace

// The replacement pair below is matched (malloc/free); g++ cannot see that through
// the inlined calls and warns.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    // Only the total matters and nothing is ordered by it, so relaxed is enough. The library's
    // default operator new[] calls this function, so array allocations are counted as well.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here; asking for one byte avoids
    // that.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Has to equal the mu in the text below, or the C++ and parser cases would compute different
// things.
constexpr double kMu = 0.012277471;

// The order on the states line fixes the layout of the state vector: y1, y2, v1, v2 are y[0] to
// y[3] in ThreeBodyCpp.
const char* const kThreeBody =
    "time t;\n"
    "parameters mu = 0.012277471;\n"
    "states y1 = 0.994, y2 = 0, v1 = 0, v2 = -2.00158510637908252240537862224;\n"
    "ode {\n"
    "  rhs[y1] = v1;\n"
    "  rhs[y2] = v2;\n"
    "  rhs[v1] = y1+2*v2-(1-mu)*(y1+mu)/((y1+mu)^2+y2^2)^1.5-mu*(y1-(1-mu))/((y1-(1-mu))^2+y2^2)^1.5;\n"
    "  rhs[v2] = y2-2*v1-(1-mu)*y2/((y1+mu)^2+y2^2)^1.5-mu*y2/((y1-(1-mu))^2+y2^2)^1.5;\n"
    "}\n";

void ThreeBodyCpp(const double* y, double mu, double* dy)
{
    dy[0] = y[2];
    dy[1] = y[3];
    dy[2] = y[0] + 2 * y[3] - (1 - mu) * (y[0] + mu) / std::pow((y[0] + mu) * (y[0] + mu) + y[1] * y[1], 1.5) -
            mu * (y[0] - (1 - mu)) / std::pow((y[0] - (1 - mu)) * (y[0] - (1 - mu)) + y[1] * y[1], 1.5);
    dy[3] = y[1] - 2 * y[2] - (1 - mu) * y[1] / std::pow((y[0] + mu) * (y[0] + mu) + y[1] * y[1], 1.5) -
            mu * y[1] / std::pow((y[0] - (1 - mu)) * (y[0] - (1 - mu)) + y[1] * y[1], 1.5);
}

std::string Mass20Model()
{
    constexpr int n = 20;
    std::ostringstream text;
    text << "parameters c = 0.5;\nstates ";
    for (int i = 0; i < n; ++i)
        text << (i ? ", " : "") << "x" << i << " = " << 0.1 * i;
    text << ";\node {\n";
    // The remainder closes the chain: the last state, x19, is coupled to x0.
    for (int i = 0; i < n; ++i)
        text << "  rhs[x" << i << "] = -c*x" << i << " + sin(x" << (i + 1) % n << ");\n";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // At the starting states 0, 0.1 ... 1.9 the matrix is strictly diagonally dominant, so
            // the solve has a unique answer: the diagonal is above 19, while the 19 other entries
            // of a row are each below 1. For x3 and x5 the entry is 1/(1 + 0.04), about 0.96.
            text << "  mass[x" << i << "][x" << j << "] = ";
            if (i == j)
                text << n << " + cos(x" << i << ")";
            else
                text << "1/(1 + (x" << i << " - x" << j << ")^2)";
            text << ";\n";
        }
    text << "}\n";
    return text.str();
}

// Loads a model from text through a file, as the document does.
class LoadedModel {
public:
    explicit LoadedModel(const std::string& text)
    {
        // The process id separates programs running at the same time, the counter separates models
        // within one.
        path = std::filesystem::temp_directory_path() /
               ("kinovo_bench_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".dyn");
        std::ofstream(path) << text;
        // A model that fails to load ends the program, so no benchmark can time an empty one.
        if (!sim.Load(path.string()))
            std::abort();
    }
    ~LoadedModel() { std::filesystem::remove(path); }
    SSimulationDyn sim;

private:
    static inline int counter = 0;
    std::filesystem::path path;
};

// The result is an average over the loop: 3 allocations in 1,000 iterations show as 0.003. The
// caller must take before after its set-up.
void ReportAllocations(benchmark::State& state, long before)
{
    state.counters["allocs/call"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void ThreeBodyCppBench(benchmark::State& state)
{
    // Unlike the model's initial values, y2 and v1 are not zero here, so no term of the formula
    // drops out.
    double y[] = {0.994, 0.01, 0.02, -2.00158510637908252240537862224};
    double dy[4];
    const long before = allocations.load();
    for (auto _ : state) {
        // Makes the compiler assume y may have changed, so the call cannot be moved out of the
        // loop; the same on dy keeps the result needed.
        benchmark::DoNotOptimize(y);
        ThreeBodyCpp(y, kMu, dy);
        benchmark::DoNotOptimize(dy);
    }
    ReportAllocations(state, before);
}

void ThreeBodyParserBench(benchmark::State& state)
{
    std::istringstream stream(kThreeBody);
    SSimParser parser(stream, "threebody.dyn");
    if (!parser.Parse())
        std::abort();
    const double p[] = {kMu};
    double y[] = {0.994, 0.01, 0.02, -2.00158510637908252240537862224};
    double dy[4];
    const long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(y);
        parser.Ode(0, y, p, nullptr, dy);
        benchmark::DoNotOptimize(dy);
    }
    ReportAllocations(state, before);
}

void ThreeBodySimulationBench(benchmark::State& state)
{
    LoadedModel model(kThreeBody);
    double y[] = {0.994, 0.01, 0.02, -2.00158510637908252240537862224};
    double dy[4];
    const long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(y);
        model.sim.Ode(0, y, model.sim.params.data(), nullptr, 0, dy);
        benchmark::DoNotOptimize(dy);
    }
    ReportAllocations(state, before);
}

void Mass20SimulationBench(benchmark::State& state)
{
    LoadedModel model(Mass20Model());
    // The first entry of the state is skipped, which leaves the 20 values that Ode takes.
    std::vector<double> x(model.sim.state.begin() + 1, model.sim.state.end());
    std::vector<double> dx(x.size());
    model.sim.Ode(0, x.data(), model.sim.params.data(), nullptr, 0, dx.data()); // sizes the work space
    // Read after the first call, so what that call allocates is not charged to the loop.
    const long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(x.data());
        model.sim.Ode(0, x.data(), model.sim.params.data(), nullptr, 0, dx.data());
        benchmark::DoNotOptimize(dx.data());
    }
    ReportAllocations(state, before);
}

} // namespace

// The shared prefix lets one filter, ThreeBody/, select all three cases.
BENCHMARK(ThreeBodyCppBench)->Name("ThreeBody/Cpp");
BENCHMARK(ThreeBodyParserBench)->Name("ThreeBody/Parser");
BENCHMARK(ThreeBodySimulationBench)->Name("ThreeBody/Simulation");
BENCHMARK(Mass20SimulationBench)->Name("Mass20/Simulation");

BENCHMARK_MAIN();
