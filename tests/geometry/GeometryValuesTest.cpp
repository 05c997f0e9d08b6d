/*
 * Checks the numbers of the geometry model, the handler that owns and finds them, and the
 * triplets, matrices and file names built on top. A number is adopted by the handler, which
 * deletes it at its own end, and may also be registered under its name; the compound values share
 * pointers to such numbers. Complete adds constants for missing components through the same
 * handler, so OwnedCount shows how many were created. Describe writes the text form into a buffer
 * of the caller, cut to its capacity.
 */
#include "geometry/SFilename.h"
#include "geometry/SMatrix3x3.h"
#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"
#include "geometry/STriplet.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <string>

namespace {

std::string DescribeOf(const SObject& object, int capacity = 256)
{
    std::string buffer(static_cast<size_t>(capacity) + 8, '#');
    const char* text = object.Describe(buffer.data(), capacity);
    // Describe must return the caller's own buffer, which allows using the call directly as text.
    EXPECT_EQ(text, buffer.data());
    return text;
}

// Registers and adopts a variable, as the document does for a simulation variable.
SAnimatedNumber* AddVariable(SNumberHandler& handler, const std::string& name, double value = 0)
{
    auto* number = new SAnimatedNumber(name);
    // Adopting comes first, so the number has an owner even if registering fails.
    handler.Adopt(number);
    EXPECT_TRUE(handler.Register(number)) << name;
    number->SetValue(value);
    return number;
}

TEST(SNumberHandler, RegistersEachNameOnceAndFindsItExactly)
{
    SNumberHandler handler;
    auto* first = new SAnimatedNumber("x");
    auto* second = new SAnimatedNumber("x");
    auto* unnamed = new SAnimatedNumber("");
    handler.Adopt(first);
    handler.Adopt(second);
    handler.Adopt(unnamed);

    EXPECT_TRUE(handler.Register(first));
    // A refused number stays adopted: registering decides only whether Find knows it, not who
    // deletes it. Names are case-sensitive, and an empty one is refused.
    EXPECT_FALSE(handler.Register(second));
    EXPECT_FALSE(handler.Register(unnamed));
    EXPECT_EQ(handler.Find("x"), first);
    EXPECT_EQ(handler.Find("X"), nullptr);
    EXPECT_EQ(handler.Find(""), nullptr);
}

TEST(SNumberHandler, DeletesEveryAdoptedNumberWithItself)
{
    struct Counted : SConstantNumber {
        // In the body, alive is the parameter, but it refers to the same int as the member, so the
        // destructor lowers the counter raised here.
        explicit Counted(int& alive) : SConstantNumber(0), alive(alive) { ++alive; }
        ~Counted() override { --alive; }
        int& alive;
    };
    int alive = 0;
    {
        // The inner scope ends the handler while the counter can still be read. Both forms of
        // Adopt, raw pointer and unique_ptr, must hand over ownership.
        SNumberHandler handler;
        handler.Adopt(new Counted(alive));
        handler.Adopt(std::make_unique<Counted>(alive));
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(handler.OwnedCount(), 2u);
    }
    EXPECT_EQ(alive, 0);
}

TEST(SNumber, ValuesAndTexts)
{
    SAnimatedNumber animated("arm.phi");
    EXPECT_EQ(animated.Value(), 0);
    animated.SetValue(2.5);
    EXPECT_EQ(animated.Value(), 2.5);
    EXPECT_EQ(animated.Text(), "arm.phi");
    EXPECT_EQ(DescribeOf(animated), "arm.phi");

    SConstantNumber constant(1.5);
    EXPECT_EQ(constant.Name(), "");
    constant.SetValue(3);
    EXPECT_EQ(constant.Value(), 3);
}

TEST(SConstantNumber, TextIsTheGeneralFormWithSixDigits)
{
    // These are the rules of printf's %g: six significant digits, no trailing zeros, and an
    // exponent below 1e-4 or from 1e6 on. So 100000 and 0.0001 stay plain, while 123456789 is
    // rounded to 1.23457e+08.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.5, "1.5"}, {1e-07, "1e-07"}, {0, "0"}, {-2.25, "-2.25"},
        {123456789, "1.23457e+08"}, {0.1 + 0.2, "0.3"}, {100000, "100000"}, {1e6, "1e+06"},
        {0.0001, "0.0001"}, {0.00001234567, "1.23457e-05"}, {-1e300, "-1e+300"}, {1e-300, "1e-300"},
        {HUGE_VAL, "inf"}, {-HUGE_VAL, "-inf"},
    };
    for (const auto& c : cases) {
        SConstantNumber number(c.value);
        EXPECT_EQ(number.Text(), c.text);
        EXPECT_EQ(DescribeOf(number), c.text);
    }
}

