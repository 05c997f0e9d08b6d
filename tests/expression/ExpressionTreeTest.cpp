// Printing, simplification, derivatives, copies, comparison and the variable table.

#include "ExpressionTestSupport.h"

#include "expression/Constant.h"
#include "expression/FunctionParser.h"
#include "expression/OperationParser.h"
#include "expression/RandomFunction.h"
#include "expression/Variable.h"

#include <cmath>
#include <typeinfo>

namespace {

// Checks the node tree that a text becomes, mostly through its printed form, which shows grouping
// and simplification at once. Constructing a FunctionInterpreter reads the text, folds constant
// parts, applies the rewrite rules and fills a variable table through which values are set.
// Derivatives and copies come out as separate trees owned by the caller; ReplaceChild has to bind
// them to an interpreter's table before their variables can be read. Later tests build nodes
// directly through a Parser's factory methods and check types, parent links and refusals.
struct PrintCase {
    const char* text;
    const char* printed;
};

// Numbers print with three significant digits, hence 1e+03 for 1000 and 3.14 for PI. x + x + x
// becomes 2 * x + x because the inner sum is rewritten first and 2 * x then no longer matches x. x
// && 1 and x || 0 stay, since they yield 0 or 1 and not x: for x = 3, x && 1 is 1. Two rand(2)
// calls are separate draws, so their difference is not reduced to 0.
const PrintCase kPrintedForms[] = {
    // wrapping by precedence; equal precedence wraps too
    {"2*sin(x)+1", "= 2 * SIN( x ) + 1"}, {"(a-b)-c", "= ( a - b ) - c"}, {"a-(b-c)", "= a - ( b - c )"},
    {"a*(b+c)", "= a * ( b + c )"}, {"-x^2", "= NEG( x ^ 2 )"}, {"-x*y", "= NEG( x ) * y"},
    {"!x + ~y", "= !( x ) + ~( y )"}, {"a<b==c", "= a < b == c"}, {"a||b&&c", "= a || b && c"},
    {"a !& b", "= a !& b"}, {"x+1", "= x + 1"}, {"=x+1", "= x + 1"}, {"rand(n)", "= RAND( n )"},
    {"rand(6)", "= RAND(  )"}, {"rand()", "= RAND(  )"}, {"1000*x", "= 1e+03 * x"}, {"PI", "= 3.14"},
    {"0.0001234*x", "= 0.000123 * x"}, {"1 + 2", "= 3"}, {"2*PI", "= 6.28"},
    // the rewrite rules, one pass
    {"x + 0", "= x"}, {"0 + x", "= x"}, {"x * 1", "= x"}, {"1 * x", "= x"}, {"x - 0", "= x"},
    {"x ^ 1", "= x"}, {"x * 0", "= 0"}, {"0 * x", "= 0"}, {"0 / x", "= 0"}, {"x - x", "= 0"},
    {"x % x", "= 0"}, {"x / x", "= 1"}, {"x ^ 0", "= 1"}, {"x == x", "= 1"}, {"x <= x", "= 1"},
    {"x >= x", "= 1"}, {"x < x", "= 0"}, {"x > x", "= 0"}, {"x != x", "= 0"}, {"0 ^ x", "= 0"},
    {"1 ^ x", "= 1"}, {"x + x", "= 2 * x"}, {"x * x", "= x ^ 2"}, {"x + x + x", "= 2 * x + x"},
    {"0 - x", "= NEG( x )"}, {"2 * 3 + x", "= 6 + x"}, {"(1 + 1) * x", "= 2 * x"}, {"(2 - 1) * x", "= x"},
    {"x && 0", "= 0"}, {"0 && x", "= 0"}, {"x || 1", "= 1"}, {"3 || x", "= 1"}, {"x && 1", "= x && 1"},
    {"x || 0", "= x || 0"}, {"x | -1", "= -1"}, {"x | 0", "= x"}, {"0 | x", "= x"}, {"x !& 0", "= x"},
    {"0 !& x", "= x"}, {"x & x", "= x"}, {"sin(x) + sin(x)", "= 2 * SIN( x )"},
    {"rand(2) + 0", "= RAND(  )"}, {"rand(2) - rand(2)", "= RAND(  ) - RAND(  )"},
    {"(x+1) * (x+1)", "= ( x + 1 ) ^ 2"}, {"sin(2*3) * x", "= -0.279 * x"},
    {"((x))", "= x"}, {"( x )", "= x"}, {"(a)+(b)", "= a + b"}, {"sin (x)", "= SIN( x )"},
    {"-2*3", "= -6"}, {"2^3^2", "= 64"},
    // a constant part built around a rule's copy is folded by evaluation
    {"(x+x) & 0", "= 0"}, {"0 & (x*x)", "= 0"}, {"((x+x) & 0) + y", "= y"},
    {"sin((x*x) & 0) - y", "= NEG( y )"},
};

TEST(ExpressionTree, PrintedAndSimplifiedForms)
{
    for (const PrintCase& c : kPrintedForms) {
        SCOPED_TRACE(c.text);
        FunctionInterpreter f(c.text);
        EXPECT_EQ(f.ToString(), c.printed);
    }
}

TEST(ExpressionTree, RulesThatReturnAnOperandKeepItsValue)
{
    // x | 0 is replaced by the node for x itself, so the integer conversion of | disappears and
    // 2.5 survives. With two constants the operator is evaluated instead: 2.5 is cut to 2, and 2 |
    // 0 is 2.
    FunctionInterpreter f("x | 0");
    ASSERT_NE(dynamic_cast<const Variable*>(f.Root()), nullptr);
    f.SetValueAt(0, 2.5);
    EXPECT_EQ(f.Evaluate(), 2.5);
    FunctionInterpreter folded("2.5 | 0");
    EXPECT_EQ(folded.Evaluate(), 2.0);
}

TEST(ExpressionTree, SimplifiedNodesHangFromTheirParents)
{
    // The rules turn x + 0 into x, 1 * y into y and the sum with 0 into its left operand, which
    // leaves x * y - z. The surviving operands move up to new owners, so their parent pointers
    // have to be set again; the checks below walk those links from the interpreter down.
    FunctionInterpreter f("(x + 0) * (1 * y) + 0 - z");
    EXPECT_EQ(f.ToString(), "= x * y - z");
    const auto* minus = dynamic_cast<const MinusOperator*>(f.Root());
    ASSERT_NE(minus, nullptr);
    EXPECT_EQ(minus->parent, &f);
    EXPECT_EQ(minus->left->parent, minus);
    const auto* times = dynamic_cast<const MultiplyOperator*>(minus->left.get());
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->left->parent, times);
    EXPECT_EQ(times->right->parent, times);
}

