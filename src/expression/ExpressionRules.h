#pragma once
// The value rules of the catalogue, shared by the tree nodes and by the interpreter's
// compiled evaluation, so that both compute exactly the same values and raise exactly
// the same domain errors.

#include "expression/ExpressionTables.h"
#include "expression/ParseErrorMsg.h"

#include <cmath>
#include <cstdint>

namespace kinovo {

[[noreturn]] inline void RaiseDomainError(int type) { throw ParseErrorMsg{type, -1, -1}; }

// Whether an operator of this type evaluates its right operand before its left one, as
// its Evaluate does: + and *, and / and %, whose divisor is checked before the dividend
// is evaluated.
inline bool EvaluatesRightFirst(int operatorType)
{
    return operatorType == 3 || operatorType == 5 || operatorType == 6 || operatorType == 7;
}

// Function types 1 .. 6 and 8 .. 29 applied to their argument's value.
double ApplyFunction(int functionType, double x);

inline double Truth(bool value) { return value ? 1.0 : 0.0; }

// Raised after the right operand is evaluated and before the left one is.
inline void CheckDivisor(double right)
{
    if (right == 0)
        RaiseDomainError(0);
}

// A right operand that truncates to 0 (|r| < 1, or not a number) divides by zero too.
inline bool IsZeroModulusDivisor(double right) { return right == 0 || ToInt32(right) == 0; }

inline void CheckModulusDivisor(double right)
{
    if (IsZeroModulusDivisor(right))
        RaiseDomainError(0);
}

inline double Modulus(double left, double right)
{
    const std::int32_t divisor = ToInt32(right);
    const std::int32_t dividend = ToInt32(left);
    if (divisor == -1)
        return 0.0; // also keeps -2147483648 % -1 defined
    return static_cast<double>(dividend % divisor);
}

inline double Power(double base, double exponent)
{
    // Squares are common in equations of motion; the product is the correctly rounded
    // square for every base (0 and negative bases included), and much cheaper than pow.
    if (exponent == 2)
        return base * base;
    if (base == 0)
        return 0.0;
    if (base < 0)
        return std::pow(base, std::trunc(exponent));
    return std::pow(base, exponent);
}

inline double BitwiseAnd(double l, double r) { return static_cast<double>(ToInt32(l) & ToInt32(r)); }
inline double BitwiseOr(double l, double r) { return static_cast<double>(ToInt32(l) | ToInt32(r)); }
inline double BitwiseXor(double l, double r) { return static_cast<double>(ToInt32(l) ^ ToInt32(r)); }

} // namespace kinovo
