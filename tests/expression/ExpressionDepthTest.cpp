// The nesting bound: texts nested deeper than kMaxExpressionDepth (brackets, function
// arguments, prefix operators, operands of another precedence) are rejected (error 4 at
// 0, 0) before the parser recurses; a chain of operators of one precedence is one level
// however long; trees at the bound are handled by every operation on a fraction of the
// default stack.

#include "ExpressionTestSupport.h"
#include "common/EvaluationOutcome.h"

#include "expression/FunctionParser.h"
#include "expression/OperationParser.h"
#include "expression/ParseSession.h"
#include "expression/RandomFunction.h"

#include <algorithm>
#include <string>

namespace {

using kinovo::kMaxExpressionDepth;

// Text shapes nested exactly `depth` deep, whose tree (as parsed, before
// simplification) is exactly as deep.

std::string NestedCalls(int depth) // sin(sin(...(x)))
{
    std::string text;
    for (int i = 1; i < depth; ++i)
        text += "sin(";
    text += "x";
    text.append(static_cast<std::size_t>(depth - 1), ')');
    return text;
}

std::string NestedProducts(int depth) // ((x*y+1)*y+1)...: two levels per bracket
{
    std::string text = "x";
    for (int level = 1; level + 2 <= depth; level += 2)
        text = "(" + text + ")*y+1";
    return depth % 2 == 0 ? "-(" + text + ")" : text;
}

std::string NestedNegations(int depth) // -(-(-(x)))
{
    std::string text;
    for (int i = 1; i < depth; ++i)
        text += "-(";
    text += "x";
    text.append(static_cast<std::size_t>(depth - 1), ')');
    return text;
}

std::string NestedDifferences(int depth) // a-(b-(a-(...)))
{
    std::string text;
    for (int i = 1; i < depth; ++i)
        text += i % 2 ? "a-(" : "b-(";
    text += "x";
    text.append(static_cast<std::size_t>(depth - 1), ')');
    return text;
}

// Flat chains of `terms` operands: two levels deep however long.
std::string SumChain(int terms) // a+b+a+b...
{
    std::string text = "a";
    for (int i = 1; i < terms; ++i)
        text += i % 2 ? "+b" : "+a";
    return text;
}

std::string PowerChain(int terms) // x^y^x^y...
{
    std::string text = "x";
    for (int i = 1; i < terms; ++i)
        text += i % 2 ? "^y" : "^x";
    return text;
}

std::string MixedChain(int terms) // a-b*c+a-b*c...: + and - of products
{
    std::string text = "a";
    for (int i = 1; i < terms; ++i)
        text += i % 2 ? "-b*c" : "+a";
    return text;
}

int TreeDepth(const Parser& node)
{
    if (const auto* f = dynamic_cast<const FunctionParser*>(&node))
        return 1 + TreeDepth(*f->child);
    if (const auto* r = dynamic_cast<const RandomFunction*>(&node))
        return 1 + (r->argument ? TreeDepth(*r->argument) : 0);
    if (const auto* o = dynamic_cast<const OperationParser*>(&node))
        return 1 + std::max(TreeDepth(*o->left), TreeDepth(*o->right));
    return 1;
}

std::unique_ptr<Parser> ParseBelowTheInterpreter(const std::string& text)
{
    Parser parser;
    const char* base = text.c_str();
    const TextRange range{base, base, base + text.size() - 1, nullptr};
    return parser.Parse(range);
}

int ParsedDepth(const std::string& text) { return TreeDepth(*ParseBelowTheInterpreter(text)); }

std::string InCalls(int calls, const std::string& text)
{
    std::string wrapped;
    for (int i = 0; i < calls; ++i)
        wrapped += "sin(";
    return wrapped + text + std::string(static_cast<std::size_t>(calls), ')');
}

// Whether the parser itself (which the interpreter's estimate does not guard here)
// nests `depth` levels deep for `text`: its bound is met after kMaxExpressionDepth
// levels, and each call around the text is one more.
::testing::AssertionResult ParserNestsAsDeepAs(const std::string& text, int depth)
{
    try {
        ParseBelowTheInterpreter(InCalls(kMaxExpressionDepth - depth, text));
    } catch (const ParseErrorMsg& e) {
        return ::testing::AssertionFailure() << "deeper than " << depth << ": " << e;
    }
    try {
        ParseBelowTheInterpreter(InCalls(kMaxExpressionDepth - depth + 1, text));
    } catch (const ParseErrorMsg& e) {
        if (e == ParseErrorMsg{4, 0, 0})
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << e;
    }
    return ::testing::AssertionFailure() << "less deep than " << depth;
}

int Estimate(const std::string& text)
{
    return kinovo::EstimateNestingDepth(text.data(), text.data() + text.size() - 1);
}

int Estimate(const std::string& text);

using Shape = std::string (*)(int);
const Shape kNestedShapes[] = {NestedCalls, NestedProducts, NestedNegations, NestedDifferences};
const Shape kFlatShapes[] = {SumChain, PowerChain, MixedChain};

TEST(ExpressionDepth, EstimateMatchesTheParser)
{
    const char* texts[] = {
        "x", "-x", "2*sin(x)+1", "-x^2", "-x*y", "a<b==c", "a||b&&c", "a|b!&c&d", "!x+1", "~x*2",
        "((x))", "(a)+(b)", "sin (x)", "rand()", "rand(n)", "rand(n+1)*2", "2e-3*x", "k2e-1+1",
        "a*-b+c", "2*+x", "-(-x)", "((a+b)*(c-d))/e^f^g", "atan(x)+ln(-x*(y+z))",
        "1 - -1", "a==b<=c", "sin(cos(tan(x)))*(1+(2+(3+(4+x))))",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(ParserNestsAsDeepAs(text, Estimate(text)));
    }
    for (Shape shape : kNestedShapes) {
        for (int depth : {1, 2, 3, 7, 50}) {
            const std::string text = shape(depth);
            SCOPED_TRACE(text);
            EXPECT_EQ(ParsedDepth(text), depth);
            EXPECT_TRUE(ParserNestsAsDeepAs(text, depth));
            EXPECT_EQ(Estimate(text), depth);
        }
    }
    for (Shape shape : kFlatShapes) {
        for (int terms : {2, 3, 7, 50, 1000}) {
            const std::string text = shape(terms);
            SCOPED_TRACE(text.substr(0, 20));
            const int depth = shape == MixedChain ? 3 : 2;
            EXPECT_TRUE(ParserNestsAsDeepAs(text, depth));
            EXPECT_EQ(Estimate(text), depth);
        }
    }
}

TEST(ExpressionDepth, TextsJustBeyondTheBoundAreRejected)
{
    for (Shape shape : kNestedShapes) {
        SCOPED_TRACE(shape(5));
        EXPECT_FALSE(ConstructionError(shape(kMaxExpressionDepth)).has_value());
        const auto error = ConstructionError(shape(kMaxExpressionDepth + 1));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, (ParseErrorMsg{4, 0, 0}));
    }
}