struct DerivativeCase {
    const char* text;
    const char* variable;
    const char* printed;
};

// The expected shapes keep the inner derivative even when it is 0 or 1: sin(x) by y gives 0 * COS(
// x ), and x*y by x gives 1 * y + x * 0. A changed order of factors fails here although the value
// would be equal.
const DerivativeCase kDerivatives[] = {
    {"sin(x)", "x", "1 * COS( x )"}, {"sin(x)", "y", "0 * COS( x )"}, {"ln(x)", "x", "1 / x"},
    {"log(x)", "x", "1 / ( x * 2.3 )"}, {"exp(x)", "x", "EXP( x ) * 1"},
    {"sqrt(x)", "x", "1 / ( SQRT( x ) * 2 )"}, {"-x", "x", "NEG( 1 )"}, {"cos(x)", "x", "1 * NEG( SIN( x ) )"},
    {"tan(x)", "x", "1 * SEC( x ) ^ 2"}, {"sec(x)", "x", "( 1 * SEC( x ) ) * TAN( x )"},
    {"csc(x)", "x", "NEG( ( 1 * CSC( x ) ) * COT( x ) )"}, {"cot(x)", "x", "NEG( 1 * CSC( x ) ^ 2 )"},
    {"asin(x)", "x", "1 / SQRT( 1 - x ^ 2 )"}, {"acos(x)", "x", "NEG( 1 ) / SQRT( 1 - x ^ 2 )"},
    {"atan(x)", "x", "1 / ( 1 + x ^ 2 )"}, {"asec(x)", "x", "1 / ( x * SQRT( x ^ 2 - 1 ) )"},
    {"acsc(x)", "x", "NEG( 1 ) / ( x * SQRT( x ^ 2 - 1 ) )"}, {"acot(x)", "x", "NEG( 1 ) / ( x ^ 2 + 1 )"},
    {"sinh(x)", "x", "1 * COSH( x )"}, {"cosh(x)", "x", "1 * SINH( x )"},
    {"tanh(x)", "x", "1 * SECH( x ) ^ 2"}, {"sech(x)", "x", "NEG( ( 1 * SECH( x ) ) * TANH( x ) )"},
    {"csch(x)", "x", "NEG( ( 1 * CSCH( x ) ) * COTH( x ) )"}, {"coth(x)", "x", "NEG( 1 ) * CSCH( x ) ^ 2"},
    {"x+y", "x", "1 + 0"}, {"x-y", "y", "0 - 1"}, {"x*y", "x", "1 * y + x * 0"},
    {"x/y", "x", "( 1 * y - x * 0 ) / y ^ 2"},
    {"x^y", "x", "1 * ( y * x ^ ( y - 1 ) ) + x ^ y * ( 0 * LN( x ) )"},
    {"2*sin(x)+1", "x", "( 0 * SIN( x ) + 2 * ( 1 * COS( x ) ) ) + 0"}, {"3", "x", "0"},
};

