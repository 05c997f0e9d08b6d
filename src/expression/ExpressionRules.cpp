/*
 * Computes the value of a one-argument function, chosen by its type number, after checking that
 * the argument lies in the function's domain. Each check stands before the result is returned, so
 * a bad argument raises its numbered domain error instead of yielding a NaN or an infinity from
 * the math library. No state is kept between calls.
 */
#include "expression/ExpressionRules.h"

namespace kinovo {

double ApplyFunction(int functionType, double x)
{
    switch (functionType) {
    case 1: // LN
        // A NaN fails this comparison, as it does the other range tests here, and so passes
        // through to the library function.
        if (x <= 0)
            RaiseDomainError(3);
        return std::log(x);
    case 2: // LOG
        if (x <= 0)
            RaiseDomainError(2);
        return std::log10(x);
    case 3: return std::exp(x);
    case 4: return std::fabs(x);
    case 5: // SQRT
        if (x < 0)
            RaiseDomainError(1);
        return std::sqrt(x);
    case 6: return x * -1.0;
    case 8: return std::sin(x);
    case 9: return std::cos(x);
    case 10: // TAN
        if (std::cos(x) == 0)
            RaiseDomainError(11);
        return std::tan(x);
    case 11: { // SEC
        const double c = std::cos(x);
        if (c == 0)
            RaiseDomainError(13);
        return 1.0 / c;
    }
    case 12: { // CSC
        const double s = std::sin(x);
        if (s == 0)
            RaiseDomainError(14);
        return 1.0 / s;
    }
    case 13: // COT
        if (std::sin(x) == 0)
            RaiseDomainError(12);
        return 1.0 / std::tan(x);
    case 14: // ASIN
        if (x > 1 || x < -1)
            RaiseDomainError(5);
        return std::asin(x);
    case 15: // ACOS
        if (x > 1 || x < -1)
            RaiseDomainError(6);
        return std::acos(x);
    case 16: return std::atan(x);
    case 17: // ASEC
        // Past this test 1/x lies strictly between -1 and 1, where acos is defined: x = 2 gives
        // acos(0.5).
        if (-1 <= x && x <= 1)
            RaiseDomainError(7);
        return std::acos(1.0 / x);
    case 18: // ACSC
        if (-1 <= x && x <= 1)
            RaiseDomainError(8);
        return std::asin(1.0 / x);
    case 19: // ACOT
        if (x == 0)
            RaiseDomainError(9);
        return std::atan(1.0 / x);
    case 20: return std::sinh(x);
    case 21: return std::cosh(x);
    case 22: // TANH
        if (std::cosh(x) == 0)
            RaiseDomainError(15);
        return std::tanh(x);
    case 23: { // SECH
        const double c = std::cosh(x);
        if (c == 0)
            RaiseDomainError(16);
        return 1.0 / c;
    }
    case 24: { // CSCH
        const double s = std::sinh(x);
        if (s == 0)
            RaiseDomainError(17);
        return 1.0 / s;
    }
    case 25: { // COTH
        // The hyperbolic tangent is kept, so the value tested is the very one divided by.
        const double t = std::tanh(x);
        if (t == 0)
            RaiseDomainError(18);
        return 1.0 / t;
    }
    case 26: return x == 0 ? 1.0 : 0.0;
    // The complement works on a 32-bit integer, so 5 becomes -6.
    case 27: return static_cast<double>(~ToInt32(x));
    case 28: return std::ceil(x);
    case 29: return std::floor(x);
    default: return x; // the bare base passes its child's value on
    }
}

} // namespace kinovo
