// The compiled evaluation against the tree walk: the same values, bit for bit, and the
// same first error, over every operator and function, for ordinary, extreme and
// not-a-number values; and a program that follows every change of the tree.

#include "ExpressionTestSupport.h"
#include "common/EvaluationOutcome.h"

#include "expression/Constant.h"
#include "expression/EvaluationProgram.h"
#include "expression/FunctionParser.h"
#include "expression/OperationParser.h"
#include "expression/Variable.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using kinovo::test::Observe;
using kinovo::test::Outcome;
using kinovo::test::SameValue;

std::string Describe(const Outcome& o)
{
    if (o.failed)
        return "error " + std::to_string(o.error.type) + " (" + std::to_string(o.error.start) + ", " +
               std::to_string(o.error.end) + ")";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", o.value);
    return buffer;
}

void ExpectSame(const Outcome& expected, const Outcome& actual, const std::string& context)
{
    EXPECT_EQ(expected.failed, actual.failed) << context << ": " << Describe(expected) << " vs " << Describe(actual);
    if (expected.failed && actual.failed) {
        EXPECT_EQ(expected.error, actual.error) << context;
    } else if (!expected.failed && !actual.failed) {
        EXPECT_TRUE(SameValue(expected.value, actual.value))
            << context << ": " << Describe(expected) << " vs " << Describe(actual);
    }
}

const double kValues[] = {0.0,  -0.0, 1.0,  -1.0,   0.5,  -0.5,   2.0,   -2.5,     3.0,  7.9,  1e-300,
                          1e308, -1e308, 3e9, -3e9, kInf, -kInf, kNaN, 1.5707963267948966, 2147483648.0};
constexpr int kValueCount = static_cast<int>(sizeof kValues / sizeof kValues[0]);

// Texts whose operands raise different errors, so that the order of evaluation shows;
// every operator and function appears at least once.
const char* const kTexts[] = {
    // operators, with an error on each side
    "sqrt(x) + ln(y)", "sqrt(x) - ln(y)", "sqrt(x) * ln(y)", "sqrt(x) / ln(y)", "sqrt(x) % ln(y)",
    "sqrt(x) ^ ln(y)", "sqrt(x) < ln(y)", "sqrt(x) > ln(y)", "sqrt(x) == ln(y)", "sqrt(x) != ln(y)",
    "sqrt(x) <= ln(y)", "sqrt(x) >= ln(y)", "sqrt(x) && ln(y)", "sqrt(x) || ln(y)", "sqrt(x) & ln(y)",
    "sqrt(x) | ln(y)", "sqrt(x) !& ln(y)",
    // the divisor's check comes before the dividend, leaf or not
    "x / y", "x % y", "asin(x) / y", "asin(x) % (y - 1)", "1 / x + 1 / y", "x / (y * 2)",
    // short circuits over leaves and over code that fails
    "x && y", "x || y", "x && 1 / y", "x || sqrt(y)", "(x && y) + (x || y)", "!(x && acos(y)) || log(x)",
    "x < y && y < 3 || x == 2",
    // every function
    "ln(x)", "log(x)", "exp(x)", "abs(x)", "sqrt(x)", "neg(x)", "-x", "sin(x)", "cos(x)", "tan(x)",
    "sec(x)", "csc(x)", "cot(x)", "asin(x)", "acos(x)", "atan(x)", "asec(x)", "acsc(x)", "acot(x)",
    "sinh(x)", "cosh(x)", "tanh(x)", "sech(x)", "csch(x)", "coth(x)", "!x", "~x", "ceil(x)", "floor(x)",
    // integers, powers and the sums and products of the benchmarks
    "~x & y | x !& ~y", "x % 3 + y % -1", "x ^ y", "(x - y) ^ 2", "x ^ 0.5 + y ^ 3", "(-x) ^ y",
    "y1 + 2*v2 - (1-mu)*(y1+mu)/((y1+mu)^2+y2^2)^1.5 - mu*(y1-(1-mu))/((y1-(1-mu))^2+y2^2)^1.5",
    "(((((((((11*x+10)*x+9)*x+8)*x+7)*x+6)*x+5)*x+4)*x+3)*x+2)*x+1",
    "11*x^10+10*x^9+9*x^8+8*x^7+7*x^6+6*x^5+5*x^4+4*x^3+3*x^2+2*x+1",
    // operands that need a register while the other side runs, nested deeply
    "(x + sin(y)) * (cos(x) - y) / (sqrt(x) + ln(y))", "exp(sin(cos(tan(x)))) - log(abs(y) + 1)",
    "((x*y+1)*(x-y+2)+(x/3-y))*((y*y-x)/(x*x+1))", "x - (y - (x - (y - (x - y))))",
    // leaves alone and folded constants
    "x", "2", "2*PI", "x - x",
};

