/*
 * Looks up function names by function type, and symbols and precedences by operator type, and
 * converts doubles to 32-bit integers. A type outside its table gets row 0 of the texts or
 * precedence 0, so no lookup reads out of bounds.
 */
#include "expression/ExpressionTables.h"

#include <array>
#include <cmath>
#include <limits>

namespace kinovo {

namespace {

constexpr std::array<std::string_view, kFunctionTypeCount> kFunctionNames = {
    "???", "LN", "LOG", "EXP", "ABS", "SQRT", "NEG", "RAND", "SIN", "COS",
    "TAN", "SEC", "CSC", "COT", "ASIN", "ACOS", "ATAN", "ASEC", "ACSC", "ACOT",
    "SINH", "COSH", "TANH", "SECH", "CSCH", "COTH", "!", "~", "CEIL", "FLOOR",
};

// Minus has two rows, 2 as a prefix and 4 as a binary operator; the row order must match the type
// numbers that ClassifyOperatorAt returns.
constexpr std::array<std::string_view, kOperatorTypeCount> kOperatorSymbols = {
    "?", "+", "-", "+", "-", "*", "/", "%", "^", "<", ">", "==",
    "!=", "<=", ">=", "&&", "||", "!", "&", "|", "!&", "~", "??",
};

// Types 0 .. 21 from the operator table; 22 (no operator) binds like an operand.
constexpr std::array<std::int16_t, kOperatorTypeCount> kPrecedences = {
    0, 10, 10, 8, 8, 9, 9, 9, 11, 7, 7, 6, 6, 7, 7, 2, 1, 12, 5, 3, 4, 12, 13,
};

} // namespace

std::string_view FunctionName(int functionType)
{
    if (functionType < 0 || functionType >= kFunctionTypeCount)
        return kFunctionNames[0];
    return kFunctionNames[static_cast<std::size_t>(functionType)];
}

std::string_view OperatorSymbol(int operatorType)
{
    if (operatorType < 0 || operatorType >= kOperatorTypeCount)
        return kOperatorSymbols[0];
    return kOperatorSymbols[static_cast<std::size_t>(operatorType)];
}

std::int16_t OperatorPrecedence(int operatorType)
{
    if (operatorType < 0 || operatorType >= kOperatorTypeCount)
        return 0;
    return kPrecedences[static_cast<std::size_t>(operatorType)];
}

double NamedE()
{
    static const double e = std::exp(1.0);
    return e;
}

std::int32_t ToInt32(double value)
{
    // Both range tests below are false for a not-a-number, and casting one to an integer is
    // undefined, so it is caught first. The cast at the end then sees only values in range: -2.7
    // becomes -2, while 3e9 has already become 2147483647.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace kinovo
