/*
 * Checks the reader that turns a geometry text into a module tree of bodies, components and
 * shapes, whose sizes and frames are numbers. A test registers the variables its text refers to,
 * parses the text, and then walks the tree or compares the captured log. The numbers belong to the
 * handler and the tree only points to them, so a variable changed after parsing shows in the tree
 * at the next read. A failed parse returns -1 and leaves no module, while the numbers it had
 * already made stay with the handler.
 */
#include "geometry/SParser.h"

#include "geometry/ModelNumbers.h"
#include "geometry/SBody.h"
#include "geometry/SExpression.h"
#include "geometry/SModule.h"
#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"
#include "geometry/SShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One handler serves every parse of a test, so a variable registered once is known to the later
// texts too. The module and the log are those of the latest parse.
class SParserTest : public ::testing::Test {
protected:
    SAnimatedNumber* Variable(const std::string& name, double value = 0)
    {
        auto* number = new SAnimatedNumber(name);
        handler.Adopt(number);
        EXPECT_TRUE(handler.Register(number));
        number->SetValue(value);
        return number;
    }

    // Parses `text` as the file "t.geo"; the log lines land in `log`.
    int Parse(const std::string& text)
    {
        std::istringstream stream(text);
        return ParseStream(stream, "t.geo");
    }
    int ParseStream(std::istream& stream, const std::string& name)
    {
        // The parser lives only for this call, so the module and its numbers have to stand on
        // their own once it and the stream are gone.
        SParser parser(stream, name);
        testing::internal::CaptureStdout();
        const int result = parser.Parse(module, handler);
        log = testing::internal::GetCapturedStdout();
        return result;
    }

    // The module body of a successful parse.
    const SBody& Top() const { return *module->bodies.at(0); }
    // A body directly below the module body. The bounds check of at() turns a missing body into a
    // reported exception instead of a bad read.
    const SBody& Body(size_t i) const { return *Top().children.at(i); }

    // Declared before the module so that it is destroyed after it: the shapes and bodies hold
    // plain pointers to numbers owned here.
    SNumberHandler handler;
    std::unique_ptr<SModule> module;
    std::string log;
};

std::string Line(int line, int code, const std::string& text)
{
    return "t.geo(" + std::to_string(line) + ") : error " + std::to_string(code) + ": " + text + "\n";
}

// The general message that names the offending word. It usually comes second, after a line with
// the specific code; where the word itself is the whole problem, both lines are this one, which is
// why many expected logs contain it twice.
std::string Unexpected(int line, const std::string& word)
{
    return Line(line, 101, word + " unexpected at this time");
}

TEST_F(SParserTest, EmptyModuleHasOneEmptyModuleBody)
{
    ASSERT_EQ(Parse("module m { }"), 0);
    EXPECT_EQ(log, "");
    ASSERT_TRUE(module);
    EXPECT_EQ(module->name, "m");
    ASSERT_EQ(module->bodies.size(), 1u);
    const SBody& top = Top();
    // The outermost body carries a reserved name. It also stands in front of the names in the
    // module's own parameter list, as the expected message for "module m (x)" shows.
    EXPECT_EQ(top.fullName, SModule::kModuleBodyName);
    EXPECT_TRUE(top.children.empty() && top.shapes.empty() && top.components.empty());
    ASSERT_TRUE(top.position && top.orientation);
    EXPECT_EQ(top.axisLength, nullptr);
}