TEST(ExpressionTree, DerivativesHaveTheirExactShapes)
{
    for (const DerivativeCase& c : kDerivatives) {
        SCOPED_TRACE(std::string(c.text) + " by " + c.variable);
        FunctionInterpreter f(c.text);
        // The derivative is a bare node, so it prints without the leading = of an interpreter.
        EXPECT_EQ(f.Derivative(c.variable)->ToString(), c.printed);
    }
}

TEST(ExpressionTree, NodesWithoutDerivativeRaiseError10)
{
    // The last text has a differentiable left term, so it shows that one unsupported node makes
    // the derivative of the whole sum fail.
    for (const char* text : {"abs(x)", "rand(x)", "!x", "~x", "ceil(x)", "floor(x)", "x%y", "x<y", "x>y",
                             "x==y", "x!=y", "x<=y", "x>=y", "x&&y", "x||y", "x&y", "x|y", "x!&y",
                             "sin(x) + abs(x)"}) {
        SCOPED_TRACE(text);
        FunctionInterpreter f(text);
        try {
            f.DerivativeAt(0);
            ADD_FAILURE() << "no error";
        } catch (const ParseErrorMsg& e) {
            EXPECT_EQ(e, (ParseErrorMsg{10, -1, -1}));
        }
    }
}

TEST(ExpressionTree, DerivativeIsEvaluatedOnceInstalled)
{
    FunctionInterpreter f("x^3");
    FunctionInterpreter holder("x");
    // Once installed, the derivative reads x from the holder's table, so the values below are set
    // on holder and not on f.
    ASSERT_TRUE(holder.ReplaceChild(holder.Root(), f.DerivativeAt(0)));
    holder.SetValueOf("x", 2);
    // By the x^y rule the tree is 1 * (3 * x^(3 - 1)) + x^3 * (0 * LN(x)), which at x = 2 gives 12
    // + 8 * 0 = 12.
    EXPECT_DOUBLE_EQ(holder.Evaluate(), 12);
    // Not simplified: the zero factor does not remove LN(x), which fails for x <= 0.
    holder.SetValueOf("x", -1);
    EXPECT_THROW(holder.Evaluate(), ParseErrorMsg);
}

