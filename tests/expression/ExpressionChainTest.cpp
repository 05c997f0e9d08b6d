// Long flat chains of operators of one precedence, as symbolic tools write equations of
// motion: read, simplified, evaluated (compiled and by walking the tree), printed,
// copied, compared and differentiated in time linear in their length, on a small stack.

#include "ExpressionTestSupport.h"

#include "common/EvaluationOutcome.h"
#include "expression/ExpressionRules.h"
#include "expression/OperationParser.h"
#include "expression/Variable.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kTerms = 100000;

using kinovo::test::Observe;
using kinovo::test::SameOutcome;

// A chain of `terms` operands: operand i is a for even i and b for odd i; the operator
// before operand i is ops[i % ops.size()].
struct Chain {
    std::vector<std::string> ops;
    std::string a;
    std::string b;

    const std::string& Operand(int i) const { return i % 2 == 0 ? a : b; }
    const std::string& Operator(int i) const { return ops[static_cast<std::size_t>(i) % ops.size()]; }

    std::string Text(int terms) const
    {
        std::string text = Operand(0);
        for (int i = 1; i < terms; ++i)
            text += Operator(i) + Operand(i);
        return text;
    }

    // As printed: every link wraps its left operand, whose precedence is its own.
    std::string Printed(int terms) const
    {
        std::string text = "= ";
        for (int i = 2; i < terms; ++i)
            text += "( ";
        text += Operand(0) + " " + Operator(1) + " " + Operand(1);
        for (int i = 2; i < terms; ++i)
            text += " ) " + Operator(i) + " " + Operand(i);
        return text;
    }
};

double Apply(const std::string& op, double l, double r)
{
    if (op == "+") return l + r;
    if (op == "-") return l - r;
    if (op == "*") return l * r;
    if (op == "/") return l / r;
    if (op == "%") return kinovo::Modulus(l, r);
    if (op == "^") return kinovo::Power(l, r);
    if (op == "<") return l < r;
    if (op == ">=") return l >= r;
    if (op == "==") return l == r;
    if (op == "&&") return l != 0 && r != 0;
    if (op == "||") return l != 0 || r != 0;
    if (op == "&") return kinovo::BitwiseAnd(l, r);
    ADD_FAILURE() << "no rule for " << op;
    return 0;
}

// The value of the chain, left to right: a - b + c is (a - b) + c.
double LeftFold(const Chain& chain, int terms, double a, double b)
{
    double value = a;
    for (int i = 1; i < terms; ++i)
        value = Apply(chain.Operator(i), value, i % 2 == 0 ? a : b);
    return value;
}

struct ChainCase {
    const char* name;
    Chain chain;
    double x;
    double y;
};

// Operands of each case differ, so that no rewrite rule applies to the chain; the values
// keep the running value finite.
const ChainCase kChains[] = {
    {"sum", {{"+"}, "x", "y"}, 1.5, 0.25},
    {"sums and differences", {{"-", "+"}, "x", "y"}, 1.5, 0.25},
    {"differences", {{"-"}, "x", "y"}, 1.5, 0.25},
    {"products and quotients", {{"*", "/"}, "x", "y"}, 1.5625, 1.25},
    {"quotients and remainders", {{"/", "%", "*"}, "x", "y"}, 7.5, 2.0},
    {"powers", {{"^"}, "x", "y"}, 2.0, 0.5},
    {"comparisons", {{"<", ">="}, "x", "y"}, 0.5, 0.25},
    {"equalities", {{"=="}, "x", "y"}, 1.0, 1.0},
    {"conjunctions", {{"&&"}, "x", "y"}, 2.0, 3.0},
    {"disjunctions", {{"||"}, "x", "y"}, 0.0, 0.0},
    {"bitwise ands", {{"&"}, "x", "y"}, 7.0, 5.0},
};

TEST(ExpressionChain, EveryKindOfChainIsReadEvaluatedPrintedAndCopied)
{
    for (const ChainCase& c : kChains) {
        SCOPED_TRACE(c.name);
        const std::string text = c.chain.Text(kTerms);
        RunOnSmallStack([&] {
            FunctionInterpreter f(text);
            ASSERT_EQ(f.VariableCount(), 2);
            Assign(f, {{"x", c.x}, {"y", c.y}});
            const double expected = LeftFold(c.chain, kTerms, c.x, c.y);
            EXPECT_EQ(f.Evaluate(), expected);
            EXPECT_EQ(f.Root()->Evaluate(), expected);

            const std::string printed = f.ToString();
            EXPECT_EQ(printed, c.chain.Printed(kTerms));
            std::unique_ptr<Parser> copy = f.CopyRoot();
            EXPECT_TRUE(copy->Equals(*f.Root()));
            EXPECT_FALSE(copy->Differs(*f.Root()));
            EXPECT_EQ("= " + copy->ToString(), printed);

            // A change at either end of the chain is seen.
            auto* top = OperationParser::Link(copy.get());
            ASSERT_NE(top, nullptr);
            OperationParser* bottom = top;
            while (OperationParser* below = OperationParser::Link(bottom->left.get()))
                bottom = below;
            ASSERT_TRUE(bottom->ReplaceChild(bottom->left.get(), std::make_unique<Variable>("z")));
            EXPECT_FALSE(f.Root()->Equals(*copy));
            EXPECT_TRUE(f.Root()->Differs(*copy));
            ASSERT_TRUE(bottom->ReplaceChild(bottom->left.get(), std::make_unique<Variable>(c.chain.a)));
            EXPECT_TRUE(f.Root()->Equals(*copy));
            ASSERT_TRUE(top->ReplaceChild(top->right.get(), std::make_unique<Variable>("z")));
            EXPECT_FALSE(f.Root()->Equals(*copy));
        });
    }
}