TEST_F(SParserTest, ReadsThePendulumExample)
{
    // Registered under its full name before parsing, because a parameter list is refused when body
    // name plus parameter does not name a known number.
    SAnimatedNumber* phi = Variable("arm.phi");
    std::ifstream file(std::string(KINOVO_FIXTURES) + "/geometry/pendulum.geo");
    ASSERT_TRUE(file.is_open());
    ASSERT_EQ(ParseStream(file, "pendulum.geo"), 0) << log;
    EXPECT_EQ(module->name, "pendulum");
    ASSERT_EQ(Top().children.size(), 1u);
    const SBody& arm = Body(0);
    EXPECT_EQ(arm.fullName, "arm");
    ASSERT_NE(arm.axisLength, nullptr);
    EXPECT_EQ(arm.axisLength->Value(), 0.2);

    ASSERT_EQ(arm.shapes.size(), 2u);
    const auto* rod = dynamic_cast<const SCylinder*>(arm.shapes[0].get());
    const auto* bob = dynamic_cast<const SSphere*>(arm.shapes[1].get());
    ASSERT_TRUE(rod && bob);
    EXPECT_EQ(rod->radius->Value(), 0.02);
    EXPECT_EQ(rod->length->Value(), 1.5);
    EXPECT_EQ(rod->position->Get(1), -0.75);
    EXPECT_EQ(rod->orientation->Get(1, 2), -1);
    EXPECT_EQ(bob->color->Get(0), 1);
    EXPECT_EQ(bob->color->Get(1), 0);

    // the orientation follows the variable
    phi->SetValue(std::acos(-1.0) / 2);
    // A quarter turn about z has the rows (0, -1) and (1, 0) in its upper left corner. The
    // tolerance allows for the rounding of the cosine of pi/2.
    EXPECT_NEAR(arm.orientation->Get(0, 0), 0, 1e-12);
    EXPECT_NEAR(arm.orientation->Get(0, 1), -1, 1e-12);
    EXPECT_NEAR(arm.orientation->Get(1, 0), 1, 1e-12);
    phi->SetValue(0);
    EXPECT_NEAR(arm.orientation->Get(0, 0), 1, 1e-12);
}

struct MessageCase {
    const char* text;
    std::string log;
};

TEST_F(SParserTest, ReportsTheFirstErrorAsPrinted)
{
    // The only variable known to the cases below. In a body named top the parameter x therefore
    // resolves, which lets the repeated x and the bad second entry be reached, while y or the
    // module's own x does not.
    Variable("top.x");
    const MessageCase cases[] = {
        {"module m { point { 1, 2, 3 } }", Unexpected(1, "point") + Unexpected(1, "point")},
        {"module m { component c { } }", Unexpected(1, "component") + Unexpected(1, "component")},
        {"module m { showAxis 1 }", Unexpected(1, "showAxis") + Unexpected(1, "showAxis")},
        {"module m { body b { point { 1, 2 } } }",
         Line(1, 100, "Expected \",\" and got \"}\"") + Unexpected(1, "}")},
        {"module m { body b { orient { 1, 2, 3 } } }",
         Line(1, 100, "Expected \",\" and got \"}\"") + Unexpected(1, "}")},
        {"module m { body b x { } }", Line(1, 100, "Expected \"{\" and got \"x\"") + Unexpected(1, "x")},
        {"module m { body top (x, x) { } }",
         Line(1, 104, "Identifier \"x\" specified more than once in parameter list") + Unexpected(1, "x")},
        {"module m { body top (1x) { } }", Line(1, 102, "Illegal identifier \"1x\"") + Unexpected(1, "1x")},
        {"module m { body top (y) { } }",
         Line(1, 103, "Non-existing identifier \"top.y\" in parameter list") + Unexpected(1, "y")},
        {"module m { body top (x, /) { } }", Unexpected(1, "/") + Unexpected(1, "/")},
        {"module m (x) { }",
         Line(1, 103, "Non-existing identifier \"62181_MODULE_BODY_18126.x\" in parameter list") +
             Unexpected(1, "x")},
        {"module m { body b { sphere { radius q } } }",
         Line(1, 105, "Non-existing identifier \"q\" specified") + Unexpected(1, "q")},
        {"module m { body 2b { } }", Line(1, 106, "Illegal identifier \"2b\"") + Unexpected(1, "2b")},
        {"module m { body b { component c { xof { file /tmp/arm.x } } } }",
         Line(1, 106, "Illegal identifier \"/\"") + Unexpected(1, "/")},
        {"module m { body b { sphere", Line(1, 107, "Missing Declaration") + Unexpected(1, "sphere")},
        {"module m { body b { component c", Line(1, 107, "Missing Declaration") + Unexpected(1, "c")},
        {"module m { body b { sphere { radius . } } }",
         Line(1, 110, "Illegal identifier \".\"") + Unexpected(1, ".")},
        {"module m { body b { sphere { radius # } } }",
         Line(1, 110, "Illegal identifier \"#\"") + Unexpected(1, "#")},
        {"module m { body b { sphere { radius 1.5.2 } } }", Unexpected(1, ".2") + Unexpected(1, ".2")},
        {"module m { body b { sphere { radius 2a } } }", Unexpected(1, "a") + Unexpected(1, "a")},
        {"module m { body b { sphere { size 2 } } }", Unexpected(1, "size") + Unexpected(1, "size")},
        {"module m { body b { cylinder { xlength 2 } } }", Unexpected(1, "xlength") + Unexpected(1, "xlength")},
        {"module m { body b { xof { } } }", Unexpected(1, "xof") + Unexpected(1, "xof")},
        {"module m { body b { component c { body d { } } } }", Unexpected(1, "body") + Unexpected(1, "body")},
        {"module m {\n body b {\n  sphere {\n   radius 1\n", Unexpected(5, "")},
        {"module m {\n body b {\n\n  bogus\n }\n}\n", Unexpected(4, "bogus") + Unexpected(4, "bogus")},
    };
    for (const MessageCase& c : cases) {
        // Starts each case without a module, so a result left by an earlier case cannot be
        // mistaken for one of this text.
        module.reset();
        EXPECT_EQ(Parse(c.text), -1) << c.text;
        EXPECT_EQ(module, nullptr) << c.text;
        EXPECT_EQ(log, c.log) << c.text;
    }
}

