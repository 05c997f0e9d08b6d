// Equations of motion derived from energies, against the same equations written out by
// hand: a chain of N pendulums (point masses m_k on massless rods l_k, angles from the
// vertical), its energies written as a user would write them, from the bobs' velocities.
//
//   Load/Energies/N  parse the file, derive and simplify the Euler-Lagrange equations
//   Load/ByHand/N    parse the same equations written out with their mass matrix
//   Ode/Energies/N   one right-hand side (entries evaluated, mass matrix solved)
//   Ode/ByHand/N
//   Run/Energies/N   a 10 s ode45 run with output every 0.05 s (relative tolerance 1e-6)
//   Run/ByHand/N
//
// "operations" counts the functions and operators of every right-hand side and mass
// entry, which is what one evaluation works through.

#include "equations/SimParser.h"
#include "equations/SimulationDyn.h"
#include "expression/FunctionInterpreter.h"
#include "expression/FunctionParser.h"
#include "expression/OperationParser.h"
#include "simulation/DataSet.h"
#include "simulation/OdeController.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Both forms of the model share this header, so they start from the same numbers: m1 = 1.1, l1 =
// 0.95, q1 = 0.4. All angles are declared before all velocities; OdeBench relies on that order
// when it writes velocities at index n + k. Rod lengths shrink by 0.05 per bob and stay positive
// only for n below 20.
std::string Declarations(int n)
{
    std::ostringstream text;
    text << "time t;\nparameters g = 9.81";
    for (int k = 1; k <= n; ++k)
        text << ", m" << k << " = " << 1.0 + 0.1 * k << ", l" << k << " = " << 1.0 - 0.05 * k;
    text << ";\nstates ";
    for (int k = 1; k <= n; ++k)
        text << "q" << k << " = " << 0.3 + 0.1 * k << ", ";
    for (int k = 1; k <= n; ++k)
        text << "w" << k << " = 0" << (k < n ? ", " : ";\n");
    return text.str();
}

// Bob k hangs at the end of rods 1 to k, so its velocity components are sums over those rods:
// cosine terms horizontally, sine terms vertically. The potential is negative because the bobs
// hang below the pivot, where height is zero. No accelerations or mass matrix are written; the
// parser has to derive them.
std::string ChainFromEnergies(int n)
{
    std::ostringstream text;
    text << Declarations(n) << "lagrangian {\n";
    for (int k = 1; k <= n; ++k)
        text << "  velocity[q" << k << "] = w" << k << ";\n";
    // For k = 2, "cos" and velocities this gives l1*cos(q1)*w1 + l2*cos(q2)*w2; without velocities
    // it is the depth of bob 2 below the pivot.
    auto sum = [](int k, const char* f, bool withVelocity) {
        std::string s;
        for (int j = 1; j <= k; ++j)
            s += (j > 1 ? " + l" : "l") + std::to_string(j) + "*" + f + "(q" + std::to_string(j) + ")" +
                 (withVelocity ? "*w" + std::to_string(j) : "");
        return s;
    };
    text << "  kinetic = ";
    for (int k = 1; k <= n; ++k)
        text << (k > 1 ? "\n          + " : "") << "0.5*m" << k << "*((" << sum(k, "cos", true) << ")^2 + ("
             << sum(k, "sin", true) << ")^2)";
    text << ";\n  potential = ";
    for (int k = 1; k <= n; ++k)
        text << (k > 1 ? " " : "") << "- m" << k << "*g*(" << sum(k, "cos", false) << ")";
    text << ";\n}\n";
    return text.str();
}

// Writes the system as mass matrix times derivatives = right-hand side. Each angle gets a unit
// mass row, so its derivative is simply its velocity; the velocity rows carry the coupling between
// the rods.
std::string ChainByHand(int n)
{
    // The masses below bob max(i, j), which link the i-th and j-th rod.
    auto below = [n](int i) {
        // With n = 3, below(2) gives "(m2 + m3)": a rod carries its own bob and those further
        // down.
        std::string s = "(";
        for (int k = i; k <= n; ++k)
            s += (k > i ? " + m" : "m") + std::to_string(k);
        return s + ")";
    };
    std::ostringstream text;
    text << Declarations(n) << "ode {\n";
    for (int i = 1; i <= n; ++i)
        text << "  rhs[q" << i << "] = w" << i << ";\n  mass[q" << i << "][q" << i << "] = 1;\n";
    for (int i = 1; i <= n; ++i) {
        text << "  rhs[w" << i << "] = -" << below(i) << "*g*l" << i << "*sin(q" << i << ")";
        // The j = i term is left out because sin(qi - qi) is zero; below, the diagonal mass entry
        // likewise drops its cosine, which is 1. This keeps needless operations out of the
        // hand-written form.
        for (int j = 1; j <= n; ++j)
            if (j != i)
                text << " - " << below(std::max(i, j)) << "*l" << i << "*l" << j << "*sin(q" << i << " - q" << j
                     << ")*w" << j << "^2";
        text << ";\n";
        for (int j = 1; j <= n; ++j) {
            text << "  mass[w" << i << "][w" << j << "] = " << below(std::max(i, j)) << "*l" << i << "*l" << j;
            if (j != i)
                text << "*cos(q" << i << " - q" << j << ")";
            text << ";\n";
        }
    }
    text << "}\n";
    return text.str();
}