// The program run against the tree walk over a table of texts and values. Each variable
// takes the values in turn, shifted by its position, so that pairs of values meet.
TEST(EvaluationProgram, AgreesWithTheTreeWalk)
{
    for (const char* text : kTexts) {
        FunctionInterpreter f(text);
        kinovo::EvaluationProgram program;
        program.Compile(*f.Root(), f);
        for (int k = 0; k < kValueCount; ++k) {
            for (int i = 0; i < f.VariableCount(); ++i)
                f.SetValueAt(i, kValues[(k + 7 * i) % kValueCount]);
            const std::string context = std::string(text) + " at value set " + std::to_string(k);
            const Outcome walked = Observe([&] { return f.Root()->Evaluate(); });
            ExpectSame(walked, Observe([&] { return program.Run(); }), context + " (program)");
            ExpectSame(walked, Observe([&] { return f.Evaluate(); }), context + " (interpreter)");
        }
    }
}

// The errors that the evaluation order decides, spelled out.
TEST(EvaluationProgram, RaisesTheFirstErrorOfTheTreeWalk)
{
    struct Case {
        const char* text;
        double x, y;
        int error;
    };
    const Case cases[] = {
        {"sqrt(x) + ln(y)", -1, 0, 3},  // right first
        {"sqrt(x) - ln(y)", -1, 0, 1},  // left first
        {"sqrt(x) * ln(y)", -1, 0, 3},  // right first
        {"sqrt(x) ^ ln(y)", -1, 0, 1},  // left first
        {"sqrt(x) / y", -1, 0, 0},      // the divisor's check before the dividend
        {"sqrt(x) / ln(y)", -1, 0, 3},  // the divisor itself first
        {"sqrt(x) / ln(y)", -1, 1, 0},
        {"sqrt(x) % (y - 0.5)", -1, 1, 0},
        {"x && ln(y)", 0, 0, -1},       // right side not evaluated
        {"x || ln(y)", 1, 0, -1},
        {"x && ln(y)", 1, 0, 3},
    };
    for (const Case& c : cases) {
        FunctionInterpreter f(c.text);
        Assign(f, {{"x", c.x}, {"y", c.y}});
        const Outcome outcome = Observe([&] { return f.Evaluate(); });
        EXPECT_EQ(outcome.failed, c.error >= 0) << c.text;
        if (c.error >= 0) {
            EXPECT_EQ(outcome.error, (ParseErrorMsg{c.error, -1, -1})) << c.text;
        }
    }
}

// Leaves are operands, not instructions: the program holds one instruction per inner
// node, plus a register store where an operand's value must wait for the other's code.
TEST(EvaluationProgram, CompilesOneInstructionPerInnerNode)
{
    struct Case {
        const char* text;
        std::size_t instructions;
        std::size_t registers;
    };
    const Case cases[] = {
        {"x", 1, 0},                   // the root's value is read once
        {"x + 1", 1, 0},
        {"2 * sin(x) + y", 3, 0},
        {"sin(x) * cos(y)", 4, 1},     // cos(y), stored, sin(x), multiplied
        {"sqrt(x) / sqrt(y)", 5, 1},   // sqrt(y), stored, checked, sqrt(x), divided
        {"x / y", 1, 0},               // the check is part of the division
        {"x && sqrt(y)", 3, 0},        // test, sqrt(y), truth
        {"rand(x)", 1, 0},             // the node evaluates itself
    };
    for (const Case& c : cases) {
        FunctionInterpreter f(c.text);
        kinovo::EvaluationProgram program;
        program.Compile(*f.Root(), f);
        EXPECT_EQ(program.InstructionCount(), c.instructions) << c.text;
        EXPECT_EQ(program.RegisterCount(), c.registers) << c.text;
    }
}

TEST(EvaluationProgram, RandomNumbersStayInTheirRangeAndErrorsKeepTheirOrder)
{
    FunctionInterpreter f("rand(n) + sqrt(y)");
    Assign(f, {{"n", 4.0}, {"y", 1.0}});
    for (int i = 0; i < 100; ++i) {
        const double value = f.Evaluate();
        EXPECT_GE(value, 1.0);
        EXPECT_LE(value, 5.0);
    }
    Assign(f, {{"y", -1.0}});
    EXPECT_EQ(Observe([&] { return f.Evaluate(); }).error, (ParseErrorMsg{1, -1, -1}));
}

// --- the program follows every change of the tree and of the table ---

using Node = std::unique_ptr<Parser>;

FunctionInterpreter Holder() { return FunctionInterpreter("0"); }

// x + 1, built by hand so that the test keeps pointers into it.
struct SumTree {
    Node tree;
    PlusOperator* plus;
    Variable* x;
};

SumTree MakeSum()
{
    auto x = std::make_unique<Variable>("x");
    Variable* rawX = x.get();
    auto plus = std::make_unique<PlusOperator>(std::move(x), std::make_unique<Constant>(1.0));
    PlusOperator* rawPlus = plus.get();
    return SumTree{std::move(plus), rawPlus, rawX};
}

