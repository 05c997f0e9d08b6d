// The printer's text reads back into the same tree: the parser's precedences, its
// grouping from the left and every constant's exact value survive the round trip.

#include "expression/ExpressionPrinter.h"

#include "expression/Constant.h"
#include "expression/FunctionInterpreter.h"
#include "expression/OperationParser.h"
#include "expression/Variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace {

// Constructing the interpreter reads and simplifies the text, so what gets printed is the
// simplified tree. Printing starts at the root, so the result lacks the "= " that ToString puts in
// front.
std::string Printed(const std::string& text)
{
    const FunctionInterpreter expression(text);
    return kinovo::PrintExpression(*expression.Root());
}

// Evaluates both with the same random values for the names a, b, c, d, x (each
// interpreter numbers its names itself).
void ExpectSameValues(FunctionInterpreter& one, FunctionInterpreter& other)
{
    // The fixed seed gives the same values on every run, so a failing trial can be repeated.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-3.0, 3.0);
    for (int trial = 0; trial < 20; ++trial) {
        // An expression usually has only some of these names, so the result of SetValueOf is not
        // checked.
        for (const char* name : {"a", "b", "c", "d", "x", "n"}) {
            const double v = value(random);
            one.SetValueOf(name, v);
            other.SetValueOf(name, v);
        }
        // An evaluation may throw for some values. Then both sides have to throw, and there are no
        // values to compare.
        double left = 0, right = 0;
        bool leftFails = false, rightFails = false;
        try { left = one.Evaluate(); } catch (const ParseErrorMsg&) { leftFails = true; }
        try { right = other.Evaluate(); } catch (const ParseErrorMsg&) { rightFails = true; }
        EXPECT_EQ(leftFails, rightFails);
        // NaN is unequal to itself, so a trial whose first value is NaN is passed over.
        if (!leftFails && !rightFails && !std::isnan(left)) {
            // The comparison is exact: equal trees do the same operations in the same order, while
            // a changed grouping could round differently.
            EXPECT_EQ(left, right);
        }
    }
}

TEST(ExpressionPrinter, TextsReadBackIntoTheSameTreeAndPrintTheSame)
{
    // Brackets are expected only where reading would otherwise group differently or where one
    // prefix operator follows another. Minus binds more loosely than ^ but ! binds tighter:
    // -(!x)^2 negates the square of !x and prints as -(!x ^ 2), whereas (-x)^2 has to keep its
    // brackets. Constants show up to 17 significant digits, so 0.1 becomes 0.10000000000000001,
    // and pi is printed as its number.
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"-x^2", "-x ^ 2"},
        {"(-x)^2", "(-x) ^ 2"},
        {"2^(-x)", "2 ^ (-x)"},
        {"-x*a", "-x * a"},
        {"a*-x", "a * -x"},
        {"a-(b-c)", "a - (b - c)"},
        {"a-b-c", "a - b - c"},
        {"a/(b*c)", "a / (b * c)"},
        {"a/b*c", "a / b * c"},
        {"-(a+b)", "-(a + b)"},
        {"-(-x)", "-(-x)"},
        {"a^b^c", "a ^ b ^ c"},
        {"a^(b^c)", "a ^ (b ^ c)"},
        {"!(x+1)", "!(x + 1)"},
        {"!x+1", "!x + 1"},
        {"~x*2", "~x * 2"},
        {"!(-x)", "!(-x)"},
        {"-(~x)", "-(~x)"},
        {"-(!x)^2", "-(!x ^ 2)"},
        {"a>-(~x)", "a > -(~x)"},
        {"a<b==c", "a < b == c"},
        {"a||b&&c", "a || b && c"},
        {"(a||b)&&c", "(a || b) && c"},
        {"a|b!&c&d", "a | b !& c & d"},
        {"(a|b)!&c", "(a | b) !& c"},
        {"a%b*c", "a % b * c"},
        {"SIN(x)^2+Cos(x)", "sin(x) ^ 2 + cos(x)"},
        {"x*-3", "x * -3"},
        {"(-3)^x", "(-3) ^ x"},
        {"x-(-3)", "x - -3"},
        {"0.1*x", "0.10000000000000001 * x"},
        {"pi*x", "3.1415926500000002 * x"},
        {"1e-300*x+1e300", "1e-300 * x + 1.0000000000000001e+300"},
        {"rand(n)+rand(2)", "rand(n) + rand(2)"},
        {"a.b*c.d", "a.b * c.d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FunctionInterpreter original(c.text);
        const std::string printed = kinovo::PrintExpression(*original.Root());
        EXPECT_EQ(printed, c.printed);
        FunctionInterpreter reread(printed);
        // Printing the reread tree must change nothing. For the rand rows this is the only check
        // of the round trip.
        EXPECT_EQ(kinovo::PrintExpression(*reread.Root()), printed);
        if (printed.find("rand") == std::string::npos) { // random numbers are never equal
            EXPECT_TRUE(original.EqualsInterpreter(reread));
            ExpectSameValues(original, reread);
        }
    }
}

TEST(ExpressionPrinter, ConstantsKeepTheirExactValue)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int trial = 0; trial < 200; ++trial) {
        // Scaling by a power of two spreads the values over some 600 binary orders of magnitude,
        // with both signs.
        const double value = std::ldexp(mantissa(random), exponent(random));
        const FunctionInterpreter reread(kinovo::PrintNumber(value));
        EXPECT_EQ(reread.Evaluate(), value) << kinovo::PrintNumber(value);
    }
    // The printed form must itself be an expression that evaluates to the infinity. NaN needs
    // isnan, as EXPECT_EQ would fail on it.
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FunctionInterpreter(kinovo::PrintNumber(infinity)).Evaluate(), infinity);
    EXPECT_EQ(FunctionInterpreter(kinovo::PrintNumber(-infinity)).Evaluate(), -infinity);
    EXPECT_TRUE(std::isnan(FunctionInterpreter(kinovo::PrintNumber(std::nan(""))).Evaluate()));
}

TEST(ExpressionPrinter, ANameThatLooksLikeANumbersExponentStandsInBrackets)
{
    // "k2e-1" would be read as one operand; the tree k2e - 1 must not become it.
    auto tree = std::make_unique<MinusOperator>(std::make_unique<Variable>("k2e"), std::make_unique<Constant>(1.0));
    const std::string printed = kinovo::PrintExpression(*tree);
    EXPECT_EQ(printed, "(k2e) - 1");
    const FunctionInterpreter reread(printed);
    // The count would also be 1 if the whole text were taken as a single name; the name check
    // below rules that out.
    EXPECT_EQ(reread.VariableCount(), 1);
    EXPECT_STREQ(reread.VariableName(0), "k2e");
}

TEST(ExpressionPrinter, ALongSumPrintsWithoutNesting)
{
    // Distinct names keep simplification from merging terms, as it would turn x + x into 2 * x.
    std::string text = "x0";
    for (int i = 1; i < 20000; ++i)
        text += "+x" + std::to_string(i);
    const std::string printed = Printed(text);
    // A left operand of the same precedence needs no brackets, so the whole left-nested chain
    // prints flat, unlike in ToString, which brackets each inner link.
    EXPECT_EQ(printed.find('('), std::string::npos);
    EXPECT_EQ(printed.substr(0, 12), "x0 + x1 + x2");
}

} // namespace