TEST_F(SParserTest, FailsSilentlyWithoutAModule)
{
    // Without the word "module" followed by a name there is nothing to report on: the result is
    // -1, but the log stays empty, unlike for the errors inside a module.
    for (const char* text : {"", "   // nothing", "body b { }", "module }", "module"}) {
        EXPECT_EQ(Parse(text), -1) << text;
        EXPECT_EQ(module, nullptr) << text;
        EXPECT_EQ(log, "") << text;
    }
}

TEST_F(SParserTest, ExpressionThatDoesNotCompileIsReported)
{
    Variable("x");
    ASSERT_EQ(Parse("module m { body b { sphere { radius 2*y } } }"), -1);
    // Three sources write in turn: the expression names the unknown variable, the parser adds code
    // 111, and the general message quotes the whole expression text as the offending word.
    EXPECT_EQ(log, "Variable not declared : y\n" + Line(1, 111, "Error parsing expression") +
                       Unexpected(1, "2*y"));

    ASSERT_EQ(Parse("module m { body b { sphere { radius 2*(x } } }"), -1);
    EXPECT_EQ(log.rfind("2*(x\n", 0), 0u) << log;
    EXPECT_NE(log.find(Line(1, 111, "Error parsing expression")), std::string::npos) << log;
}

TEST_F(SParserTest, ALongFlatExpressionIsOneNumber)
{
    SAnimatedNumber* x = Variable("x", 0.5);
    // x*2 - x*3 + x*2 - x*3 ...: 10,000 terms in 50,000 characters.
    std::string radius = "x*2";
    // Odd terms subtract x*3 and even ones add x*2, 5,000 of each counting the first, so the sum
    // is 5000*(2x - 3x) = -5000x. That gives -2500 for x = 0.5 and 15000 for x = -3.
    for (int i = 1; i < 10000; ++i)
        radius += i % 2 ? "-x*3" : "+x*2";
    // Only the start of the log is shown on failure, since an error report may quote the huge
    // expression.
    ASSERT_EQ(Parse("module m { body b { sphere { radius " + radius + " } } }"), 0) << log.substr(0, 200);
    const auto* sphere = dynamic_cast<const SSphere*>(Top().children.at(0)->shapes.at(0).get());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->radius->Value(), -2500);
    x->SetValue(-3);
    EXPECT_EQ(sphere->radius->Value(), 15000);
    // A syntax error at its end is reported like any other.
    ASSERT_EQ(Parse("module m { body b { sphere { radius " + radius + "+ } } }"), -1);
    EXPECT_NE(log.find(Line(1, 111, "Error parsing expression")), std::string::npos) << log.substr(0, 200);
}