TEST(ExpressionTree, DerivativeErrorsForNamelessVariablesAndBadIndices)
{
    Variable nameless("");
    // An empty name is refused on either side, as the variable's own name or as the one to
    // differentiate by.
    EXPECT_THROW(nameless.Derivative("x"), ParseErrorMsg);
    Variable named("x");
    EXPECT_THROW(named.Derivative(""), ParseErrorMsg);
    EXPECT_EQ(named.ToString(), "x");
    EXPECT_EQ(nameless.ToString(), "variable name???");
    FunctionInterpreter f("x + y");
    try {
        // Valid indices here are 0 and 1; the first one past the table raises error 19, the same
        // as reading an unknown name.
        f.DerivativeAt(2);
        ADD_FAILURE() << "no error";
    } catch (const ParseErrorMsg& e) {
        EXPECT_EQ(e, (ParseErrorMsg{19, -1, -1}));
    }
    // named is not a node of f, so the match goes by name: 1 for x plus 0 for y.
    EXPECT_EQ(f.DerivativeFor(named)->ToString(), "1 + 0");
}

TEST(ExpressionTree, CopiesAreUnboundUntilInstalled)
{
    FunctionInterpreter source("2*x + y");
    std::unique_ptr<Parser> copy = source.CopyRoot();
    EXPECT_TRUE(copy->Equals(*source.Root()));
    EXPECT_TRUE(source.Equals(*copy));
    EXPECT_EQ(copy->ToString(), "2 * x + y");
    // Evaluating an unbound copy fails instead of reading a table that is not there.
    EXPECT_THROW(copy->Evaluate(), ParseErrorMsg);

    FunctionInterpreter target("y - z");
    target.SetValueOf("y", 10);
    ASSERT_TRUE(target.ReplaceChild(target.Root(), std::move(copy)));
    // y keeps its slot, x is appended; z stays in the table though no node uses it.
    ASSERT_EQ(target.VariableCount(), 3);
    EXPECT_STREQ(target.VariableName(0), "y");
    EXPECT_STREQ(target.VariableName(1), "z");
    EXPECT_STREQ(target.VariableName(2), "x");
    target.SetValueOf("x", 3);
    // 2 * 3 + 10 = 16: y takes the value already stored in target's slot 0, so installing a tree
    // must keep the existing values.
    EXPECT_DOUBLE_EQ(target.Evaluate(), 16);
    // Setting x in target leaves the source alone; its variables still have their initial value 0.
    EXPECT_DOUBLE_EQ(source.Evaluate(), 0);
}

TEST(ExpressionTree, ReplaceChildRefusesAForeignOldRoot)
{
    FunctionInterpreter f("x + 1");
    FunctionInterpreter other("y");
    std::unique_ptr<Parser> replacement = std::make_unique<Constant>(4.0);
    // std::move is only a cast, so ownership passes only if ReplaceChild takes the pointer. A
    // refused call has to leave it with the caller and the tree unchanged.
    EXPECT_FALSE(f.ReplaceChild(other.Root(), std::move(replacement)));
    ASSERT_NE(replacement, nullptr); // still the caller's
    EXPECT_EQ(f.ToString(), "= x + 1");
}

TEST(ExpressionTree, StructuralComparison)
{
    // Besides returning the result, this checks for each pair that DiffersFromInterpreter is the
    // exact negation of EqualsInterpreter.
    auto equal = [](const char* a, const char* b) {
        FunctionInterpreter fa(a), fb(b);
        const bool equals = fa.EqualsInterpreter(fb);
        EXPECT_EQ(fa.DiffersFromInterpreter(fb), !equals) << a << " / " << b;
        return equals;
    };
    EXPECT_TRUE(equal("x+1", "x + 1"));
    EXPECT_TRUE(equal("sin(x)*y", "SIN( x ) * y"));
    // Folding happens during construction, so 2*3 is already the constant 6 when the trees are
    // compared.
    EXPECT_TRUE(equal("2*3", "6"));
    // Operands are compared in order; having the same value does not make 1+x match x+1.
    EXPECT_FALSE(equal("x+1", "1+x"));
    // Variable names are case-sensitive, unlike function names such as sin and SIN.
    EXPECT_FALSE(equal("x", "X"));
    EXPECT_FALSE(equal("x+1", "x-1"));
    EXPECT_FALSE(equal("sin(x)", "cos(x)"));
    EXPECT_FALSE(equal("rand()", "rand()"));

    FunctionInterpreter r("rand() * x");
    const auto* times = dynamic_cast<const MultiplyOperator*>(r.Root());
    ASSERT_NE(times, nullptr);
    // A random node differs even from itself, because two evaluations may give different numbers.
    // Treating it as equal would let a rule such as x - x = 0 remove draws.
    EXPECT_FALSE(times->left->Equals(*times->left));
    EXPECT_TRUE(times->left->Differs(*times->left));
}

