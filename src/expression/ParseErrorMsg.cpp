/*
 * Turns an error record into the text shown to the user. FormatExpressionError builds the whole
 * text, putting the line from FormatErrorMarker before the message for the types that HasMarker
 * accepts. The two global functions at the end write the same strings to the log, so the exact
 * text can also be had without logging anything.
 */
#include "expression/ParseErrorMsg.h"

#include "support/Log.h"

#include <array>
#include <cstdint>

namespace kinovo {

namespace {

// Byte 0xB9 stands for pi in these messages (it shows as a superscript one in Latin-1).
constexpr std::array<std::string_view, 26> kMessages = {
    "\nError: Division by zero. \n\n",
    "\nError: Square root of a negative number is not allowed.\n\n",
    "\nError: Log of a negative number is not allowed.\n\n",
    "\nError: Ln of a negative number is not allowed.\n\n",
    "\nError: Out of Memory.\n",
    "\nError: ArcSine of a |number| > 1 not allowed.\n\n",
    "\nError: ArcCosine of a |number| > 1 not allowed.\n\n",
    "\nError: ArcSecant of a |number| < 1 not allowed.\n\n",
    "\nError: ArcCosecant of a |number| < 1 not allowed.\n\n",
    "\nError: ArcTangent of 0 not allowed.\n\n",
    "\nError: It is not possible to find a derivative for this expression.\n\n",
    "\nError: Tangent of (2n+1)*\xB9/2 is infinite.\n\n",
    "\nError: Cotangent of n*\xB9/2 is infinite.\n\n",
    "\nError: Secant of (2n+1)*\xB9/2 is infinite.\n\n",
    "\nError: Cosecant of n*\xB9/2 is infinite.\n\n",
    "\nError: Infinite Hyperbolic Tangent.\n\n",
    "\nError: Infinite Hyperbolic Secant.\n\n",
    "\nError: Infinite Hyperbolic Cosecant.\n\n",
    "\nError: Infinite Hyperbolic Cotangent.\n\n",
    "\nError: Unknown variable.\n\n",
    "Syntax Error. Empty Expression. \n\n",
    "Syntax Error. Operator anticipated. \n\n",
    "Syntax Error.\n\n",
    "Error: Unbalanced parenthesis.\n\n",
    "Error: Unknown Function type.\n\n",
    "Error: Unknown Operator type.\n\n",
};

constexpr std::string_view kUnknownType = "Unknown Error Type!\n\n";

// These types are the last six entries of kMessages. Their texts start without a line break, so
// the message follows the marker line directly.
bool HasMarker(int type) { return type >= 20 && type <= 25; }

} // namespace

std::string_view ExpressionErrorMessage(int type)
{
    // Both bounds are tested on the signed value, because -1 cast to size_t would become a huge
    // index.
    if (type < 0 || type >= static_cast<int>(kMessages.size()))
        return kUnknownType;
    return kMessages[static_cast<std::size_t>(type)];
}

std::string FormatErrorMarker(int start, int end)
{
    // Start 3 and end 6 give three spaces, "^", two "-" and the closing "^". Equal offsets give
    // one caret, since the loop stops before `end`, and -1, -1 gives a caret in the first column.
    // The narrowing turns 40000 into -25536; an end like that skips the loop and leaves only the
    // closing caret.
    const int first = static_cast<std::int16_t>(start);
    const int last = static_cast<std::int16_t>(end);
    std::string line;
    for (int i = 0; i < last; ++i)
        line += i < first ? ' ' : (i == first ? '^' : '-');
    line += "^\n";
    return line;
}

std::string FormatExpressionError(const ParseErrorMsg& error)
{
    std::string text;
    if (HasMarker(error.type))
        text = FormatErrorMarker(error.start, error.end);
    text += ExpressionErrorMessage(error.type);
    return text;
}

} // namespace kinovo

void ReportExpressionError(const ParseErrorMsg& error)
{
    kinovo::LogWrite(kinovo::FormatExpressionError(error));
}

void PrintErrorMarker(int start, int end)
{
    kinovo::LogWrite(kinovo::FormatErrorMarker(start, end));
}