TEST(ExpressionDepth, LongChainsInsideNestingAtTheBound)
{
    // The chain inside counts two levels (itself and its operands), whatever its length.
    for (Shape shape : kFlatShapes) {
        const std::string chain = "(" + shape(20000) + ")";
        const int depth = Estimate(chain);
        SCOPED_TRACE(shape(5));
        EXPECT_FALSE(ConstructionError(InCalls(kMaxExpressionDepth - depth, chain)).has_value());
        EXPECT_EQ(ConstructionError(InCalls(kMaxExpressionDepth - depth + 1, chain)), (ParseErrorMsg{4, 0, 0}));
        EXPECT_FALSE(ConstructionError(chain + "*" + NestedNegations(kMaxExpressionDepth - 1)).has_value());
        EXPECT_EQ(ConstructionError(chain + "*" + NestedNegations(kMaxExpressionDepth)), (ParseErrorMsg{4, 0, 0}));
    }
}

TEST(ExpressionDepth, LongAndDeepTextsFailCleanly)
{
    // A flat text of 30,000 terms, as a geometry token of 65,535 characters may hold, is
    // read; a syntax error at its end is found there.
    std::string flat = "1";
    for (int i = 0; i < 30000; ++i)
        flat += "+1";
    FunctionInterpreter sum(flat);
    EXPECT_EQ(sum.Evaluate(), 30001);
    const int end = static_cast<int>(flat.size());
    EXPECT_EQ(ConstructionError(flat + "+"), (ParseErrorMsg{20, end + 1, end}));
    EXPECT_EQ(ConstructionError(flat + "+)"), (ParseErrorMsg{23, end + 1, end + 1}));
    // Deep brackets around a single operand do not nest the tree.
    const std::string wrapped = std::string(30000, '(') + "x" + std::string(30000, ')');
    FunctionInterpreter f(wrapped);
    EXPECT_EQ(f.ToString(), "= x");
    // Unbalanced deep brackets are reported as such.
    EXPECT_EQ(ConstructionError(std::string(30000, '(') + "x+1"), (ParseErrorMsg{23, 0, 0}));
    EXPECT_EQ(ConstructionError("x" + std::string(30000, ')')), (ParseErrorMsg{23, 1, 1}));
    // Parsing below the interpreter is bounded on its own.
    Parser parser;
    const std::string deep = NestedCalls(kMaxExpressionDepth + 1);
    const TextRange range{deep.data(), deep.data(), deep.data() + deep.size() - 1, nullptr};
    try {
        parser.Parse(range);
        ADD_FAILURE() << "no error";
    } catch (const ParseErrorMsg& e) {
        EXPECT_EQ(e, (ParseErrorMsg{4, 0, 0}));
    }
}

