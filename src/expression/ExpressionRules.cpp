/*
 * Computes the catalogue's one-argument functions and the power, modulus and bitwise operators
 * through a single constant table of function pointers. The functions never throw: a value outside
 * the domain is noted through an int pointer and the evaluation goes on. ApplyFunction wraps one
 * such call for callers that want an exception instead, while EvaluationHelpers hands out the
 * table itself, whose callers must set the error to a negative number first and look at it
 * afterwards.
 */
#include "expression/ExpressionRules.h"

#include "expression/EvaluationHelpers.h"

namespace kinovo {

namespace {

// Each function of the catalogue, with its domain check. The first error of an
// evaluation is the one it reports, so an error already noted stays.
double Fail(int* error, int type)
{
    // Negative means that no error is noted yet; 0 can't serve for that, as it is the division by
    // zero error.
    if (*error < 0)
        *error = type;
    // Only a placeholder that lets the evaluation continue; it means nothing once an error is
    // noted.
    return 0.0;
}

// The number given to Fail is an error type, not the function's type: LN is function 1 but notes
// error 3. Not-a-number fails no comparison here, so it passes through without an error.
double Ln(double x, int* error) { return x <= 0 ? Fail(error, 3) : std::log(x); }
double Log(double x, int* error) { return x <= 0 ? Fail(error, 2) : std::log10(x); }
double Exp(double x, int*) { return std::exp(x); }
double Abs(double x, int*) { return std::fabs(x); }
double Sqrt(double x, int* error) { return x < 0 ? Fail(error, 1) : std::sqrt(x); }
double Neg(double x, int*) { return x * -1.0; }
double Sin(double x, int*) { return std::sin(x); }
double Cos(double x, int*) { return std::cos(x); }
double Tan(double x, int* error) { return std::cos(x) == 0 ? Fail(error, 11) : std::tan(x); }
double Sec(double x, int* error)
{
    const double c = std::cos(x);
    return c == 0 ? Fail(error, 13) : 1.0 / c;
}
double Csc(double x, int* error)
{
    const double s = std::sin(x);
    return s == 0 ? Fail(error, 14) : 1.0 / s;
}
double Cot(double x, int* error) { return std::sin(x) == 0 ? Fail(error, 12) : 1.0 / std::tan(x); }
double ArcSin(double x, int* error) { return x > 1 || x < -1 ? Fail(error, 5) : std::asin(x); }
double ArcCos(double x, int* error) { return x > 1 || x < -1 ? Fail(error, 6) : std::acos(x); }
double ArcTan(double x, int*) { return std::atan(x); }
double ArcSec(double x, int* error) { return -1 <= x && x <= 1 ? Fail(error, 7) : std::acos(1.0 / x); }
double ArcCsc(double x, int* error) { return -1 <= x && x <= 1 ? Fail(error, 8) : std::asin(1.0 / x); }
double ArcCot(double x, int* error) { return x == 0 ? Fail(error, 9) : std::atan(1.0 / x); }
double HSin(double x, int*) { return std::sinh(x); }
double HCos(double x, int*) { return std::cosh(x); }
double HTan(double x, int* error) { return std::cosh(x) == 0 ? Fail(error, 15) : std::tanh(x); }
double HSec(double x, int* error)
{
    const double c = std::cosh(x);
    return c == 0 ? Fail(error, 16) : 1.0 / c;
}
double HCsc(double x, int* error)
{
    const double s = std::sinh(x);
    return s == 0 ? Fail(error, 17) : 1.0 / s;
}
double HCot(double x, int* error)
{
    const double t = std::tanh(x);
    return t == 0 ? Fail(error, 18) : 1.0 / t;
}
double Not(double x, int*) { return x == 0 ? 1.0 : 0.0; }
// Truncates first: 2.7 becomes 2, and ~2 gives -3.
double Complement(double x, int*) { return static_cast<double>(~ToInt32(x)); }
double Ceiling(double x, int*) { return std::ceil(x); }
double Floor(double x, int*) { return std::floor(x); }

double PowerRule(double base, double exponent) { return Power(base, exponent); }
// To be asked before ModulusRule, which divides by the truncated integer: 0.5 truncates to 0 and
// gives 1 here.
int ModulusDivisorIsZero(double divisor) { return IsZeroModulusDivisor(divisor) ? 1 : 0; }
double ModulusRule(double left, double right) { return Modulus(left, right); }
double BitwiseAndRule(double left, double right) { return BitwiseAnd(left, right); }
double BitwiseOrRule(double left, double right) { return BitwiseOr(left, right); }
double BitwiseXorRule(double left, double right) { return BitwiseXor(left, right); }

// The position in the list is the function type, so the order must not change. Slots 0 and 7 are
// null and must not be called.
constexpr kinovo_helpers kHelpers = {
    {nullptr, Ln,     Log,    Exp,    Abs,    Sqrt,   Neg,    nullptr, Sin,  Cos,
     Tan,     Sec,    Csc,    Cot,    ArcSin, ArcCos, ArcTan, ArcSec,  ArcCsc, ArcCot,
     HSin,    HCos,   HTan,   HSec,   HCsc,   HCot,   Not,    Complement, Ceiling, Floor},
    PowerRule,
    ModulusDivisorIsZero,
    ModulusRule,
    BitwiseAndRule,
    BitwiseOrRule,
    BitwiseXorRule,
};

} // namespace

const kinovo_helpers& EvaluationHelpers() { return kHelpers; }

// Must list exactly the types whose function above calls Fail; a domain check added to or dropped
// from one has to be matched here.
bool FunctionCanFail(int functionType)
{
    switch (functionType) {
    case 1: case 2: case 5: case 10: case 11: case 12: case 13: case 14: case 15:
    case 17: case 18: case 19: case 22: case 23: case 24: case 25:
        return true;
    default:
        return false;
    }
}

double ApplyFunction(int functionType, double x)
{
    // The range is tested before the table is indexed.
    if (functionType < 1 || functionType > 29 || kHelpers.function[functionType] == nullptr)
        return x; // the bare base passes its child's value on
    int error = -1;
    const double value = kHelpers.function[functionType](x, &error);
    // For type 5 and x = -4, Sqrt notes error 1 and returns 0, and the 0 is dropped by the throw.
    if (error >= 0)
        RaiseDomainError(error);
    return value;
}

} // namespace kinovo