TEST(ExpressionTree, VariableTable)
{
    FunctionInterpreter f("b*a + a");
    // Slots are given in order of first appearance, so b is 0 and a is 1, and the second a reuses
    // its slot.
    ASSERT_EQ(f.VariableCount(), 2);
    EXPECT_STREQ(f.VariableName(0), "b");
    EXPECT_STREQ(f.VariableName(1), "a");
    EXPECT_EQ(f.VariableName(-1), nullptr);
    EXPECT_EQ(f.VariableName(2), nullptr);
    EXPECT_EQ(f.FindVariable("a"), 1);
    EXPECT_EQ(f.FindVariable("A"), -1);
    // Setting through a bad index or an unknown name returns false, while reading an unknown name
    // throws error 19 further down.
    EXPECT_FALSE(f.SetValueAt(2, 5.0));
    EXPECT_FALSE(f.SetValueAt(-1, 5.0));
    EXPECT_FALSE(f.SetValueOf("c", 5.0));
    EXPECT_TRUE(f.SetValueAt(0, 3.0));
    EXPECT_TRUE(f.SetValueOf("a", 2.0));
    EXPECT_EQ(f.ValueOf("b"), 3.0);
    EXPECT_EQ(f.ValueAt(1), 2.0);
    EXPECT_DOUBLE_EQ(f.Evaluate(), 8.0);
    try {
        f.ValueOf("c");
        ADD_FAILURE() << "no error";
    } catch (const ParseErrorMsg& e) {
        EXPECT_EQ(e, (ParseErrorMsg{19, -1, -1}));
    }
    EXPECT_EQ(f.FindOrAddVariable("a"), 1);
    // An unknown name gets the next free slot with the value 0; the known name above keeps its
    // index.
    EXPECT_EQ(f.FindOrAddVariable("c"), 2);
    EXPECT_EQ(f.ValueAt(2), 0.0);

    // The table keeps x although x - x was reduced to 0, so a constant expression can still have a
    // nonzero variable count.
    FunctionInterpreter vanished("x - x");
    EXPECT_EQ(vanished.VariableCount(), 1);
    EXPECT_TRUE(vanished.IsConstant());

    FunctionInterpreter constant("2*PI");
    EXPECT_EQ(constant.VariableCount(), 0);
    EXPECT_TRUE(constant.Root()->IsConstantNode());
}