TEST(EvaluationProgramFollowsTheTree, ReplacedRoot)
{
    FunctionInterpreter f("x * 2");
    Assign(f, {{"x", 3.0}});
    EXPECT_EQ(f.Evaluate(), 6.0);
    ASSERT_TRUE(f.ReplaceChild(f.Root(), std::make_unique<Constant>(7.0)));
    EXPECT_EQ(f.Evaluate(), 7.0);
}

TEST(EvaluationProgramFollowsTheTree, ChildReplacedInsideTheTree)
{
    FunctionInterpreter f = Holder();
    SumTree sum = MakeSum();
    ASSERT_TRUE(f.ReplaceChild(f.Root(), std::move(sum.tree)));
    Assign(f, {{"x", 2.0}});
    EXPECT_EQ(f.Evaluate(), 3.0);

    ASSERT_TRUE(sum.plus->ReplaceChild(sum.plus->right.get(), std::make_unique<Constant>(5.0)));
    EXPECT_EQ(f.Evaluate(), 7.0);

    // Below a function node too.
    auto sine = std::make_unique<SinFunction>(std::make_unique<Constant>(0.0));
    SinFunction* rawSine = sine.get();
    ASSERT_TRUE(sum.plus->ReplaceChild(sum.plus->right.get(), std::move(sine)));
    EXPECT_EQ(f.Evaluate(), 2.0);
    ASSERT_TRUE(rawSine->ReplaceChild(rawSine->child.get(), std::make_unique<Constant>(1.5)));
    EXPECT_EQ(f.Evaluate(), 2.0 + std::sin(1.5));
}

TEST(EvaluationProgramFollowsTheTree, OperatorReplacedByItsOperand)
{
    FunctionInterpreter f("0");
    auto inner = std::make_unique<MultiplyOperator>(std::make_unique<Variable>("x"), std::make_unique<Constant>(10.0));
    MultiplyOperator* product = inner.get();
    ASSERT_TRUE(f.ReplaceChild(f.Root(), std::make_unique<MinusOperator>(std::move(inner),
                                                                         std::make_unique<Constant>(1.0))));
    Assign(f, {{"x", 2.0}});
    EXPECT_EQ(f.Evaluate(), 19.0);
    ASSERT_TRUE(product->ReplaceWith(std::move(product->left)));
    EXPECT_EQ(f.Evaluate(), 1.0);
}

TEST(EvaluationProgramFollowsTheTree, VariableBoundToAnotherTable)
{
    FunctionInterpreter f = Holder();
    FunctionInterpreter other("x");
    SumTree sum = MakeSum();
    ASSERT_TRUE(f.ReplaceChild(f.Root(), std::move(sum.tree)));
    Assign(f, {{"x", 1.0}});
    Assign(other, {{"x", 40.0}});
    EXPECT_EQ(f.Evaluate(), 2.0);
    sum.x->Bind(&other);
    EXPECT_EQ(f.Evaluate(), 41.0);
    sum.x->Bind(nullptr);
    EXPECT_EQ(Observe([&] { return f.Evaluate(); }).error, (ParseErrorMsg{19, -1, -1}));
}

TEST(EvaluationProgramFollowsTheTree, ConstantPartFoldedInsideTheTree)
{
    FunctionInterpreter f = Holder();
    auto product = std::make_unique<MultiplyOperator>(std::make_unique<Constant>(2.0), std::make_unique<Constant>(3.0));
    auto sum = std::make_unique<PlusOperator>(std::make_unique<Variable>("x"), std::move(product));
    PlusOperator* rawSum = sum.get();
    ASSERT_TRUE(f.ReplaceChild(f.Root(), std::move(sum)));
    Assign(f, {{"x", 1.0}});
    EXPECT_EQ(f.Evaluate(), 7.0);
    rawSum->Simplify(); // folds 2 * 3 into one constant, destroying the old nodes
    EXPECT_TRUE(rawSum->right->IsConstantNode());
    EXPECT_EQ(f.Evaluate(), 7.0);
}

TEST(EvaluationProgramFollowsTheTree, TableThatGrows)
{
    FunctionInterpreter f("x + y");
    Assign(f, {{"x", 1.0}, {"y", 2.0}});
    EXPECT_EQ(f.Evaluate(), 3.0);
    for (int i = 0; i < 100; ++i) // moves the table's slots
        f.AddVariable("extra" + std::to_string(i));
    Assign(f, {{"x", 10.0}});
    EXPECT_EQ(f.Evaluate(), 12.0);
}

TEST(EvaluationProgramFollowsTheTree, ConstantValueChangedInPlace)
{
    FunctionInterpreter f = Holder();
    auto three = std::make_unique<Constant>(3.0);
    Constant* rawThree = three.get();
    ASSERT_TRUE(f.ReplaceChild(f.Root(), std::make_unique<MultiplyOperator>(std::make_unique<Variable>("x"),
                                                                            std::move(three))));
    Assign(f, {{"x", 2.0}});
    EXPECT_EQ(f.Evaluate(), 6.0);
    rawThree->value = 4.0;
    EXPECT_EQ(f.Evaluate(), 8.0);
}

} // namespace