TEST(SConstantNumber, TextKeepsTheDecimalPointInAnyLocale)
{
    // The window toolkit takes the user's locale, where printf writes 1.5 as "1,5".
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool commaLocale = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            commaLocale = true;
            break;
        }
    }
    if (!commaLocale)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    SNumberHandler handler;
    STriplet triplet;
    triplet.SetAll(new SConstantNumber(1.5), new SConstantNumber(-0.25), new SConstantNumber(2));
    for (int i = 0; i < 3; ++i)
        handler.Adopt(triplet.Component(i));
    const std::string text = SConstantNumber(1.5).Text();
    const std::string description = DescribeOf(triplet);
    // The texts are made under the comma locale, but the old one is restored before they are
    // checked, so later tests run unchanged.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(text, "1.5");
    EXPECT_EQ(description, "[1.5, -0.25, 2]");
}

TEST(SObjectDescribe, CutsToTheCapacityAndNeverWritesBeyond)
{
    SAnimatedNumber number("abcdefgh");
    const struct {
        int capacity;
        // The capacity includes the terminator: 4 gives "abc", and the eight letters need 9.
        const char* text;
    } cases[] = {{1, ""}, {2, "a"}, {4, "abc"}, {8, "abcdefg"}, {9, "abcdefgh"}, {100, "abcdefgh"}};
    for (const auto& c : cases) {
        std::string buffer(static_cast<size_t>(c.capacity) + 4, '#');
        number.Describe(buffer.data(), c.capacity);
        EXPECT_EQ(std::string(buffer.c_str()), c.text) << c.capacity;
        EXPECT_EQ(buffer[static_cast<size_t>(c.capacity)], '#') << c.capacity;
    }
    char untouched = '#';
    // With capacity 0 not even a terminator may be written.
    number.Describe(&untouched, 0);
    EXPECT_EQ(untouched, '#');
}

TEST(CompoundValues, CompleteFillsOnlyWhatIsMissing)
{
    SNumberHandler handler;
    SAnimatedNumber* x = AddVariable(handler, "x", 7);
    const size_t before = handler.OwnedCount();

    STriplet triplet;
    triplet.Set(1, x);
    ASSERT_TRUE(triplet.Complete(handler));
    // One component was given, so exactly two constants are added, and the given pointer stays in
    // place.
    EXPECT_EQ(handler.OwnedCount(), before + 2);
    EXPECT_EQ(triplet.Component(1), x);
    EXPECT_EQ(triplet.Get(0), 0);
    EXPECT_EQ(triplet.Get(1), 7);
    EXPECT_EQ(triplet.Get(2), 0);
    EXPECT_EQ(triplet.Component(0)->Name(), "");
    // A variable is described by its name, a constant by its value.
    EXPECT_EQ(DescribeOf(triplet), "[0, x, 0]");

    SColor color;
    color.Complete(handler);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(color.Get(i), 1) << i;
    EXPECT_EQ(DescribeOf(color), "[1, 1, 1]");

    SMatrix3x3 identity;
    identity.Complete(handler);
    EXPECT_EQ(DescribeOf(identity), "[[1, 0, 0] [0, 1, 0] [0, 0, 1]]");

    SMatrix3x3 matrix;
    matrix.Set(0, 1, x);
    matrix.Complete(handler);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // A missing matrix component takes the identity's value for its place, whatever else
            // was given: x at (0, 1) leaves the 1 at (0, 0) as it is.
            const double expected = (i == 0 && j == 1) ? 7 : (i == j ? 1 : 0);
            EXPECT_EQ(matrix.Get(i, j), expected) << i << "," << j;
        }
    }
    EXPECT_EQ(DescribeOf(matrix), "[[1, x, 0] [0, 1, 0] [0, 0, 1]]");
}

TEST(CompoundValues, ComponentsAreSharedNotCopied)
{
    SNumberHandler handler;
    SAnimatedNumber* x = AddVariable(handler, "x");
    STriplet a;
    STriplet b;
    a.SetAll(x, x, x);
    b.Set(2, x);
    b.Complete(handler);
    // One change shows in all four places that point to x: 4 + 4 + 4 = 12 in a, and 4 in b.
    x->SetValue(4);
    EXPECT_EQ(a.Get(0) + a.Get(1) + a.Get(2), 12);
    EXPECT_EQ(b.Get(2), 4);
}

TEST(SFilename, PathAndCompletion)
{
    SNumberHandler handler;
    SFilename missing;
    // HasPath tells a path never set from an empty one; Complete turns the first into the second.
    EXPECT_FALSE(missing.HasPath());
    missing.Complete(handler);
    EXPECT_TRUE(missing.HasPath());
    EXPECT_EQ(missing.Path(), "");

    SFilename named;
    named.SetPath("parts\\arm.x");
    named.Complete(handler);
    EXPECT_EQ(named.Path(), "parts\\arm.x");
    EXPECT_EQ(DescribeOf(named), "parts\\arm.x");
    // Complete takes the handler like the other values do, but a file name needs no numbers and
    // adds none.
    EXPECT_EQ(handler.OwnedCount(), 0u);
}

} // namespace