TEST_F(SParserTest, ShapeDefaultsAndRepeatedProperties)
{
    ASSERT_EQ(Parse("module m { body b { sphere s1 { } sphere { radius 2 radius 3 } block { xlength 2 } "
                    "cylinder { point { 1, 2, 3 } color { 0, 0, 0 } point { 4, 5, 6 } } } }"),
              0)
        << log;
    const SBody& b = Body(0);
    ASSERT_EQ(b.shapes.size(), 4u);
    const auto& s1 = dynamic_cast<const SSphere&>(*b.shapes[0]);
    // An empty block is completed with defaults: radius 1, position at the origin, white color and
    // the identity as orientation.
    EXPECT_EQ(s1.radius->Value(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s1.position->Get(i), 0);
        EXPECT_EQ(s1.color->Get(i), 1);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(s1.orientation->Get(i, j), i == j ? 1 : 0);
    }
    // A repeated property is no error; the later value replaces the earlier one. The same holds
    // for the cylinder's two points below, of which 4, 5, 6 remains.
    EXPECT_EQ(dynamic_cast<const SSphere&>(*b.shapes[1]).radius->Value(), 3);
    const auto& block = dynamic_cast<const SBlock&>(*b.shapes[2]);
    EXPECT_EQ(block.xlength->Value(), 2);
    EXPECT_EQ(block.ylength->Value(), 1);
    EXPECT_EQ(block.zlength->Value(), 1);
    const SShape& cylinder = *b.shapes[3];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cylinder.position->Get(i), 4 + i);
        EXPECT_EQ(cylinder.color->Get(i), 0);
    }
}

TEST_F(SParserTest, KeywordsMatchByPrefixInAnyCase)
{
    ASSERT_EQ(Parse("MODULE m { BODY b { Sphere { RADIUS 2 } SPHERES { } pointer { 1, 2, 3 } "
                    "Cylinder { Length 4 xlength 5 } } }"),
              -1);
    // everything up to the cylinder's xlength was accepted
    EXPECT_EQ(log, Unexpected(1, "xlength") + Unexpected(1, "xlength"));

    ASSERT_EQ(Parse("MODULE m { BODY b { Sphere { RADIUS 2 } SPHERES { } pointer { 1, 2, 3 } "
                    "Cylinder { Length 4 } blocks { ZLENGTH 6 } showAxisLong 0.5 } }"),
              0)
        << log;
    const SBody& b = Body(0);
    // SPHERES made a shape of its own, so the cylinder is at index 2 and the block at index 3.
    ASSERT_EQ(b.shapes.size(), 4u);
    EXPECT_EQ(dynamic_cast<const SSphere&>(*b.shapes[0]).radius->Value(), 2);
    EXPECT_EQ(b.position->Get(2), 3);
    EXPECT_EQ(dynamic_cast<const SCylinder&>(*b.shapes[2]).length->Value(), 4);
    EXPECT_EQ(dynamic_cast<const SBlock&>(*b.shapes[3]).zlength->Value(), 6);
    EXPECT_EQ(b.axisLength->Value(), 0.5);
}