TEST(ExpressionChain, OperatorsOfOnePrecedenceAssociateToTheLeft)
{
    const struct {
        const char* text;
        double value;
        const char* printed;
    } cases[] = {
        {"a - b - c", 10 - 4 - 2, "= ( a - b ) - c"},
        {"a - b + c", 10 - 4 + 2, "= ( a - b ) + c"},
        {"a + b - c", 10 + 4 - 2, "= ( a + b ) - c"},
        {"a / b / c", 10.0 / 4 / 2, "= ( a / b ) / c"},
        {"a / b * c", 10.0 / 4 * 2, "= ( a / b ) * c"},
        {"a % b * c", 10 % 4 * 2, "= ( a % b ) * c"},
        {"a ^ b ^ c", 1e8, "= ( a ^ b ) ^ c"},
        {"a - b * c - a / b", 10 - 4 * 2 - 10.0 / 4, "= ( a - b * c ) - a / b"},
        {"a < b >= c", 0 >= 2, "= ( a < b ) >= c"},
        {"a - (b - c)", 10 - (4 - 2), "= a - ( b - c )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FunctionInterpreter f(c.text);
        Assign(f, {{"a", 10}, {"b", 4}, {"c", 2}});
        EXPECT_EQ(f.Evaluate(), c.value);
        EXPECT_EQ(f.ToString(), c.printed);
    }
}

TEST(ExpressionChain, HundredThousandTermSumIsDifferentiated)
{
    const Chain sum{{"+", "-"}, "x", "y"};
    RunOnSmallStack([&] {
        FunctionInterpreter f(sum.Text(kTerms));
        for (const char* variable : {"x", "y"}) {
            SCOPED_TRACE(variable);
            std::unique_ptr<Parser> derivative = f.Derivative(variable);
            // Not simplified: one 1 or 0 for each term, in a chain of the same shape.
            const bool byX = variable[0] == 'x';
            const Chain expected{{"+", "-"}, byX ? "1" : "0", byX ? "0" : "1"};
            EXPECT_EQ("= " + derivative->ToString(), expected.Printed(kTerms));
            FunctionInterpreter holder("0");
            ASSERT_TRUE(holder.ReplaceChild(holder.Root(), std::move(derivative)));
            EXPECT_EQ(holder.Evaluate(), LeftFold(expected, kTerms, byX ? 1 : 0, byX ? 0 : 1));
        }
        // Simplified on its own, detached, the derivative folds link by link up to its
        // top, which without a parent cannot replace itself.
        std::unique_ptr<Parser> derivative = f.Derivative("x");
        derivative->Simplify();
        EXPECT_EQ(derivative->ToString(), "5e+04 - 0");
    });
}

TEST(ExpressionChain, LongProductIsDifferentiated)
{
    // d/dx of x*y*x*y...: each term of the derivative carries a copy of the product
    // before it, so the derivative grows with the square of the length.
    constexpr int terms = 500;
    const Chain product{{"*"}, "x", "y"};
    RunOnSmallStack([&] {
        FunctionInterpreter f(product.Text(terms));
        FunctionInterpreter holder("0");
        ASSERT_TRUE(holder.ReplaceChild(holder.Root(), f.Derivative("x")));
        Assign(holder, {{"x", 1}, {"y", 1}});
        EXPECT_EQ(holder.Evaluate(), terms / 2);
        EXPECT_EQ(holder.Root()->Evaluate(), terms / 2);
        Assign(holder, {{"x", 1}, {"y", 0.5}});
        EXPECT_DOUBLE_EQ(holder.Evaluate(), terms / 2 * std::pow(0.5, terms / 2));
        EXPECT_EQ(holder.Root()->Evaluate(), holder.Evaluate());
    });
}

TEST(ExpressionChain, LongChainsAreSimplifiedLinkByLink)
{
    RunOnSmallStack([&] {
        // x*1 + y + 0 + x*1 + y + 0 ...: every x*1 becomes x and every + 0 link goes.
        std::string text = "x*1";
        std::string plain = "x";
        for (int i = 1; i < kTerms; ++i) {
            text += i % 2 ? "+y+0" : "+x*1";
            plain += i % 2 ? "+y" : "+x";
        }
        FunctionInterpreter simplified(text);
        FunctionInterpreter expected(plain);
        EXPECT_TRUE(simplified.EqualsInterpreter(expected));
        EXPECT_EQ(simplified.ToString(), expected.ToString());

        // x*x + y*y + ...: every product becomes a square of its own bound copy.
        std::string products = "x*x";
        std::string squares = "x^2";
        for (int i = 1; i < kTerms; ++i) {
            products += i % 2 ? "-y*y" : "+x*x";
            squares += i % 2 ? "-y^2" : "+x^2";
        }
        FunctionInterpreter rewritten(products);
        FunctionInterpreter written(squares);
        EXPECT_TRUE(rewritten.EqualsInterpreter(written));
        Assign(rewritten, {{"x", 3}, {"y", 2}});
        EXPECT_EQ(rewritten.Evaluate(), kTerms / 2 * (9 - 4));
        EXPECT_EQ(rewritten.Root()->Evaluate(), kTerms / 2 * (9 - 4));

        // A constant chain folds into one Constant.
        std::string ones = "1";
        for (int i = 1; i < kTerms; ++i)
            ones += "+1";
        FunctionInterpreter folded(ones);
        EXPECT_TRUE(folded.Root()->IsConstantNode());
        EXPECT_EQ(folded.Evaluate(), kTerms);
        EXPECT_EQ(folded.ToString(), "= 1e+05");

        // A chain that is constant because of its last factor.
        FunctionInterpreter zero(Chain{{"*"}, "x", "y"}.Text(kTerms) + "*0");
        EXPECT_EQ(zero.ToString(), "= 0");

        // x + x + x ... : only the first link is rewritten; there is no second pass.
        FunctionInterpreter same(Chain{{"+"}, "x", "x"}.Text(kTerms));
        const std::string printed = same.ToString();
        EXPECT_EQ(printed.substr(printed.size() - 6), " ) + x");
        EXPECT_NE(printed.find("( 2 * x + x )"), std::string::npos);
        same.SetValueAt(0, 0.5);
        EXPECT_EQ(same.Evaluate(), kTerms * 0.5);
    });
}

TEST(ExpressionChain, ASumOfManyNamesKeepsThemInTheOrderOfAppearance)
{
    std::string text = "a0";
    for (int i = 1; i < kTerms; ++i)
        text += (i % 3 ? "+a" : "-a") + std::to_string(i);
    FunctionInterpreter f(text);
    ASSERT_EQ(f.VariableCount(), kTerms);
    double expected = 0;
    for (int i = 0; i < kTerms; ++i) {
        const std::string name = "a" + std::to_string(i);
        ASSERT_STREQ(f.VariableName(i), name.c_str());
        ASSERT_EQ(f.FindVariable(name), i);
        ASSERT_TRUE(f.SetValueAt(i, i * 0.5));
        expected = i == 0 ? 0 : i % 3 ? expected + i * 0.5 : expected - i * 0.5;
    }
    EXPECT_EQ(f.Evaluate(), expected);
    EXPECT_EQ(f.FindVariable("a100000"), -1);
    EXPECT_EQ(f.FindOrAddVariable("b"), kTerms);
    // A name appended twice is found at its first entry, as in a short table.
    f.AddVariable("a7");
    EXPECT_EQ(f.FindVariable("a7"), 7);
    EXPECT_STREQ(f.VariableName(kTerms + 1), "a7");
}

TEST(ExpressionChain, ErrorsInALongChainComeInTheOrderOfEvaluation)
{
    // + * / evaluate their right operand first, the others their left one: along the
    // chain that decides which end's domain error is raised.
    const struct {
        const char* op;
        int error;
    } cases[] = {{"+", 3}, {"*", 3}, {"/", 3}, {"-", 1}, {"^", 1}, {"<", 1}, {"&", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        std::string text = "sqrt(x)";
        for (int i = 2; i < kTerms; ++i)
            text += c.op + std::string("y");
        text += c.op + std::string("ln(x)");
        RunOnSmallStack([&] {
            FunctionInterpreter f(text);
            Assign(f, {{"x", -1}, {"y", 1}});
            const auto compiled = Observe([&] { return f.Evaluate(); });
            ASSERT_TRUE(compiled.failed);
            EXPECT_EQ(compiled.error, (ParseErrorMsg{c.error, -1, -1}));
            EXPECT_TRUE(SameOutcome(compiled, Observe([&] { return f.Root()->Evaluate(); })));
        });
    }
    // Division by zero at the last divisor, which is checked first.
    std::string quotient = "x";
    for (int i = 1; i < kTerms; ++i)
        quotient += i + 1 < kTerms ? "/y" : "/z";
    FunctionInterpreter f(quotient);
    Assign(f, {{"x", 1}, {"y", 1}, {"z", 0}});
    EXPECT_EQ(Observe([&] { return f.Evaluate(); }).error, (ParseErrorMsg{0, -1, -1}));
    EXPECT_EQ(Observe([&] { return f.Root()->Evaluate(); }).error, (ParseErrorMsg{0, -1, -1}));
}

} // namespace
