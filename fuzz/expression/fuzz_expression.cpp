// Reads arbitrary bytes as an expression; what is accepted is evaluated, printed,
// copied, compared and differentiated by each of its variables. The interpreter's
// compiled evaluation must agree with the tree walk, value and error alike.

#include "common/EvaluationOutcome.h"
#include "expression/FunctionInterpreter.h"

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckPositions(const ParseErrorMsg& error, std::size_t length)
{
    const auto size = static_cast<std::int32_t>(length);
    Check(error.type >= 0 && error.type <= 25);
    // Reading a text never differentiates and never looks a variable up by name.
    Check(error.type != 10 && error.type != 19);
    Check(error.start >= -1 && error.start <= size);
    Check(error.end >= -1 && error.end <= size);
}

using kinovo::test::Observe;
using kinovo::test::Outcome;

// The interpreter (its compiled program) against a walk of its tree, for several sets
// of values. RAND draws a new number at each evaluation, so trees with it are skipped.
void CheckCompiledEvaluation(FunctionInterpreter& f)
{
    if (f.ToString().find("RAND(") != std::string::npos)
        return;
    const double values[] = {0.0, -1.5, 2.0, 1e308, 0.5, -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), 1.0, -1.0};
    constexpr int count = static_cast<int>(sizeof values / sizeof values[0]);
    for (int k = 0; k < count; ++k) {
        for (int i = 0; i < f.VariableCount(); ++i)
            f.SetValueAt(i, values[(k + 4 * i) % count]);
        const Outcome walked = Observe([&] { return f.Root()->Evaluate(); });
        Check(kinovo::test::SameOutcome(walked, Observe([&] { return f.Evaluate(); })));
    }
}

void Exercise(FunctionInterpreter& f)
{
    // Whatever does not depend on a variable has been folded into one Constant.
    Check(!f.IsConstant() || f.Root()->IsConstantNode());
    const double values[] = {0.0, -1.5, 2.0, 1e308};
    for (double value : values) {
        for (int i = 0; i < f.VariableCount(); ++i)
            f.SetValueAt(i, value);
        try {
            f.Evaluate();
        } catch (const ParseErrorMsg& error) {
            Check(error.start == -1 && error.end == -1);
        }
    }
    CheckCompiledEvaluation(f);
    const std::string printed = f.ToString();
    const std::unique_ptr<Parser> copy = f.CopyRoot();
    Check(printed == "= " + copy->ToString());
    try {
        f.Equals(*copy);
    } catch (const ParseErrorMsg&) {
        // a constant part of an unbound copy may need a variable's value
    }
    for (int i = 0; i < f.VariableCount(); ++i) {
        try {
            std::unique_ptr<Parser> derivative = f.DerivativeAt(i);
            FunctionInterpreter holder("0");
            holder.ReplaceChild(holder.Root(), std::move(derivative));
            // Unsimplified, so of other shapes than the trees read from text.
            CheckCompiledEvaluation(holder);
            holder.Evaluate();
        } catch (const ParseErrorMsg&) {
            // no derivative rule, or a domain error of the derivative's value
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        FunctionInterpreter f(text);
        Exercise(f);
    } catch (const ParseErrorMsg& error) {
        CheckPositions(error, size);
    }
    return 0;
}
