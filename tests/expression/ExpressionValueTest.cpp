// Reading and evaluating texts: precedence, signs, numbers, the catalogue's rules and
// the errors with their positions.

#include "ExpressionTestSupport.h"

#include <cmath>
#include <limits>

namespace {

// Checks numeric results and thrown errors against tables of texts. Constant parts are folded
// while the interpreter is constructed, so their values and domain errors are settled there; texts
// with variables get their values afterwards and are computed by Evaluate. Syntax errors carry a
// position range, domain errors carry -1, -1. An interpreter can be evaluated repeatedly, also
// after an error, and the random test relies on a fresh draw at each call.
struct ValueCase {
    const char* text;
    double expected;
};

// ^ groups from the left: 2^3^2 is 8^2 = 64. % and the bit operators first cut their operands to
// integers, so 5.9 % 2.5 is 5 % 2 = 1. A negative base has its exponent cut as well: (-2)^2.5 is
// (-2)^2 = 4, and (-8)^(1/3) is (-8)^0 = 1. A zero base gives 0 for the exponents 0 and -1. !& is
// an exclusive or: 5 !& 3 is 101 against 011, which gives 110, or 6.
const ValueCase kConstantValues[] = {
    {"2+3*4", 14}, {"(2+3)*4", 20}, {"2^3^2", 64}, {"-2^2", -4}, {"2*-3", -6},
    {"8/2/2", 2}, {"7-2-1", 4}, {"-2*3", -6}, {"2e-3", 0.002}, {"1.5E+2", 150}, {"e-1", std::exp(1.0) - 1},
    {"pi", 3.14159265}, {"PI", 3.14159265}, {"Pi", 3.14159265}, {"E", std::exp(1.0)},
    {"+3", 3}, {"2*+3", 6}, {"2.", 2}, {".5", 0.5}, {"=2*3", 6}, {"((2))", 2}, {"( 2 )", 2},
    {"sqrt(0)", 0}, {"log(100)", 2}, {"ln(E)", 1}, {"exp(0)", 1}, {"asin(1)", std::asin(1.0)},
    {"asec(2)", std::acos(0.5)}, {"acsc(2)", std::asin(0.5)}, {"acot(1)", std::atan(1.0)},
    {"atan(1)", std::atan(1.0)}, {"acos(1)", 0}, {"sec(0)", 1}, {"cosh(0)", 1}, {"sech(0)", 1},
    {"tanh(0)", 0}, {"sinh(0)", 0}, {"csch(1)", 1 / std::sinh(1.0)}, {"coth(1)", 1 / std::tanh(1.0)},
    {"cot(1)", 1 / std::tan(1.0)}, {"csc(1)", 1 / std::sin(1.0)}, {"tan(1)", std::tan(1.0)},
    {"5 % 3", 2}, {"-5 % 3", -2}, {"5.9 % 2.5", 1}, {"7 % 3", 1}, {"-7 % 3", -1}, {"7.9 % 3.9", 1},
    {"0^0", 0}, {"0^(-1)", 0}, {"2^0.5", std::sqrt(2.0)}, {"(-2)^0.5", 1}, {"(-2)^3", -8},
    {"(-8)^(1/3)", 1}, {"(-2)^2.5", 4}, {"!0", 1}, {"!2.5", 0}, {"~0", -1}, {"~5", -6}, {"~2.7", -3},
    {"5 & 3", 1}, {"5 | 3", 7}, {"5 !& 3", 6}, {"2.9 | 0.9", 2}, {"2.5 | 0", 2}, {"1 && 0", 0},
    {"0 || 3", 1}, {"2 && 3", 1}, {"neg(3)", -3}, {"-3", -3}, {"-(-3)", 3}, {"ceil(-1.5)", -1},
    {"floor(-1.5)", -2}, {"FLOOR(2.5)", 2}, {"abs(-2)", 2}, {"SIN(0)", 0}, {"sin (0)", 0},
    {"3 < 4", 1}, {"3 > 4", 0}, {"3 == 3", 1}, {"3 != 3", 0}, {"3 <= 3", 1}, {"4 >= 5", 0},
    {"1e999", std::numeric_limits<double>::infinity()}, {"1e-999", 0},
    {"\t2 *\n3 ", 6},
};

TEST(ExpressionValue, ConstantTextsFoldToTheirValue)
{
    for (const ValueCase& c : kConstantValues) {
        SCOPED_TRACE(c.text);
        FunctionInterpreter f(c.text);
        // Shows that pi and e, in the spellings listed, are constants and take no slot in the
        // variable table.
        EXPECT_EQ(f.VariableCount(), 0);
        ASSERT_NE(f.Root(), nullptr);
        EXPECT_TRUE(f.Root()->IsConstantNode());
        EXPECT_DOUBLE_EQ(f.Evaluate(), c.expected);
    }
}

struct VariableCase {
    const char* text;
    // An initializer_list refers to its array without owning it. This works because the table is
    // brace-initialised at namespace scope, which keeps the arrays alive as long as the table
    // itself.
    Assignment values;
    double expected;
};

// Each assignment is chosen so that the other way of grouping gives another value.
const VariableCase kVariableValues[] = {
    {"a < b == c", {{"a", 2}, {"b", 1}, {"c", 0}}, 1},
    {"a || b && c", {{"a", 1}, {"b", 0}, {"c", 0}}, 1},
    {"a | b !& c & d", {{"a", 4}, {"b", 1}, {"c", 3}, {"d", 1}}, 4},
    {"!x + 1", {{"x", 0}}, 2},
    {"~x * 2", {{"x", 1}}, -4},
    {"!(x+1)", {{"x", 0}}, 0},
    {"-x^2", {{"x", 3}}, -9},
    {"-x*y", {{"x", 2}, {"y", 3}}, -6},
    {"a-b-c", {{"a", 10}, {"b", 3}, {"c", 2}}, 5},
    {"a/b/c", {{"a", 8}, {"b", 2}, {"c", 2}}, 2},
    {"a^b^c", {{"a", 2}, {"b", 3}, {"c", 2}}, 64},
    {"-(-x)", {{"x", 5}}, 5},
    {"2^(-x)", {{"x", 1}}, 0.5},
    {"=x+1", {{"x", 1}}, 2},
    {"x && 1/x", {{"x", 0}}, 0},
    {"x || sqrt(x)", {{"x", -1}}, 1},
    {"x && 1", {{"x", 3}}, 1},
    {"x || 0", {{"x", 0}}, 0},
    {"x | 0", {{"x", 2.5}}, 2.5},
    {"x ^ 0", {{"x", 0}}, 1},
    {"x / x", {{"x", 0}}, 1},
    {"x % x", {{"x", 0}}, 0},
    {"rand(n)", {{"n", 0}}, 0},
    {"sinx + pie + k2e-1", {{"sinx", 1}, {"pie", 2}, {"k2e-1", 4}}, 7},
    {"3.5.1 * 2e", {{"3.5.1", 2}, {"2e", 3}}, 6},
    {"2*+x", {{"+x", 4}}, 8},
    {"Q1 - q1", {{"Q1", 5}, {"q1", 1}}, 4},
    // Out-of-range and not-a-number operands of the integer operators saturate.
    {"x & y", {{"x", 3e10}, {"y", -1}}, 2147483647},
    {"x | y", {{"x", -3e10}, {"y", 0.5}}, -2147483648.0},
    {"x % y", {{"x", -2147483648.0}, {"y", -1}}, 0},
    {"x % y", {{"x", 1e300}, {"y", 7}}, 2147483647 % 7},
    // The zero tests compare exactly: near odd multiples of pi/2 the cosine is tiny but
    // not 0, and the hyperbolic cosine is never 0 for a finite argument.
    {"tan(x)", {{"x", std::acos(0.0)}}, std::tan(std::acos(0.0))},
    {"sec(x)", {{"x", std::acos(0.0)}}, 1 / std::cos(std::acos(0.0))},
    {"tanh(x)", {{"x", 1000}}, 1}, {"sech(x)", {{"x", 1000}}, 0},
    {"~x", {{"x", std::numeric_limits<double>::quiet_NaN()}}, -1},
    {"x < y", {{"x", std::numeric_limits<double>::quiet_NaN()}, {"y", 1}}, 0},
};

// a < b == c with 2, 1, 0 is (2 < 1) == 0, which is 1; grouped the other way, 2 < (1 == 0) would
// be 0. a | b !& c & d with 4, 1, 3, 1 goes from & outwards: 3 & 1 = 1, 1 !& 1 = 0, 4 | 0 = 4. x
// && 1/x at x = 0 gives 0 without an error because the right side is not evaluated.
TEST(ExpressionValue, GroupingAndVariables)
{
    for (const VariableCase& c : kVariableValues) {
        SCOPED_TRACE(c.text);
        // Reading decides where a name ends: k2e-1, 3.5.1, 2e and +x are single variable names
        // here, and Assign fails if the text is split differently.
        FunctionInterpreter f(c.text);
        Assign(f, c.values);
        // The integer operators clamp to the int range first, so 3e10 & -1 becomes 2147483647 & -1
        // = 2147483647. For -2147483648 % -1 the built-in % would be undefined because the
        // quotient overflows, so the expected 0 needs its own handling.
        EXPECT_DOUBLE_EQ(f.Evaluate(), c.expected);
    }
}

TEST(ExpressionValue, NotANumberFollowsIeeeArithmetic)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Not-a-number raises no domain error in these texts but spreads to the result. As the divisor
    // of % it does raise error 0, as a later table shows.
    for (const char* text : {"sqrt(x)", "ln(x)", "asin(x)", "asec(x)", "x + 1", "x ^ 2", "(-1) * x"}) {
        SCOPED_TRACE(text);
        FunctionInterpreter f(text);
        f.SetValueAt(0, nan);
        EXPECT_TRUE(std::isnan(f.Evaluate()));
    }
    FunctionInterpreter inf("1/x");
    inf.SetValueAt(0, std::numeric_limits<double>::infinity());
    EXPECT_EQ(inf.Evaluate(), 0.0);
}

