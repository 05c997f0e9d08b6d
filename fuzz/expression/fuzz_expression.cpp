// Reads arbitrary bytes as an expression; what is accepted is evaluated, printed,
// copied, compared and differentiated by each of its variables. The interpreter's
// compiled evaluation must agree with the tree walk, value and error alike.
//
// The bytes are also made into long flat chains of themselves, "T op T op T ..." and
// "(T) op (T) op ...", with operators of one precedence, long enough that every walk
// over the tree crosses them in its loop rather than by recursion. The chain of
// bracketed terms must give the same tree as the same chain with every left side
// bracketed, which the parser reads the old way, by nesting.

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

// Derivatives of long product chains grow with the square of their length, so chains
// of long terms are not differentiated.
void Exercise(FunctionInterpreter& f, bool differentiate)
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
    for (int i = 0; differentiate && i < f.VariableCount(); ++i) {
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

void Read(std::string_view text, bool differentiate = true)
{
    try {
        FunctionInterpreter f(text);
        Exercise(f, differentiate);
    } catch (const ParseErrorMsg& error) {
        CheckPositions(error, text.size());
    }
}

// Operators that share a precedence, so that together they make one chain.
const char* const kChainOperators[][4] = {
    {"+", "-", "+", "-"}, {"*", "/", "%", "*"}, {"^", "^", "^", "^"},   {"<", ">=", ">", "<="},
    {"==", "!=", "==", "!="}, {"&&", "&&", "&&", "&&"}, {"||", "||", "||", "||"}, {"&", "&", "&", "&"},
    {"|", "|", "|", "|"}, {"!&", "!&", "!&", "!&"},
};

struct ChainShape {
    const char* const* ops;
    int terms;
};

ChainShape ShapeOf(std::string_view text)
{
    std::uint32_t hash = 2166136261u;
    for (char c : text)
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    constexpr std::uint32_t groups = sizeof kChainOperators / sizeof kChainOperators[0];
    // Beyond 64 links the tree walk leaves its recursion for its loop; the bracketed
    // form nests once per term and has to stay within the nesting bound.
    return ChainShape{kChainOperators[hash % groups], 66 + static_cast<int>((hash >> 8) % 140)};
}

std::string FlatChain(std::string_view term, const ChainShape& shape, bool bracketTerms)
{
    const std::string operand = bracketTerms ? "(" + std::string(term) + ")" : std::string(term);
    std::string chain = operand;
    for (int i = 1; i < shape.terms; ++i)
        chain += shape.ops[i % 4] + operand;
    return chain;
}

std::string NestedChain(std::string_view term, const ChainShape& shape)
{
    const std::string operand = "(" + std::string(term) + ")";
    std::string chain = operand;
    for (int i = 1; i < shape.terms; ++i)
        chain = "(" + chain + ")" + shape.ops[i % 4] + operand;
    return chain;
}

// Whether "(term)" is one bracketed operand.
bool Balanced(std::string_view term)
{
    int depth = 0;
    for (char c : term) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

void ReadChains(std::string_view term)
{
    const ChainShape shape = ShapeOf(term);
    const bool differentiate = term.size() <= 24;
    Read(FlatChain(term, shape, false), differentiate);
    const std::string flat = FlatChain(term, shape, true);
    Read(flat, differentiate);
    if (!Balanced(term))
        return;

    std::string flatPrinted, nestedPrinted;
    bool flatRead = true, nestedRead = true;
    try {
        flatPrinted = FunctionInterpreter(flat).ToString();
    } catch (const ParseErrorMsg&) {
        flatRead = false;
    }
    try {
        nestedPrinted = FunctionInterpreter(NestedChain(term, shape)).ToString();
    } catch (const ParseErrorMsg& error) {
        // The nested form may meet the nesting bound where the flat chain does not.
        if (error.type == 4 && error.start == 0 && error.end == 0)
            return;
        nestedRead = false;
    }
    Check(flatRead == nestedRead);
    Check(flatPrinted == nestedPrinted);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Read(text);
    if (size <= 200)
        ReadChains(text);
    return 0;
}