TEST_F(SParserTest, NumbersAreClassifiedByTheirCharacters)
{
    SAnimatedNumber* phi = Variable("phi", 0.25);
    // Set to 7 so that a read of this variable cannot be confused with the constant of the same
    // name.
    Variable("PI", 7);
    ASSERT_EQ(Parse("module m { body b { block { xlength -1 ylength 1e-3 zlength 2.5 } "
                    "block { xlength 1e3 ylength phi zlength PI*1 } block { xlength PI ylength .5 zlength 5. } } }"),
              0)
        << log;
    const SBody& b = Body(0);
    const auto& first = dynamic_cast<const SBlock&>(*b.shapes[0]);
    const auto& second = dynamic_cast<const SBlock&>(*b.shapes[1]);
    const auto& third = dynamic_cast<const SBlock&>(*b.shapes[2]);

    // A sign character makes the text an expression, even when it is only a negative number or an
    // exponent: -1 and 1e-3 are compiled, while 2.5 and 1e3 become plain constants. Code that
    // looks for constants by type will not find the former.
    EXPECT_NE(dynamic_cast<const SExpression*>(first.xlength), nullptr);
    EXPECT_EQ(first.xlength->Value(), -1);
    EXPECT_NE(dynamic_cast<const SExpression*>(first.ylength), nullptr);
    EXPECT_DOUBLE_EQ(first.ylength->Value(), 1e-3);
    EXPECT_NE(dynamic_cast<const SConstantNumber*>(first.zlength), nullptr);
    EXPECT_EQ(first.zlength->Value(), 2.5);

    EXPECT_NE(dynamic_cast<const SConstantNumber*>(second.xlength), nullptr);
    EXPECT_EQ(second.xlength->Value(), 1000);
    // The pointers are compared, not the values: a lone name yields the registered number itself,
    // with no expression wrapped around it.
    EXPECT_EQ(second.ylength, phi);  // the variable itself, shared
    // PI inside an expression is the engine's constant, alone it names a variable
    EXPECT_EQ(second.zlength->Value(), 3.14159265);
    EXPECT_EQ(third.xlength->Value(), 7);
    EXPECT_EQ(third.ylength->Value(), 0.5);
    EXPECT_EQ(third.zlength->Value(), 5);
}

TEST_F(SParserTest, ParameterListsGiveLocalNamesInNestedBodies)
{
    // The four values differ so that each radius tells which full name was chosen. Inside a, x
    // means top.a.x, so 2*x is 200; y is not in a's list and still means top.y. After a has
    // closed, x means top.x again, and outside top it is the plain x.
    Variable("x", 1);
    Variable("top.x", 10);
    Variable("top.y", 20);
    Variable("top.a.x", 100);
    ASSERT_EQ(Parse("module m {\n"
                    " body top (x y) {\n"
                    "  body a (x) {\n"
                    "   sphere { radius x point { 2*x, y, 0 } }\n"
                    "  }\n"
                    "  sphere { radius x }\n"
                    " }\n"
                    " sphere { radius x }\n"
                    "}\n"),
              0)
        << log;
    const SBody& top = Body(0);
    EXPECT_EQ(top.fullName, "top");
    ASSERT_EQ(top.children.size(), 1u);
    // The full name is built from the names of the enclosing bodies, but without the reserved name
    // of the module body.
    const SBody& a = *top.children[0];
    EXPECT_EQ(a.fullName, "top.a");
    const auto& inner = dynamic_cast<const SSphere&>(*a.shapes.at(0));
    EXPECT_EQ(inner.radius->Value(), 100);
    EXPECT_EQ(inner.position->Get(0), 200);
    EXPECT_EQ(inner.position->Get(1), 20);  // the enclosing body's alias still holds
    EXPECT_EQ(dynamic_cast<const SSphere&>(*top.shapes.at(0)).radius->Value(), 10);
    EXPECT_EQ(dynamic_cast<const SSphere&>(*Top().shapes.at(0)).radius->Value(), 1);
}

