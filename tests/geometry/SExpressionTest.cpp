/*
 * Checks an expression text that is compiled into a number and computed from the variables of a
 * handler. Names are resolved when the text is compiled, so each test registers its variables
 * first. It then compiles through the fixture, which keeps the success flag and the captured
 * standard output, and reads the value. A text that did not compile and an evaluation that fails
 * both read as 0.
 */
#include "geometry/SExpression.h"
#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The handler adopts the number, so the returned pointer is for use only while the handler lives
// and must not be deleted by the test.
SAnimatedNumber* AddVariable(SNumberHandler& handler, const std::string& name, double value = 0)
{
    auto* number = new SAnimatedNumber(name);
    handler.Adopt(number);
    EXPECT_TRUE(handler.Register(number)) << name;
    number->SetValue(value);
    return number;
}

class SExpressionTest : public ::testing::Test {
protected:
    // Compiles `text`, keeping what it wrote to the log.
    std::unique_ptr<SExpression> Compile(const std::string& text, const kinovo::AliasList& aliases = {})
    {
        auto expression = std::make_unique<SExpression>(text, handler);
        testing::internal::CaptureStdout();
        compiled = expression->Compile(aliases);
        log = testing::internal::GetCapturedStdout();
        return expression;
    }

    // Outlives the expressions, which are locals of the test bodies and point to numbers held
    // here.
    SNumberHandler handler;
    bool compiled = false;
    std::string log;
};

TEST_F(SExpressionTest, FollowsItsVariableAtEveryRead)
{
    SAnimatedNumber* x = AddVariable(handler, "x", 1.5);
    auto expression = Compile("2*x");
    ASSERT_TRUE(compiled);
    EXPECT_EQ(log, "");
    EXPECT_EQ(expression->Text(), "2*x");
    char text[16];
    EXPECT_EQ(std::string(expression->Describe(text, sizeof text)), "2*x");
    EXPECT_EQ(expression->Value(), 3);
    x->SetValue(-4);
    EXPECT_EQ(expression->Value(), -8);
    expression->SetValue(100);  // ignored
    EXPECT_EQ(expression->Value(), -8);
    ASSERT_EQ(expression->BoundNumbers().size(), 1u);
    EXPECT_EQ(expression->BoundNumbers()[0], x);
}

TEST_F(SExpressionTest, EvaluationErrorGivesZeroSilently)
{
    SAnimatedNumber* x = AddVariable(handler, "x", 0);
    auto expression = Compile("1/x");
    ASSERT_TRUE(compiled);
    // Compile has ended its own capture by now; googletest allows only one capture of standard
    // output at a time.
    testing::internal::CaptureStdout();
    EXPECT_EQ(expression->Value(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The earlier failure leaves no trace: the next read divides 1 by 4 and gives 0.25.
    x->SetValue(4);
    EXPECT_EQ(expression->Value(), 0.25);
}

TEST_F(SExpressionTest, UndeclaredVariableFailsToCompile)
{
    AddVariable(handler, "x");
    auto expression = Compile("x+y");
    EXPECT_FALSE(compiled);
    EXPECT_FALSE(expression->IsCompiled());
    EXPECT_EQ(log, "Variable not declared : y\n");
    EXPECT_EQ(expression->Value(), 0);
}

TEST_F(SExpressionTest, SyntaxErrorWritesTheTextAndTheReport)
{
    auto expression = Compile("2*(x+1");
    EXPECT_FALSE(compiled);
    EXPECT_FALSE(expression->IsCompiled());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(log.rfind("2*(x+1\n", 0), 0u) << log;
    EXPECT_NE(log.find("Unbalanced parenthesis"), std::string::npos) << log;
    EXPECT_EQ(expression->Value(), 0);
}

TEST_F(SExpressionTest, AliasesBindLocalNamesToFullNames)
{
    AddVariable(handler, "theta", 100);
    AddVariable(handler, "arm.theta", 2);
    AddVariable(handler, "base.theta", 3);
    // newest first: an inner body's alias hides the outer one
    const kinovo::AliasList aliases = {{"theta", "arm.theta"}, {"theta", "base.theta"}};
    auto expression = Compile("2*theta", aliases);
    ASSERT_TRUE(compiled);
    // The three candidates give different results: 2*2 = 4 through the first alias, 6 through the
    // second and 200 through the plain variable.
    EXPECT_EQ(expression->Value(), 4);
    EXPECT_EQ(expression->Text(), "2*theta");
}

TEST_F(SExpressionTest, EngineConstantsNeedNoVariable)
{
    auto expression = Compile("PI*1");
    ASSERT_TRUE(compiled);
    EXPECT_EQ(expression->Value(), 3.14159265);  // the engine's PI, nine digits
}

} // namespace
