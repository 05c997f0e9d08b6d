// Evaluation speed of interpreted expressions beside the same formulas in C++, and the
// number of heap allocations made while evaluating (which must be none).
//
//   <Name>Interpreted  FunctionInterpreter::Evaluate (the compiled program)
//   <Name>TreeWalk     the same tree walked node by node (Root()->Evaluate())
//   <Name>Native       the formula written in C++
//   Chain<Step>/N      a flat sum of N products (x*k - y*k + x*k ...), as symbolic tools
//                      write equations of motion: reading, evaluating both ways,
//                      printing, copying, comparing, differentiating; the time per term
//                      (the "per term" counter) stays flat as N grows

#include "expression/FunctionInterpreter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Times expressions read from text against the same formulas in C++, and long sums for how their
// cost grows with length. Interpreted() is the common body of the formula benchmarks: it builds
// the expression, looks up the variables, reads this counter, and only then enters the timed loop
// on one of two evaluation paths. The native versions repeat the same input values by hand, so a
// change to one has to be made in the other. Chain() does the same job for the sums, with one
// operation chosen per benchmark.
std::atomic<long long> allocationCount{0};

} // namespace

// Every allocation of the program passes here, so the benchmark can count them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    // A plain count with no other data depending on it, so no ordering is needed.
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    // A request for zero bytes must still give a non-null pointer, which malloc(0) does not
    // promise.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// Goes through the function above, so an array is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const char* const kPendulum = "-g*sin(phi)+torque";
const char* const kThreeBody =
    "y1+2*v2-(1-mu)*(y1+mu)/((y1+mu)^2+y2^2)^1.5-mu*(y1-(1-mu))/((y1-(1-mu))^2+y2^2)^1.5";
// The same polynomial as kPowers, about 10.17 at x = 0.7, but with ten multiplications by x in
// place of powers; the gap between the two is the price of the powers.
const char* const kHorner =
    "(((((((((11*x+10)*x+9)*x+8)*x+7)*x+6)*x+5)*x+4)*x+3)*x+2)*x+1";
const char* const kPowers =
    "11*x^10+10*x^9+9*x^8+8*x^7+7*x^6+6*x^5+5*x^4+4*x^3+3*x^2+2*x+1";

struct Inputs {
    const char* name;
    double value;
};

enum class Path { Interpreter, TreeWalk };

// Sets the values by index, as the integrator's right-hand side does, then evaluates:
// through the interpreter, or (for comparison) by walking its tree.
void Interpreted(benchmark::State& state, const char* text, std::vector<Inputs> inputs,
                 Path path = Path::Interpreter)
{
    // Built once outside the loop, so reading the text is not part of the time; Construction
    // measures that.
    FunctionInterpreter f(text);
    std::vector<int> index;
    std::vector<double> value;
    for (const Inputs& input : inputs) {
        // Looked up by name once, so the loop works with indices alone and the order of the inputs
        // does not matter.
        index.push_back(f.FindVariable(input.name));
        value.push_back(input.value);
    }
    // A negative index means the text has no such variable. After SkipWithError the timed loop
    // does not run at all, so SetValueAt is never given that index.
    for (int i : index) {
        if (i < 0)
            state.SkipWithError("variable missing from the table");
    }
    const long long before = allocationCount.load();
    for (auto _ : state) {
        // The compiler must assume the values changed, so it cannot reuse the result of an earlier
        // pass.
        benchmark::DoNotOptimize(value.data());
        for (std::size_t k = 0; k < index.size(); ++k)
            f.SetValueAt(index[k], value[k]);
        // The choice is made inside the loop for both paths, so its small cost is the same in
        // each.
        double result = path == Path::Interpreter ? f.Evaluate() : f.Root()->Evaluate();
        benchmark::DoNotOptimize(result);
    }
    // The total for the whole loop, not a figure per call, so even a single allocation shows. It
    // is taken before the counters are touched, as those may allocate.
    const long long allocations = allocationCount.load() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
}