TEST(ExpressionTree, FactoriesBuildTheNumberedNodes)
{
    Parser factory;
    for (int type = 1; type <= 29; ++type) {
        SCOPED_TRACE(type);
        std::unique_ptr<Parser> node = factory.MakeFunction(type, std::make_unique<Variable>("x"));
        // Type 7 yields a RandomFunction, which is checked by its exact type and skips the
        // FunctionParser checks below.
        if (type == 7) {
            EXPECT_EQ(typeid(*node), typeid(RandomFunction));
            continue;
        }
        const auto* function = dynamic_cast<const FunctionParser*>(node.get());
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->FunctionType(), type);
        EXPECT_EQ(function->child->parent, function);
    }
    // Numbers 1, 2, 17 and 21 are left out: 2, 17 and 21 take a single operand and build function
    // nodes, as checked next, and 1 raises error 25.
    for (int type : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20}) {
        SCOPED_TRACE(type);
        std::unique_ptr<Parser> node =
            factory.MakeOperator(type, std::make_unique<Variable>("x"), std::make_unique<Variable>("y"));
        const auto* operation = dynamic_cast<const OperationParser*>(node.get());
        ASSERT_NE(operation, nullptr);
        EXPECT_EQ(operation->OperatorType(), type);
    }
    const std::pair<int, int> prefixes[] = {{2, 6}, {17, 26}, {21, 27}};
    for (auto [operatorType, functionType] : prefixes) {
        // A prefix operator gets a null left operand and takes its operand on the right.
        auto node = factory.MakeOperator(operatorType, nullptr, std::make_unique<Variable>("x"));
        EXPECT_EQ(dynamic_cast<const FunctionParser&>(*node).FunctionType(), functionType);
    }
    // Returns the type of the error the call raises, or -1 if it raises none, so a missing error
    // shows up as a mismatch.
    auto raised = [](auto&& make) {
        try {
            make();
        } catch (const ParseErrorMsg& e) {
            return e.type;
        }
        return -1;
    };
    // 0 and 30 lie just outside the function types 1 to 29 built above.
    EXPECT_EQ(raised([&] { factory.MakeFunction(0, std::make_unique<Constant>(1.0)); }), 24);
    EXPECT_EQ(raised([&] { factory.MakeFunction(30, std::make_unique<Constant>(1.0)); }), 24);
    EXPECT_EQ(raised([&] { factory.MakeOperator(1, std::make_unique<Constant>(1.0), std::make_unique<Constant>(1.0)); }), 25);
    EXPECT_EQ(raised([&] { factory.MakeOperator(22, std::make_unique<Constant>(1.0), std::make_unique<Constant>(1.0)); }), 25);
    // A missing operand raises error 20, the type also used for an empty expression. Operator 2
    // may lack its left operand but not its right one.
    EXPECT_EQ(raised([&] { factory.MakeOperator(3, nullptr, std::make_unique<Constant>(1.0)); }), 20);
    EXPECT_EQ(raised([&] { factory.MakeOperator(2, nullptr, nullptr); }), 20);
    EXPECT_EQ(raised([&] { SinFunction s(std::unique_ptr<Parser>{}); }), 20);
    EXPECT_EQ(raised([&] { factory.Copy(); }), 10);
    EXPECT_EQ(factory.ToString(), "NULL PARSER");
}

TEST(ExpressionTree, RandomFunctionFoldsAConstantArgumentIntoItsRange)
{
    Parser factory;
    auto folded = factory.MakeFunction(7, std::make_unique<Constant>(6.0));
    const auto& random = dynamic_cast<const RandomFunction&>(*folded);
    // The constant 6 is kept as a plain number in range and no argument node remains, which is why
    // rand(6) prints as RAND(  ).
    EXPECT_EQ(random.argument, nullptr);
    EXPECT_EQ(random.range, 6.0);
    auto copy = folded->Copy();
    EXPECT_EQ(dynamic_cast<const RandomFunction&>(*copy).range, 6.0);

    FunctionInterpreter kept("rand(n)");
    const auto& withArgument = dynamic_cast<const RandomFunction&>(*kept.Root());
    ASSERT_NE(withArgument.argument, nullptr);
    EXPECT_EQ(withArgument.argument->parent, &withArgument);

    // An argument that is not constant although a part of it is: the copy must not
    // evaluate that part, whose variables an unbound copy cannot read.
    FunctionInterpreter partlyConstant("RAND((x^0+1)*y)");
    std::unique_ptr<Parser> copied;
    ASSERT_NO_THROW(copied = partlyConstant.CopyRoot());
    const auto& copiedRandom = dynamic_cast<const RandomFunction&>(*copied);
    // The copy needs its own argument node whose parent is the copied function; a link to the
    // original would dangle once that is destroyed.
    ASSERT_NE(copiedRandom.argument, nullptr);
    EXPECT_EQ(copiedRandom.argument->parent, &copiedRandom);
    EXPECT_EQ(copied->ToString(), partlyConstant.Root()->ToString());
}

} // namespace