TEST_F(SParserTest, AliasesEndWithTheirBody)
{
    // No plain x is registered, so the sphere in b could find x only through an alias left over
    // from a, and the parse would then succeed.
    Variable("a.x");
    ASSERT_EQ(Parse("module m { body a (x) { } body b { sphere { radius x } } }"), -1);
    EXPECT_EQ(log, Line(1, 105, "Non-existing identifier \"x\" specified") + Unexpected(1, "x"));
}

TEST_F(SParserTest, ComponentsKeepMeshShapes)
{
    ASSERT_EQ(Parse("module m { body b { component wheel { xof { file parts\\arm.x scale { 2, 3, 4 } } "
                    "sphere { } } component empty { } } }"),
              0)
        << log;
    const SBody& b = Body(0);
    ASSERT_EQ(b.components.size(), 2u);
    const SGeometry& wheel = *b.components[0];
    EXPECT_EQ(wheel.name, "wheel");
    ASSERT_EQ(wheel.shapes.size(), 2u);
    const auto& xof = dynamic_cast<const SXof&>(*wheel.shapes[0]);
    // The file name is kept as written, with its single backslash (doubled here for the C++
    // literal) and no change to the separator.
    EXPECT_EQ(xof.meshFile.Path(), "parts\\arm.x");
    EXPECT_EQ(xof.scale->Get(2), 4);
    EXPECT_NE(dynamic_cast<const SSphere*>(wheel.shapes[1].get()), nullptr);
    EXPECT_TRUE(b.components[1]->shapes.empty());
    // The sphere written inside the component belongs to the component alone and does not appear
    // among the body's own shapes.
    EXPECT_TRUE(b.shapes.empty());
}

TEST_F(SParserTest, OpenBlockSkipsNamesAndCommentsUpToTheBrace)
{
    // The only opening brace after "sphere" stands behind the slashes, and it is the one that
    // opens the block: while looking for the brace the reader passes over everything else, so
    // radius 2 becomes a property of the sphere. The last closing brace is left over after the
    // module and is not read.
    ASSERT_EQ(Parse("module m { body b { sphere my ball // {\n radius 2 } } } }"), 0) << log;
    const auto& sphere = dynamic_cast<const SSphere&>(*Body(0).shapes.at(0));
    EXPECT_EQ(sphere.radius->Value(), 2);
}

TEST_F(SParserTest, NameMissingAtABlockEndDropsTheConstruct)
{
    // the "}" taken for the missing name is the body's own, so reading goes on in it
    ASSERT_EQ(Parse("module m { body b { component } sphere { } xof_is_not_here } } }"), -1);
    EXPECT_EQ(log, Unexpected(1, "xof_is_not_here") + Unexpected(1, "xof_is_not_here"));

    ASSERT_EQ(Parse("module m { body b { component } sphere { } } }"), 0) << log;
    const SBody& b = Body(0);
    EXPECT_TRUE(b.components.empty());
    EXPECT_EQ(b.shapes.size(), 1u);
    // Had the brace after "component" closed the body, the sphere would have landed here, in the
    // module body.
    EXPECT_TRUE(Top().shapes.empty());
}

TEST_F(SParserTest, TextAfterTheModuleIsNotRead)
{
    ASSERT_EQ(Parse("module m { } this is not read {"), 0) << log;
    EXPECT_EQ(log, "");
}

// Builds one chain of bodies, each inside the one before. A depth of 2 gives "module m { body b0 {
// body b1 { } } }"; the last brace closes the module.
std::string NestedBodies(int depth)
{
    std::string text = "module m {";
    for (int i = 0; i < depth; ++i)
        text += " body b" + std::to_string(i) + " {";
    for (int i = 0; i < depth; ++i)
        text += " }";
    return text + " }";
}

