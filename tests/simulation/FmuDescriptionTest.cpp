/*
 * Reads FMI 2.0 description XML through ReadFmuDescription and compares the result, or the error
 * text, with what is expected. Two tests load fixture files with FmuSource and ReadText; the rest
 * build small documents with Description from a version, an interface element and a body, so a
 * case can vary one part. A successful read gives a description and a failed one gives an empty
 * result with the reason in the error string. The last two tests check how variable names become
 * expression names, first one at a time and then as a list in which names may clash.
 */
#include "FmuTestSupport.h"
#include "simulation/fmi/FmuDescription.h"
#include "simulation/fmi/FmuNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using kinovo::FmuCausality;
using kinovo::FmuVariableType;
using kinovo::test::FmuSource;
using kinovo::test::ReadText;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

TEST(FmuDescription, ReadsWhatAnExporterWrites)
{
    std::string error;
    const auto description = kinovo::ReadFmuDescription(ReadText(FmuSource("bouncing_ball.xml")), error);
    ASSERT_TRUE(description) << error;
    EXPECT_EQ(description->modelName, "BouncingBall");
    EXPECT_EQ(description->guid, "{5f8e1c2a-b0b1-4c2e-9d3a-000000000001}");
    EXPECT_EQ(description->eventIndicatorCount, 1);
    EXPECT_TRUE(description->modelExchange.offered);
    EXPECT_EQ(description->modelExchange.modelIdentifier, "bouncing_ball");
    EXPECT_FALSE(description->coSimulation.offered);
    // The checks below index variables up to 7, so a wrong count has to end the test here.
    ASSERT_EQ(description->variables.size(), 8u);
    // The two lists count differently. Derivatives holds one-based positions, so 2 means
    // variables[1]. That variable's derivativeOf is 1, also one-based, which StateIndices returns
    // as the zero-based index 0.
    EXPECT_THAT(description->derivatives, ElementsAre(2, 4));
    EXPECT_THAT(description->StateIndices(), ElementsAre(0u, 2u));
    EXPECT_EQ(description->startTime, 0.0);
    EXPECT_EQ(description->stopTime, 3.0);
    EXPECT_EQ(description->stepSize, 0.01);
    EXPECT_EQ(description->tolerance, 1e-6);

    const auto& g = description->variables[4];
    EXPECT_EQ(g.name, "g");
    EXPECT_EQ(g.valueReference, 4u);
    EXPECT_EQ(g.causality, FmuCausality::Parameter);
    EXPECT_EQ(g.variability, "fixed");
    EXPECT_EQ(g.start, 9.81);
    const auto& bounces = description->variables[6];
    EXPECT_EQ(bounces.type, FmuVariableType::Integer);
    EXPECT_EQ(bounces.start, 0.0);
    const auto& label = description->variables[7];
    EXPECT_EQ(label.type, FmuVariableType::String);
    // A String variable has no numeric start, so the optional stays empty rather than reading as
    // 0.
    EXPECT_FALSE(label.start);
    EXPECT_EQ(description->variables[1].derivativeOf, 1);
}

// A small description around `body`, with `version` and `interface`.
std::string Description(const std::string& version, const std::string& interfaceElement, const std::string& body)
{
    // The arguments are pasted in unescaped, so they must themselves be well-formed XML.
    return "<?xml version=\"1.0\"?><fmiModelDescription fmiVersion=\"" + version +
           "\" modelName=\"m\" guid=\"g\">" + interfaceElement + body + "</fmiModelDescription>";
}

// Two variables, x at index 1 and der(x) at index 2. The derivative attribute of der(x) is the
// one-based index of x. The rejection cases append a ModelStructure to this text.
const std::string kState =
    "<ModelVariables>"
    "<ScalarVariable name=\"x\" valueReference=\"0\"><Real start=\"1\"/></ScalarVariable>"
    "<ScalarVariable name=\"der(x)\" valueReference=\"1\"><Real derivative=\"1\"/></ScalarVariable>"
    "</ModelVariables>";
const std::string kMe = "<ModelExchange modelIdentifier=\"m\"/>";