struct ErrorCase {
    const char* text;
    ParseErrorMsg expected;
};

// Positions count from 0 and the end is inclusive, so a missing operand has its end one before its
// start: 2+ gives (2, 1). For error 24 the start is the opening parenthesis and the end is the
// first character of the name: in x + sqrtx(1) these are 9 and 4. A leading = is accepted only as
// the very first character, so a space before it gives error 25.
const ErrorCase kSyntaxErrors[] = {
    {"", {20, 0, -1}}, {"   ", {20, 0, 2}}, {"()", {20, 0, 1}}, {"sin()", {20, 3, 4}},
    {"2+", {20, 2, 1}}, {"-", {22, 0, 0}}, {"2*-", {22, 2, 2}}, {"-)", {22, 0, 0}},
    {"a = b", {25, 2, 2}}, {"=", {20, 1, 0}}, {" =x", {25, 1, 1}}, {"(x", {23, 0, 0}},
    {"x)", {23, 1, 1}}, {"2*(x+1", {23, 2, 2}}, {"f(x)(y)", {21, 3, 4}}, {"f(x)y", {22, 3, 4}},
    {"sin(x) y", {22, 5, 7}}, {"sin x", {21, 3, 3}}, {"2  x", {21, 1, 2}}, {"2^-x", {22, 0, 1}},
    {"--x", {22, 0, 0}}, {"!!x", {22, 0, 0}}, {"foo(2)", {24, 3, 0}}, {"floors(x)", {24, 6, 0}},
    {"x + sqrtx(1)", {24, 9, 4}}, {"2(x)", {24, 1, 0}}, {"2e- 3", {21, 3, 3}}, {"2e-", {22, 2, 2}},
    {"x !", {22, 0, 0}}, {"1 +* 2", {20, 3, 2}},
};

