#pragma once
// The value rules of the catalogue that are more than one IEEE operation, as plain C
// functions in one table: the interpreter applies its functions through it, and code
// generated from compiled equations calls the same functions through a pointer to it, so
// both compute exactly the same values. A function that meets a domain error writes the
// error's type to *error and returns 0; otherwise it leaves *error as it is.

#include "support/DeclaredWithText.h"

KINOVO_DECLARED_WITH_TEXT(kEvaluationHelpersText,
struct kinovo_helpers {
    double (*function[30])(double x, int* error);
    double (*power)(double base, double exponent);
    int (*modulus_divisor_is_zero)(double divisor);
    double (*modulus)(double left, double right);
    double (*bitwise_and)(double left, double right);
    double (*bitwise_or)(double left, double right);
    double (*bitwise_xor)(double left, double right);
};)

namespace kinovo {

// The table, indexed by function type (1 .. 29; 0 and 7, the random numbers, are null).
const kinovo_helpers& EvaluationHelpers();

// Whether the function of this type can raise a domain error.
bool FunctionCanFail(int functionType);

} // namespace kinovo