TEST(FmuDescription, BooleanStartValuesReadAsZeroOrOne)
{
    std::string error;
    const auto description = kinovo::ReadFmuDescription(ReadText(FmuSource("oscillator.xml")), error);
    ASSERT_TRUE(description) << error;
    EXPECT_EQ(description->variables[9].type, FmuVariableType::Boolean);
    EXPECT_EQ(description->variables[9].start, 0.0);
    EXPECT_EQ(description->variables[6].causality, FmuCausality::Input);
    EXPECT_TRUE(description->modelExchange.completedIntegratorStepNotNeeded);

    // The expected value is optional so that a missing start can be told apart from a start of
    // false, which reads as 0.0.
    const std::pair<const char*, std::optional<double>> starts[] = {
        {"<Boolean start=\"true\"/>", 1.0}, {"<Boolean start=\"1\"/>", 1.0},
        {"<Boolean start=\"false\"/>", 0.0}, {"<Boolean start=\"0\"/>", 0.0},
        {"<Boolean/>", std::nullopt},
    };
    for (const auto& [element, expected] : starts) {
        const std::string xml = Description("2.0", kMe,
                                            "<ModelVariables><ScalarVariable name=\"b\" valueReference=\"0\" "
                                            "causality=\"parameter\">" +
                                                std::string(element) + "</ScalarVariable></ModelVariables>");
        const auto read = kinovo::ReadFmuDescription(xml, error);
        ASSERT_TRUE(read) << element << ": " << error;
        EXPECT_EQ(read->variables[0].start, expected) << element;
    }
}

TEST(FmuDescription, RejectsWhatItCannotUseSayingWhy)
{
    // The message is a fragment of the expected error, so the wording around it may change without
    // breaking the case.
    struct Case {
        const char* what;
        std::string xml;
        const char* message;
    };
    // The two index cases rest on kState having two variables. Index 3 is the first one past the
    // end, while index 1 exists but names x, whose Real element has no derivative attribute.
    const Case cases[] = {
        {"not XML", "<fmiModelDescription fmiVersion=\"2.0\"", "not well-formed XML"},
        {"another root", "<modelDescription/>", "no fmiModelDescription element"},
        {"FMI 3.0", Description("3.0", kMe, kState), "FMI version '3.0'; only FMI 2.0"},
        {"FMI 1.0", Description("1.0", kMe, kState), "only FMI 2.0"},
        {"no interface", Description("2.0", "", kState), "neither model exchange nor co-simulation"},
        {"identifier with a path", Description("2.0", "<ModelExchange modelIdentifier=\"../m\"/>", kState),
         "not a valid identifier"},
        {"derivative index out of range",
         Description("2.0", kMe, kState + "<ModelStructure><Derivatives><Unknown index=\"3\"/></Derivatives></ModelStructure>"),
         "index '3', which does not exist"},
        {"derivative that is none",
         Description("2.0", kMe, kState + "<ModelStructure><Derivatives><Unknown index=\"1\"/></Derivatives></ModelStructure>"),
         "'x' names no Real state"},
        {"variable without value reference",
         Description("2.0", kMe, "<ModelVariables><ScalarVariable name=\"x\"><Real/></ScalarVariable></ModelVariables>"),
         "'x' has no valid valueReference"},
        {"variable without type",
         Description("2.0", kMe, "<ModelVariables><ScalarVariable name=\"x\" valueReference=\"0\"/></ModelVariables>"),
         "'x' has no type element"},
        {"unknown causality",
         Description("2.0", kMe,
                     "<ModelVariables><ScalarVariable name=\"x\" valueReference=\"0\" causality=\"sideways\"><Real/>"
                     "</ScalarVariable></ModelVariables>"),
         "unknown causality 'sideways'"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by an earlier case cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(kinovo::ReadFmuDescription(c.xml, error)) << c.what;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.what;
    }
}

TEST(FmuNames, EveryNameBecomesOneThatExpressionsHold)
{
    // Dots stay and other unusable characters become underscores, but a closing bracket at the end
    // is dropped: "a[1,2]" gives "a_1_2", while "der(x)" keeps an underscore for its parenthesis.
    // A name that is empty or starts with a digit or underscore gets "v_" in front. A two-byte
    // UTF-8 letter gives one underscore, not two.
    const std::pair<const char*, const char*> cases[] = {
        {"body.frame_a.r_0[1]", "body.frame_a.r_0_1"},
        {"der(x)", "der_x_"},
        {"a[1,2]", "a_1_2"},
        {"2mass", "v_2mass"},
        {"_hidden", "v__hidden"},
        {"", "v_"},
        {"spring c", "spring_c"},
        {"plain", "plain"},
        {"d\xc3\xa9j\xc3\xa0", "d_j_"},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(kinovo::ExpressionNameOf(given), expected) << given;
    }
}

TEST(FmuNames, ClashesAreNumberedInOrderAndReservedNamesAvoided)
{
    // "a b" takes a_b, so the real "a_b" becomes a_b_2 and "a(b" becomes a_b_3. The reserved "t"
    // moves to t_2. The last name, "a_b_2", finds itself already given away and gets its own
    // suffix, a_b_2_2.
    EXPECT_THAT(kinovo::ExpressionNames({"a b", "a_b", "a(b", "t", "a_b_2"}, {"t"}),
                ElementsAre("a_b", "a_b_2", "a_b_3", "t_2", "a_b_2_2"));
}

} // namespace