TEST_F(SParserTest, NestingIsBoundedWithAMessage)
{
    // The limit itself is still accepted, and the module body does not count towards it: the loop
    // below starts there with depth 0 and takes one step for each nested body.
    ASSERT_EQ(Parse(NestedBodies(SParser::kMaxBodyDepth)), 0) << log.substr(0, 200);
    const SBody* deepest = &Top();
    int depth = 0;
    while (!deepest->children.empty()) {
        deepest = deepest->children[0].get();
        ++depth;
    }
    EXPECT_EQ(depth, SParser::kMaxBodyDepth);
    EXPECT_EQ(deepest->fullName.rfind("b0.b1.b2.", 0), 0u);

    ASSERT_EQ(Parse(NestedBodies(SParser::kMaxBodyDepth + 1)), -1);
    // The parse before this one succeeded, so this also shows that a failure removes the module of
    // an earlier call.
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(log, Unexpected(1, "body") + Unexpected(1, "body"));

    // far deeper than any stack would allow when every level recursed
    ASSERT_EQ(Parse(NestedBodies(200000)), -1);
    // The same short log as for one level too many: the first body beyond the limit ends the
    // parse, and the remaining levels add no messages.
    EXPECT_EQ(log, Unexpected(1, "body") + Unexpected(1, "body"));
}

TEST_F(SParserTest, MessagesNameTheLineOfTheOffendingToken)
{
    ASSERT_EQ(Parse("module m {\n"
                    "  body b {\n"
                    "    // a comment\n"
                    "    sphere { radius\n"
                    "      zz }\n"
                    "  }\n"
                    "}\n"),
              -1);
    EXPECT_EQ(log, Line(5, 105, "Non-existing identifier \"zz\" specified") + Unexpected(5, "zz"));
}

TEST_F(SParserTest, FailedParseKeepsOnlyTheAdoptedNumbers)
{
    // numbers adopted before the failure stay with the handler, nothing else survives
    // (the leak check of the sanitizer build watches the rest)
    const size_t before = handler.OwnedCount();
    ASSERT_EQ(Parse("module m { body b { sphere { radius 2 } body c { block { xlength 3 } } bogus } }"), -1);
    // Only growth is checked, not a number of objects, so the test does not depend on how many
    // numbers the defaults need.
    EXPECT_GT(handler.OwnedCount(), before);
    EXPECT_EQ(module, nullptr);
}

TEST_F(SParserTest, CollectsEveryNumberThePoseReads)
{
    SAnimatedNumber* x = Variable("x", 4);
    ASSERT_EQ(Parse("module m { body b { showAxis x block { xlength 2*x } "
                    "component c { xof { scale { 7, 8, 9 } } } } }"),
              0)
        << log;
    // The order matters because the checks below use fixed positions: a body's own frame and axis
    // come first, then its components, and its own shapes last, even though the text gives the
    // block before the component.
    const std::vector<SNumber*> numbers = kinovo::CollectNumbers(*module);
    // module body 3 + 9, body 3 + 9 + axis, xof 3 + 9 + 3 + scale 3, block 3 + 9 + 3 + 3
    ASSERT_EQ(numbers.size(), 12u + 13u + 18u + 18u);
    EXPECT_EQ(numbers[12 + 12], x);  // the axis length follows the body's frame
    // The mesh starts at 12 + 13 = 25 and its scale follows 3 + 9 + 3 numbers for position,
    // orientation and color, so this is element 40.
    EXPECT_EQ(numbers[25 + 15]->Value(), 7);  // then the component's mesh scale
    EXPECT_EQ(numbers.back()->Value(), 1);    // the block's completed zlength
    // The block's three lengths close the list, at 58, 59 and 60; with x = 4 the first of them is
    // 8.
    EXPECT_EQ(numbers[numbers.size() - 3]->Value(), 8);  // its xlength, 2*x
}

} // namespace
