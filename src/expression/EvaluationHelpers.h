#pragma once
// The value rules of the catalogue that are more than one IEEE operation, as plain C
// functions in one table: the interpreter applies its functions through it, and code
// generated from compiled equations calls the same functions through a pointer to it, so
// both compute exactly the same values. A function that meets a domain error returns 0
// and writes the error's type to *error unless *error already holds one (is not
// negative); otherwise it leaves *error as it is. The rules of
// the operators depend on their operands alone (const): a compiler may merge two calls
// with the same operands, which gives the same value by construction.

#include "support/DeclaredWithText.h"

KINOVO_DECLARED_WITH_TEXT(kEvaluationHelpersText,
struct kinovo_helpers {
    double (*function[30])(double x, int* error);
    double (*power)(double base, double exponent) __attribute__((const));
    int (*modulus_divisor_is_zero)(double divisor) __attribute__((const));
    double (*modulus)(double left, double right) __attribute__((const));
    double (*bitwise_and)(double left, double right) __attribute__((const));
    double (*bitwise_or)(double left, double right) __attribute__((const));
    double (*bitwise_xor)(double left, double right) __attribute__((const));
};)

namespace kinovo {

// The table, indexed by function type (1 .. 29; 0 and 7, the random numbers, are null).
const kinovo_helpers& EvaluationHelpers();

// Whether the function of this type can raise a domain error.
bool FunctionCanFail(int functionType);

} // namespace kinovo
