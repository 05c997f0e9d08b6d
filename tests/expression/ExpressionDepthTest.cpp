// The nesting bound: texts whose tree would be deeper than kMaxExpressionDepth are
// rejected (error 4 at 0, 0) before the parser recurses; trees at the bound are handled
// by every operation on a fraction of the default stack.

#include "ExpressionTestSupport.h"

#include "expression/FunctionParser.h"
#include "expression/OperationParser.h"
#include "expression/ParseSession.h"
#include "expression/RandomFunction.h"

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using kinovo::kMaxExpressionDepth;

// Text shapes whose tree (as parsed, before simplification) is exactly `depth` deep.
std::string SumChain(int depth) // a+b+a+b...: a left spine of depth - 1 operators
{
    std::string text = "a";
    for (int i = 1; i < depth; ++i)
        text += i % 2 ? "+b" : "+a";
    return text;
}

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

std::string PowerChain(int depth) // x^y^x^y...
{
    std::string text = "x";
    for (int i = 1; i < depth; ++i)
        text += i % 2 ? "^y" : "^x";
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

int ParsedDepth(const std::string& text)
{
    Parser parser;
    const char* base = text.c_str();
    const TextRange range{base, base, base + text.size() - 1, nullptr};
    return TreeDepth(*parser.Parse(range));
}

using Shape = std::string (*)(int);
const Shape kShapes[] = {SumChain, NestedCalls, NestedProducts, NestedNegations, PowerChain};

TEST(ExpressionDepth, EstimateMatchesTheParsedTree)
{
    const char* texts[] = {
        "x", "-x", "2*sin(x)+1", "-x^2", "-x*y", "a<b==c", "a||b&&c", "a|b!&c&d", "!x+1", "~x*2",
        "((x))", "(a)+(b)", "sin (x)", "rand()", "rand(n)", "rand(n+1)*2", "2e-3*x", "k2e-1+1",
        "a*-b+c", "2*+x", "-(-x)", "((a+b)*(c-d))/e^f^g", "atan(x)+ln(-x*(y+z))",
        "1 - -1", "a==b<=c", "sin(cos(tan(x)))*(1+(2+(3+(4+x))))",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(kinovo::EstimateNestingDepth(text, text + std::char_traits<char>::length(text) - 1),
                  ParsedDepth(text));
    }
    for (Shape shape : kShapes) {
        for (int depth : {1, 2, 3, 7, 50}) {
            const std::string text = shape(depth);
            SCOPED_TRACE(text);
            EXPECT_EQ(ParsedDepth(text), depth);
            EXPECT_EQ(kinovo::EstimateNestingDepth(text.data(), text.data() + text.size() - 1), depth);
        }
    }
}

TEST(ExpressionDepth, TextsJustBeyondTheBoundAreRejected)
{
    for (Shape shape : kShapes) {
        SCOPED_TRACE(shape(5));
        EXPECT_FALSE(ConstructionError(shape(kMaxExpressionDepth)).has_value());
        const auto error = ConstructionError(shape(kMaxExpressionDepth + 1));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, (ParseErrorMsg{4, 0, 0}));
    }
}

TEST(ExpressionDepth, LongAndDeepTextsFailCleanly)
{
    // A flat text of 30,000 terms, as a geometry token of 65,535 characters may hold.
    std::string flat = "1";
    for (int i = 0; i < 30000; ++i)
        flat += "+1";
    EXPECT_EQ(ConstructionError(flat), (ParseErrorMsg{4, 0, 0}));
    // Its syntax error lies beyond the bound too.
    EXPECT_EQ(ConstructionError(flat + "+"), (ParseErrorMsg{4, 0, 0}));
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

// Runs `work` on a thread whose stack is a quarter of the default 8 MiB; overflowing it
// would crash the test.
void RunOnSmallStack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 2u << 20), 0);
    pthread_t thread;
    auto* job = const_cast<std::function<void()>*>(&work);
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      (*static_cast<std::function<void()>*>(argument))();
                      return nullptr;
                  },
                  job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(ExpressionDepth, EveryOperationHandlesATreeAtTheBound)
{
    for (Shape shape : kShapes) {
        const std::string text = shape(kMaxExpressionDepth);
        SCOPED_TRACE(text.substr(0, 20));
        std::string printed, copyPrinted, derivativeStart;
        bool copyEquals = false;
        bool evaluated = false;
        RunOnSmallStack([&] {
            FunctionInterpreter f(text);
            for (int i = 0; i < f.VariableCount(); ++i)
                f.SetValueAt(i, 0.5);
            f.Evaluate();
            evaluated = true;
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