std::string SumInCalls(int depth) // sin(sin(...(a+b+a+b...))): the sum is two levels
{
    return InCalls(depth - 2, "(" + SumChain(2000) + ")");
}

// y-(y-(...)-x-x...)-x-x...: at every level a chain whose links, from the bracket up,
// are more than the tree walk evaluates by recursion.
std::string ChainsInBrackets(int depth)
{
    std::string text = "x";
    for (int i = 1; i < depth; ++i) {
        text = "y-(" + text + ")";
        for (int k = 0; k < 40; ++k)
            text += "-x";
    }
    return text;
}

TEST(ExpressionDepth, EveryOperationHandlesATreeAtTheBound)
{
    const Shape shapes[] = {NestedCalls, NestedProducts, NestedNegations, NestedDifferences, SumInCalls,
                            ChainsInBrackets};
    for (Shape shape : shapes) {
        const std::string text = shape(kMaxExpressionDepth);
        SCOPED_TRACE(text.substr(0, 20));
        std::string printed, copyPrinted, derivativeStart;
        bool copyEquals = false;
        bool evaluated = false;
        RunOnSmallStack([&] {
            FunctionInterpreter f(text);
            for (int i = 0; i < f.VariableCount(); ++i)
                f.SetValueAt(i, 0.5);
            const auto compiled = kinovo::test::Observe([&] { return f.Evaluate(); });
            const auto walked = kinovo::test::Observe([&] { return f.Root()->Evaluate(); });
            evaluated = kinovo::test::SameOutcome(compiled, walked);
            printed = f.ToString();
            std::unique_ptr<Parser> copy = f.CopyRoot();
            copyEquals = copy->Equals(*f.Root());
            copyPrinted = copy->ToString();
            for (int i = 0; i < f.VariableCount(); ++i) {
                FunctionInterpreter holder("0");
                holder.ReplaceChild(holder.Root(), f.DerivativeAt(i));
                for (int k = 0; k < holder.VariableCount(); ++k)
                    holder.SetValueAt(k, 0.5);
                holder.Evaluate();
                derivativeStart = holder.ToString().substr(0, 2);
            }
        });
        EXPECT_TRUE(evaluated);
        EXPECT_TRUE(copyEquals);
        EXPECT_EQ("= " + copyPrinted, printed);
        EXPECT_EQ(derivativeStart, "= ");
    }
}

} // namespace
