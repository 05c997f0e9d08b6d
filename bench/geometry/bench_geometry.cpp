// Geometry file reading and posing one frame.
//
//   ParseGeometry:  a generated file of 10,000 bodies with three shapes each, most
//                   numbers constants, every tenth body turned by expressions over
//                   simulation variables and some sizes read from variables (MB/s).
//   PoseFrame/<kind>: reading every number of that model once through Value, split by
//                   the kind of number (time per number).

#include "geometry/ModelNumbers.h"
#include "geometry/SExpression.h"
#include "geometry/SModule.h"
#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"
#include "geometry/SParser.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Large enough for a measurable parse; body i derives its coordinates and its special cases from i
// alone, so the text is the same on each run.
constexpr int kBodies = 10000;
// This equals the 10 in the modulus tests of GeneratedGeometry, so each special case meets one
// variable: turned bodies name q0, cylinder lengths q5 and block sizes q7. Another count would
// spread them over more names.
constexpr int kVariables = 10;

std::string GeneratedGeometry()
{
    std::string text = "module robot {\n";
    for (int i = 0; i < kBodies; ++i) {
        const std::string q = "q" + std::to_string(i % kVariables);
        text += " body b" + std::to_string(i) + " {\n";
        text += "  point { " + std::to_string(i % 100) + ".5, 0.25, -1 }\n";
        // The nine numbers form a rotation by q about the third axis; four of them are function
        // calls for the parser to turn into expressions.
        if (i % 10 == 0) {
            text += "  orient { cos(" + q + "), -sin(" + q + "), 0, sin(" + q + "), cos(" + q +
                    "), 0, 0, 0, 1 }\n";
            text += "  showAxis 0.2\n";
        }
        text += "  sphere bob { radius 0.1 point { 0, -1.5, 0 } color { 1, 0.5, 0 } }\n";
        // Body 5 gets the length 2*q5+1, which is 2 once RegisterVariables has set q5 to 0.5; the
        // other lengths are the constant 1.5.
        text += "  cylinder rod { radius 0.02 length " + (i % 10 == 5 ? "2*" + q + "+1" : std::string("1.5")) +
                " point { 0, -0.75, 0 } orient { 1, 0, 0, 0, 0, -1, 0, 1, 0 } }\n";
        // Here the variable stands alone, without arithmetic, so body 7 has ylength q7 rather than
        // an expression over it.
        text += "  block base { xlength 1 ylength " + (i % 10 == 7 ? q : std::string("2")) + " zlength 3 }\n";
        text += " }\n";
    }
    return text + "}\n";
}

const std::string& Geometry()
{
    // Built on the first call and kept until the program ends, so both benchmarks share one text
    // and may hold references to it.
    static const std::string text = GeneratedGeometry();
    return text;
}

// Defines q0 to q9, the names the generated text uses, and therefore runs before each parse. The
// values are 0.1 * k, so q3 is 0.3.
void RegisterVariables(SNumberHandler& handler)
{
    for (int k = 0; k < kVariables; ++k) {
        auto* number = new SAnimatedNumber("q" + std::to_string(k));
        handler.Adopt(number);
        handler.Register(number);
        number->SetValue(0.1 * k);
    }
}

void ParseGeometry(benchmark::State& state)
{
    // Fetched ahead of the loop to keep generating the text out of the timing.
    const std::string& text = Geometry();
    for (auto _ : state) {
        // A fresh handler per iteration keeps numbers from earlier parses from piling up;
        // registering the ten variables and copying the text into the stream are part of the
        // measured time.
        auto handler = std::make_unique<SNumberHandler>();
        RegisterVariables(*handler);
        std::istringstream stream(text);
        SParser parser(stream, "robot.geo");
        std::unique_ptr<SModule> module;
        if (parser.Parse(module, *handler) != 0)
            state.SkipWithError("the generated geometry did not parse");
        benchmark::DoNotOptimize(module.get());
        // freeing the model is not part of reading it
        state.PauseTiming();
        // The module goes before the handler it was parsed with, the same order in which
        // PosedModel's members are destroyed.
        module.reset();
        handler.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(ParseGeometry)->Unit(benchmark::kMillisecond);

enum class Kind { All, Constant, Variable, Expression };

// Holds one parsed model for all PoseFrame variants. If parsing yields no module, the list stays
// empty and PoseFrame reports an error instead of timing nothing.
class PosedModel {
public:
    PosedModel()
    {
        RegisterVariables(handler);
        std::istringstream stream(Geometry());
        SParser parser(stream, "robot.geo");
        parser.Parse(module, handler);
        if (module)
            numbers = kinovo::CollectNumbers(*module);
    }

    std::vector<SNumber*> Of(Kind kind) const
    {
        std::vector<SNumber*> selected;
        for (SNumber* number : numbers) {
            // All takes numbers of whatever type, including one that none of the three casts
            // matches, so its count need not be the sum of the other kinds.
            const bool wanted = kind == Kind::All ||
                                (kind == Kind::Constant && dynamic_cast<SConstantNumber*>(number)) ||
                                (kind == Kind::Variable && dynamic_cast<SAnimatedNumber*>(number)) ||
                                (kind == Kind::Expression && dynamic_cast<SExpression*>(number));
            if (wanted)
                selected.push_back(number);
        }
        return selected;
    }

private:
    // Declared first and so destroyed last: the module and the pointers in numbers never outlive
    // it.
    SNumberHandler handler;
    std::unique_ptr<SModule> module;
    std::vector<SNumber*> numbers;
};

const PosedModel& Model()
{
    static const PosedModel model;
    return model;
}

void PoseFrame(benchmark::State& state, Kind kind)
{
    // Selecting by dynamic_cast happens once here, which leaves only the Value calls and the
    // addition in the timed loop.
    const std::vector<SNumber*> numbers = Model().Of(kind);
    if (numbers.empty()) {
        state.SkipWithError("no numbers of this kind");
        return;
    }
    for (auto _ : state) {
        // Summing the values and handing the sum to DoNotOptimize keeps the reads from being
        // discarded as unused.
        double sum = 0;
        for (const SNumber* number : numbers)
            sum += number->Value();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(numbers.size()));
    state.counters["numbers"] = static_cast<double>(numbers.size());
    // seconds per number, printed with its SI prefix (n for nanoseconds)
    state.counters["time_per_number"] = benchmark::Counter(
        static_cast<double>(numbers.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(PoseFrame, all, Kind::All)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PoseFrame, constant, Kind::Constant)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PoseFrame, variable, Kind::Variable)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PoseFrame, expression, Kind::Expression)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
