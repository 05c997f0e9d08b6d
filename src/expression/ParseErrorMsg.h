#pragma once
// The one error record of the expression engine: every failure, from a syntax error
// while reading a text to a domain error while evaluating, is thrown as this value.

#include <cstdint>
#include <string>
#include <string_view>

struct ParseErrorMsg {
    std::int32_t type;   // 0 .. 25, see ExpressionErrorMessage
    std::int32_t start;  // offset of the first faulty character, -1 when there is no place
    std::int32_t end;    // offset of the last faulty character, -1 when there is no place
};

// Prints the message of the record's type to the log stream; for the syntax errors
// (types 20 to 25) the marker line comes first. The caller prints the expression text
// and a line end just before, so that the marker stands under the text.
void ReportExpressionError(const ParseErrorMsg& error);

// Prints the marker line: spaces up to `start`, "^" at `start`, "-" after it up to
// `end` - 1, then "^\n". Positions are taken as 16-bit values.
void PrintErrorMarker(int start, int end);

namespace kinovo {

// The message printed for an error type ("Unknown Error Type!\n\n" outside 0 .. 25).
std::string_view ExpressionErrorMessage(int type);

// The exact text that PrintErrorMarker / ReportExpressionError write.
std::string FormatErrorMarker(int start, int end);
std::string FormatExpressionError(const ParseErrorMsg& error);

} // namespace kinovo