void PendulumInterpreted(benchmark::State& state)
{
    // Gives -9.81 * sin(0.3) + 0.1, about -2.80.
    Interpreted(state, kPendulum, {{"g", 9.81}, {"phi", 0.3}, {"torque", 0.1}});
}
void ThreeBodyInterpreted(benchmark::State& state)
{
    Interpreted(state, kThreeBody, {{"y1", 0.5}, {"v2", -0.2}, {"mu", 0.012277471}, {"y2", 0.3}});
}
void HornerInterpreted(benchmark::State& state) { Interpreted(state, kHorner, {{"x", 0.7}}); }
void PowersInterpreted(benchmark::State& state) { Interpreted(state, kPowers, {{"x", 0.7}}); }

void PendulumTreeWalk(benchmark::State& state)
{
    Interpreted(state, kPendulum, {{"g", 9.81}, {"phi", 0.3}, {"torque", 0.1}}, Path::TreeWalk);
}
void ThreeBodyTreeWalk(benchmark::State& state)
{
    Interpreted(state, kThreeBody, {{"y1", 0.5}, {"v2", -0.2}, {"mu", 0.012277471}, {"y2", 0.3}}, Path::TreeWalk);
}
void HornerTreeWalk(benchmark::State& state) { Interpreted(state, kHorner, {{"x", 0.7}}, Path::TreeWalk); }
void PowersTreeWalk(benchmark::State& state) { Interpreted(state, kPowers, {{"x", 0.7}}, Path::TreeWalk); }

void PendulumNative(benchmark::State& state)
{
    double g = 9.81, phi = 0.3, torque = 0.1;
    for (auto _ : state) {
        // Without these the compiler could see three constants and work out the result once, at
        // compile time.
        benchmark::DoNotOptimize(g);
        benchmark::DoNotOptimize(phi);
        benchmark::DoNotOptimize(torque);
        double result = -g * std::sin(phi) + torque;
        benchmark::DoNotOptimize(result);
    }
}

void ThreeBodyNative(benchmark::State& state)
{
    double y1 = 0.5, v2 = -0.2, mu = 0.012277471, y2 = 0.3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(y1);
        benchmark::DoNotOptimize(v2);
        benchmark::DoNotOptimize(mu);
        benchmark::DoNotOptimize(y2);
        // The squares are written as std::pow to follow the ^2 of the text, not as products.
        double result = y1 + 2 * v2 - (1 - mu) * (y1 + mu) / std::pow(std::pow(y1 + mu, 2) + std::pow(y2, 2), 1.5) -
                        mu * (y1 - (1 - mu)) / std::pow(std::pow(y1 - (1 - mu), 2) + std::pow(y2, 2), 1.5);
        benchmark::DoNotOptimize(result);
    }
}

void HornerNative(benchmark::State& state)
{
    double x = 0.7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        double result = (((((((((11 * x + 10) * x + 9) * x + 8) * x + 7) * x + 6) * x + 5) * x + 4) * x + 3) * x + 2) * x + 1;
        benchmark::DoNotOptimize(result);
    }
}

void PowersNative(benchmark::State& state)
{
    double x = 0.7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        double result = 11 * std::pow(x, 10) + 10 * std::pow(x, 9) + 9 * std::pow(x, 8) + 8 * std::pow(x, 7) +
                        7 * std::pow(x, 6) + 6 * std::pow(x, 5) + 5 * std::pow(x, 4) + 4 * std::pow(x, 3) +
                        3 * std::pow(x, 2) + 2 * x + 1;
        benchmark::DoNotOptimize(result);
    }
}

void Construction(benchmark::State& state)
{
    for (auto _ : state) {
        // The object dies at the end of each pass, so its destruction is timed along with the
        // reading.
        FunctionInterpreter f(kThreeBody);
        benchmark::DoNotOptimize(f.Root());
    }
}