// Walks the expression tree with an explicit stack instead of recursion. Nodes that are neither a
// function nor an operator count nothing and end their branch, so a + b*sin(c) counts 3.
long Operations(const Parser& tree)
{
    long count = 0;
    std::vector<const Parser*> pending{&tree};
    while (!pending.empty()) {
        const Parser* node = pending.back();
        pending.pop_back();
        if (const auto* function = dynamic_cast<const FunctionParser*>(node)) {
            ++count;
            pending.push_back(function->child.get());
        } else if (const auto* operation = dynamic_cast<const OperationParser*>(node)) {
            ++count;
            pending.push_back(operation->left.get());
            pending.push_back(operation->right.get());
        }
    }
    return count;
}

long Operations(const SSimParser& parser)
{
    long count = 0;
    for (const auto& entry : parser.RightHandSides())
        count += Operations(*entry.second->interpreter->Root());
    for (const auto& entry : parser.MassEntries())
        count += Operations(*entry.second->interpreter->Root());
    return count;
}

std::string Chain(bool fromEnergies, int n) { return fromEnergies ? ChainFromEnergies(n) : ChainByHand(n); }

// The text is built once, outside the timing. Each pass needs a fresh stream and parser, since
// parsing consumes the stream; the count is taken inside the loop while that pass's parser still
// exists.
void LoadBench(benchmark::State& state, bool fromEnergies)
{
    const std::string text = Chain(fromEnergies, static_cast<int>(state.range(0)));
    long operations = 0;
    for (auto _ : state) {
        std::istringstream stream(text);
        SSimParser parser(stream, "chain.dyn");
        if (!parser.Parse())
            std::abort();
        operations = Operations(parser);
    }
    state.counters["operations"] = static_cast<double>(operations);
}

// Parsing happens once before the timing; the loop then evaluates the same state over and over, so
// every pass does the same work.
void OdeBench(benchmark::State& state, bool fromEnergies)
{
    const int n = static_cast<int>(state.range(0));
    std::istringstream stream(Chain(fromEnergies, n));
    SSimParser parser(stream, "chain.dyn");
    if (!parser.Parse())
        std::abort();
    std::vector<double> x(static_cast<std::size_t>(2 * n)), p(parser.DeclaredParams().size()), dx(x.size());
    parser.InitialStates(x.data());
    parser.InitialParams(p.data());
    // The declared velocities are all zero, which would make every w^2 term vanish. This sets w1,
    // w2, w3 to -0.2, 0, 0.2 and repeats the pattern down the chain.
    for (int k = 0; k < n; ++k)
        x[static_cast<std::size_t>(n + k)] = 0.2 * (k % 3) - 0.2; // some motion for the Coriolis terms
    for (auto _ : state) {
        benchmark::DoNotOptimize(x.data());
        parser.Ode(0, x.data(), p.data(), nullptr, dx.data());
        benchmark::DoNotOptimize(dx.data());
    }
    state.counters["operations"] = static_cast<double>(Operations(parser));
}

// Unlike the other two, this goes through a real file, named by process id so that benchmarks
// running side by side don't overwrite each other's model. The file is removed as soon as it has
// been loaded.
void RunBench(benchmark::State& state, bool fromEnergies)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("kinovo_bench_chain_" + std::to_string(::getpid()) + ".dyn");
    std::ofstream(path) << Chain(fromEnergies, static_cast<int>(state.range(0)));
    SSimulationDyn simulation;
    if (!simulation.Load(path.string()))
        std::abort();
    std::filesystem::remove(path);
    SOdeController controller(&simulation);
    // One untimed run comes first, and the data set that the timed runs fill is fetched after it.
    if (!controller.RunOnCallingThread())
        std::abort();
    SDataSet* target = simulation.CurrentDataSet();
    // The controller's initial state leaves out the first entry of simulation.state, whereas Reset
    // below is given the whole vector.
    const std::vector<double> x0(simulation.state.begin() + 1, simulation.state.end());
    long rows = 0;
    for (auto _ : state) {
        // The data set is emptied and the controller set up again before each Run, so that every
        // pass integrates the same 10 s from the same start and rows holds one run's output, not a
        // running total.
        target->Reset(0.05, simulation.params, simulation.state, 0);
        controller.SetTimes(0.0, 0.05, 10.0);
        controller.SetTolerances(1e-8, 1e-6);
        controller.SetParams(simulation.params);
        controller.SetInitialState(x0);
        controller.SetTarget(target);
        if (!controller.Run())
            std::abort();
        rows = static_cast<long>(target->rows.size());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rhs calls"] = static_cast<double>(controller.Statistics().rhsEvaluations);
}

} // namespace

// Only the chain of 10 has a hand-written counterpart, so that is the size to compare; 2 and 5
// show how the cost of deriving the equations grows with the chain.
BENCHMARK_CAPTURE(LoadBench, Energies, true)->Name("Load/Energies")->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadBench, ByHand, false)->Name("Load/ByHand")->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OdeBench, Energies, true)->Name("Ode/Energies")->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OdeBench, ByHand, false)->Name("Ode/ByHand")->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunBench, Energies, true)->Name("Run/Energies")->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunBench, ByHand, false)->Name("Run/ByHand")->Arg(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