TEST(ExpressionValue, SyntaxErrorsCarryTheirPositions)
{
    for (const ErrorCase& c : kSyntaxErrors) {
        SCOPED_TRACE(c.text);
        const auto error = ConstructionError(c.text);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, c.expected);
    }
}

// Constant parts are evaluated while the text is read, so their domain errors reject it.
const ErrorCase kDomainErrorsWhenRead[] = {
    {"1/0", {0, -1, -1}}, {"0/0", {0, -1, -1}}, {"5 % 0", {0, -1, -1}}, {"5 % 0.5", {0, -1, -1}},
    {"sqrt(-2)", {1, -1, -1}}, {"sqrt(-1e-300)", {1, -1, -1}}, {"log(0)", {2, -1, -1}},
    {"ln(0)", {3, -1, -1}}, {"2 + ln(0)", {3, -1, -1}}, {"ln(x-x)", {3, -1, -1}},
    {"asin(1.0000001)", {5, -1, -1}}, {"acos(-2)", {6, -1, -1}}, {"asec(1)", {7, -1, -1}},
    {"asec(-1)", {7, -1, -1}}, {"acsc(0.5)", {8, -1, -1}}, {"acot(0)", {9, -1, -1}},
    {"cot(0)", {12, -1, -1}}, {"csc(0)", {14, -1, -1}}, {"csch(0)", {17, -1, -1}},
    {"coth(0)", {18, -1, -1}}, {"0 && 1/0", {0, -1, -1}},
};

