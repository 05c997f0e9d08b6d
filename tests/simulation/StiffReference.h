#pragma once
// Two stiff chemical systems with published reference values at their end times, from the
// Test Set for IVP Solvers (Bari), problems ROBER and E5.

#include <cmath>

namespace kinovo::test {

// ROBER, Robertson's reaction, from (1, 0, 0) to t = 1e11. y2 stays near 1e-13 for most of
// the run, which shows a badly scaled difference Jacobian.
constexpr double kRoberStart[] = {1.0, 0.0, 0.0};
constexpr double kRoberEnd = 1e11;
constexpr double kRoberOutputStep = 1e9;
constexpr double kRoberAtEnd[] = {2.083340149701255e-08, 8.333360770334713e-14, 0.999999979166505};

inline void RoberDerivatives(const double* y, double* dy)
{
    dy[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
    dy[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1];
    dy[2] = 3e7 * y[1] * y[1];
}

// The largest relative error of the three states at the end.
inline double RoberEndError(const double* y)
{
    double worst = 0.0;
    for (int i = 0; i < 3; ++i) {
        worst = std::fmax(worst, std::fabs(y[i] - kRoberAtEnd[i]) / kRoberAtEnd[i]);
    }
    return worst;
}

// E5, from (1.76e-3, 0, 0, 0) to t = 1e13. Its first steps are near 1e-13 and grow
// quickly; its states end near 1e-22, so in these units it needs an absolute tolerance
// near 1e-30. With `scale` 1e22 the states are 1e22 times larger (the quadratic rate
// constants divided by it) and ordinary tolerances do.
constexpr double kE5End = 1e13;
constexpr double kE5Y1Start = 1.76e-3;
// The published y2 and y3 differ by 1.45e-3 relative, though the equations keep
// y2 = y3 + y4 and y4 ends at 0; with one state eliminated Radau, BDF and LSODA agree to
// 1e-11 on this value for both.
constexpr double kE5Y2Y3AtEnd = 8.86123352128e-23;

inline void E5Derivatives(const double* y, double* dy, double scale)
{
    const double a = 7.89e-10;
    const double b = 1.1e7 / scale;
    const double cm = 1.13e9 / scale;
    const double c = 1130.0;
    dy[0] = -a * y[0] - b * y[0] * y[2];
    dy[1] = a * y[0] - cm * y[1] * y[2];
    dy[3] = b * y[0] * y[2] - c * y[3];
    dy[2] = dy[1] - dy[3];
}

// The relative error of (y2 + y3) / 2 at the end, in the units of `scale`.
inline double E5EndError(const double* y, double scale)
{
    const double expected = kE5Y2Y3AtEnd * scale;
    return std::fabs(0.5 * (y[1] + y[2]) - expected) / expected;
}

} // namespace kinovo::test
