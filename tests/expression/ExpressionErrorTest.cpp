// The messages, the marker line and the report as they reach the log stream.

#include "ExpressionTestSupport.h"

#include <string>

namespace {

// Pins down, character by character, what an error record turns into: the caret line alone, the
// whole report, and the bare message for a type number. Printed output is captured from stdout
// around a single call and compared with a table entry. The last two tests start from a parser
// instead of a hand-made record: one formats the error that a rejected text throws, the other
// looks at a Parser that holds no expression.
struct MarkerCase {
    int start;
    int end;
    const char* line;
};

// A range {5, 7} prints five spaces, a caret, one dash for column 6 and a caret for column 7. An
// end before the start gives a lone caret in column 0, so {3, 0} loses its indent. The last entry
// expects 65538 and 65539 to print like 2 and 3.
const MarkerCase kMarkers[] = {
    {-1, -1, "^\n"}, {0, -1, "^\n"}, {0, 0, "^\n"}, {2, 2, "  ^\n"}, {5, 7, "     ^-^\n"},
    {3, 0, "^\n"}, {1, 4, " ^--^\n"}, {65536 + 2, 65536 + 3, "  ^^\n"},
};

TEST(ExpressionError, MarkerLines)
{
    for (const MarkerCase& c : kMarkers) {
        SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.end));
        testing::internal::CaptureStdout();
        PrintErrorMarker(c.start, c.end);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
}

struct ReportCase {
    ParseErrorMsg error;
    std::string printed;
};

TEST(ExpressionError, ReportsPrintTheMarkerOnlyForSyntaxErrors)
{
    // The type decides whether a marker is printed, not the positions: type 4 carries the usable
    // range (0, 0) and still gets none.
    const ReportCase cases[] = {
        {{23, 2, 2}, "  ^\nError: Unbalanced parenthesis.\n\n"},
        {{20, 0, -1}, "^\nSyntax Error. Empty Expression. \n\n"},
        {{21, 1, 2}, " ^^\nSyntax Error. Operator anticipated. \n\n"},
        {{22, 5, 7}, "     ^-^\nSyntax Error.\n\n"},
        {{24, 3, 0}, "^\nError: Unknown Function type.\n\n"},
        {{25, 2, 2}, "  ^\nError: Unknown Operator type.\n\n"},
        {{0, -1, -1}, "\nError: Division by zero. \n\n"},
        {{1, -1, -1}, "\nError: Square root of a negative number is not allowed.\n\n"},
        {{4, 0, 0}, "\nError: Out of Memory.\n"},
        {{11, -1, -1}, "\nError: Tangent of (2n+1)*\xB9/2 is infinite.\n\n"},
        {{12, -1, -1}, "\nError: Cotangent of n*\xB9/2 is infinite.\n\n"},
        {{13, -1, -1}, "\nError: Secant of (2n+1)*\xB9/2 is infinite.\n\n"},
        {{14, -1, -1}, "\nError: Cosecant of n*\xB9/2 is infinite.\n\n"},
        {{19, -1, -1}, "\nError: Unknown variable.\n\n"},
        {{26, 1, 1}, "Unknown Error Type!\n\n"},
        {{-1, 1, 1}, "Unknown Error Type!\n\n"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.error.type);
        testing::internal::CaptureStdout();
        ReportExpressionError(c.error);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}

TEST(ExpressionError, EveryTypeHasItsOwnMessage)
{
    for (int type = 0; type <= 25; ++type) {
        const std::string_view message = kinovo::ExpressionErrorMessage(type);
        EXPECT_NE(message, kinovo::ExpressionErrorMessage(26)) << type;
        for (int other = 0; other < type; ++other)
            EXPECT_NE(message, kinovo::ExpressionErrorMessage(other)) << type << " " << other;
    }
    // The byte 0xB9 is a single byte of the message, not an encoded character.
    const std::string_view tangent = kinovo::ExpressionErrorMessage(11);
    // As a two-byte UTF-8 sequence the character would make the message one byte longer than this
    // text, which has x in its place.
    EXPECT_EQ(tangent.size(), std::string_view("\nError: Tangent of (2n+1)*x/2 is infinite.\n\n").size());
}

TEST(ExpressionError, ReportOfARejectedTextStandsUnderIt)
{
    const std::string text = "2*(x+1";
    const auto error = ConstructionError(text);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(kinovo::FormatExpressionError(*error), "  ^\nError: Unbalanced parenthesis.\n\n");
}

TEST(ExpressionError, BareParserDefaults)
{
    Parser bare;
    // An empty Parser counts as constant with value 0, yet it is not a constant node.
    EXPECT_EQ(bare.Evaluate(), 0.0);
    EXPECT_TRUE(bare.IsConstant());
    EXPECT_FALSE(bare.IsConstantNode());
    try {
        bare.Derivative("x");
        ADD_FAILURE() << "no error";
    } catch (const ParseErrorMsg& e) {
        EXPECT_EQ(e, (ParseErrorMsg{10, -1, -1}));
    }
}

} // namespace
