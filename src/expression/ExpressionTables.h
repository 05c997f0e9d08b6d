#pragma once
// The read-only tables of the expression language and the small conversions its
// operators share.

#include <cstdint>
#include <string_view>

namespace kinovo {

inline constexpr int kFunctionTypeCount = 30;  // rows 0 .. 29 of the name table
inline constexpr int kUnknownFunction = 30;    // FindFunctionName: a name not in the table
inline constexpr int kOperatorTypeCount = 23;  // rows 0 .. 22 of the symbol table

// Function names by type ("???" for 0), as read (case-insensitively) and printed.
std::string_view FunctionName(int functionType);
// Operator symbols by type ("?" for 0, "??" for 22).
std::string_view OperatorSymbol(int operatorType);
// Operator precedences by type; a higher number binds more tightly.
std::int16_t OperatorPrecedence(int operatorType);

inline constexpr int kOperandPrecedence = 13;   // Constant, Variable
inline constexpr int kFunctionPrecedence = 12;  // functions and RAND

inline constexpr double kNamedPi = 3.14159265;  // the language's PI, nine digits
double NamedE();                                // exp(1), computed once

// Truncates toward zero into the 32-bit signed range, saturating at its ends;
// a not-a-number becomes 0.
std::int32_t ToInt32(double value);

inline bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetterChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Upper case for ASCII letters only, whatever the program's locale.
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool IsOperatorChar(char c)
{
    switch (c) {
    case '!': case '%': case '&': case '*': case '+': case '-': case '/':
    case '<': case '=': case '>': case '^': case '|': case '~':
        return true;
    default:
        return false;
    }
}

} // namespace kinovo