// A variable in the text does not prevent rejection: ln(x-x) is reduced to ln(0) while being read.
// 5 % 0.5 fails because the divisor is cut to 0. 0 && 1/0 fails too, since 1/0 is folded before &&
// could skip it.
TEST(ExpressionValue, DomainErrorsOfConstantPartsRejectTheText)
{
    for (const ErrorCase& c : kDomainErrorsWhenRead) {
        SCOPED_TRACE(c.text);
        const auto error = ConstructionError(c.text);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, c.expected);
    }
}

struct EvaluationErrorCase {
    const char* text;
    double x;
    int type;
    double valid = 3; // a value of x the text accepts
};

// The divisors 0.5 and -0.9 are both cut to 0, which makes % a division by zero. asin and acos
// replace the default valid value 3 with 0.5, because 3 lies outside their domain of -1 to 1.
const EvaluationErrorCase kEvaluationErrors[] = {
    {"1/x", 0, 0}, {"7 % x", 0.5, 0}, {"7 % x", -0.9, 0}, {"7 % x", std::numeric_limits<double>::quiet_NaN(), 0},
    {"sqrt(x)", -1, 1}, {"log(x)", -3, 2}, {"ln(x)", 0, 3}, {"asin(x)", 2, 5, 0.5}, {"acos(x)", -1.5, 6, 0.5},
    {"asec(x)", 0.5, 7, 2}, {"acsc(x)", -1, 8, 2}, {"acot(x)", 0, 9}, {"cot(x)", 0, 12}, {"csc(x)", 0, 14},
    {"csch(x)", 0, 17}, {"coth(x)", 0, 18}, {"x + sqrt(x)", -4, 1},
};

TEST(ExpressionValue, DomainErrorsWhileEvaluatingLeaveTheInterpreterUsable)
{
    for (const EvaluationErrorCase& c : kEvaluationErrors) {
        SCOPED_TRACE(c.text);
        FunctionInterpreter f(c.text);
        f.SetValueAt(0, c.x);
        // Capturing must stop on the throwing path as well, so the captured text is fetched after
        // the catch block.
        testing::internal::CaptureStdout();
        try {
            f.Evaluate();
            ADD_FAILURE() << "no error";
        } catch (const ParseErrorMsg& e) {
            EXPECT_EQ(e, (ParseErrorMsg{c.type, -1, -1}));
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // reporting is the caller's
        // The same object is evaluated again after the throw, so a failed evaluation must not
        // leave state behind that spoils the next one.
        f.SetValueAt(0, c.valid);
        EXPECT_NO_THROW(f.Evaluate());
    }
}

TEST(ExpressionValue, RandomNumbersStayInTheirRange)
{
    FunctionInterpreter unit("rand()");
    FunctionInterpreter six("RAND(6)");
    FunctionInterpreter follows("rand(n)");
    // A negative argument turns the range around: with n = -2 the draws lie between -2 and 0.
    follows.SetValueOf("n", -2);
    // The bounds start at the opposite ends of the range so that the draws can pull them apart.
    double lowest = 6, highest = 0;
    for (int i = 0; i < 2000; ++i) {
        const double u = unit.Evaluate();
        EXPECT_GE(u, 0.0);
        EXPECT_LE(u, 1.0);
        const double s = six.Evaluate();
        lowest = std::min(lowest, s);
        highest = std::max(highest, s);
        const double n = follows.Evaluate();
        EXPECT_LE(n, 0.0);
        EXPECT_GE(n, -2.0);
    }
    EXPECT_GE(lowest, 0.0);
    EXPECT_LE(highest, 6.0);
    EXPECT_LT(lowest, 1.0);  // the draws spread over the range
    // If the draws are even over 0 to 6, the chance that none of 2000 exceeds 5 is (5/6)^2000,
    // practically zero, so bad luck will not fail the test.
    EXPECT_GT(highest, 5.0);
}

} // namespace