// LongSum(4) is x*k-y*k+x*k-y*k. The first product is always written, so a count below 1 still
// gives one term.
std::string LongSum(int terms)
{
    std::string text = "x*k";
    for (int i = 1; i < terms; ++i)
        text += i % 2 ? "-y*k" : "+x*k";
    return text;
}

enum class ChainStep { Read, Evaluate, TreeWalk, Print, Copy, Compare, Derivative };

void Chain(benchmark::State& state, ChainStep step)
{
    const int terms = static_cast<int>(state.range(0));
    const std::string text = LongSum(terms);
    FunctionInterpreter f(text);
    // Each pair of terms adds 1.5 - 0.75 = 0.75, so 1,000 terms come to 375.
    f.SetValueOf("x", 0.5);
    f.SetValueOf("y", 0.25);
    f.SetValueOf("k", 3);
    // A separate tree equal to the original: comparing them finds no early difference and has to
    // go through to the end. It is made for every step, outside the timed loop.
    const std::unique_ptr<Parser> copy = f.CopyRoot();
    for (auto _ : state) {
        switch (step) {
        case ChainStep::Read: {
            // Includes taking the new tree down again, as it goes out of scope in the same pass.
            FunctionInterpreter read(text);
            benchmark::DoNotOptimize(read.Root());
            break;
        }
        case ChainStep::Evaluate: benchmark::DoNotOptimize(f.Evaluate()); break;
        case ChainStep::TreeWalk: benchmark::DoNotOptimize(f.Root()->Evaluate()); break;
        case ChainStep::Print: benchmark::DoNotOptimize(f.ToString()); break;
        // The copy is a temporary, so its release is timed too.
        case ChainStep::Copy: benchmark::DoNotOptimize(f.CopyRoot()); break;
        case ChainStep::Compare: benchmark::DoNotOptimize(copy->Equals(*f.Root())); break;
        case ChainStep::Derivative: benchmark::DoNotOptimize(f.Derivative("x")); break;
        }
    }
    // The rate would be terms per second; kInvert turns it into seconds per term. A pass of 2 ms
    // over 1,000 terms shows as 2 microseconds.
    state.counters["per term"] = benchmark::Counter(static_cast<double>(terms) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ChainRead(benchmark::State& state) { Chain(state, ChainStep::Read); }
void ChainEvaluate(benchmark::State& state) { Chain(state, ChainStep::Evaluate); }
void ChainTreeWalk(benchmark::State& state) { Chain(state, ChainStep::TreeWalk); }
void ChainPrint(benchmark::State& state) { Chain(state, ChainStep::Print); }
void ChainCopy(benchmark::State& state) { Chain(state, ChainStep::Copy); }
void ChainCompare(benchmark::State& state) { Chain(state, ChainStep::Compare); }
void ChainDerivative(benchmark::State& state) { Chain(state, ChainStep::Derivative); }

} // namespace

// Benchmarks run in the order they are registered, which puts the three ways of evaluating a
// formula side by side in the report.
BENCHMARK(PendulumInterpreted);
BENCHMARK(PendulumNative);
BENCHMARK(PendulumTreeWalk);
BENCHMARK(ThreeBodyInterpreted);
BENCHMARK(ThreeBodyNative);
BENCHMARK(ThreeBodyTreeWalk);
BENCHMARK(HornerInterpreted);
BENCHMARK(HornerNative);
BENCHMARK(HornerTreeWalk);
BENCHMARK(PowersInterpreted);
BENCHMARK(PowersNative);
BENCHMARK(PowersTreeWalk);
BENCHMARK(Construction);
// Each size is ten times the one before, so a cost that grows faster than the length stands out in
// the per-term counter. The unit only changes how the time is shown.
BENCHMARK(ChainRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ChainEvaluate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChainTreeWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChainPrint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ChainCopy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ChainCompare)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ChainDerivative)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
