#include "equations/CroutLu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Matrix = std::vector<double>; // row-major, n x n

std::vector<double> Solve(Matrix m, std::vector<double> b, std::vector<int>* pivotsOut = nullptr)
{
    const int n = static_cast<int>(b.size());
    std::vector<int> pivots(b.size());
    std::vector<double> scale(b.size());
    kinovo::LuDecompose(m.data(), n, pivots.data(), scale.data());
    kinovo::LuBackSubstitute(m.data(), n, pivots.data(), b.data());
    if (pivotsOut)
        *pivotsOut = pivots;
    return b;
}

struct SolveCase {
    const char* name;
    Matrix m;
    std::vector<double> b;
};

TEST(CroutLu, SolvesRegularSystemsIncludingOnesThatNeedRowExchanges)
{
    const SolveCase cases[] = {
        {"one by one", {4}, {2}},
        {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, -2, 3}},
        {"zero on the diagonal", {0, 1, 1, 0}, {3, 5}},
        {"zero leading column entries", {0, 2, 1, 0, 1, 4, 3, 1, 0}, {1, 2, 3}},
        {"rows of very different size", {1e-12, 1e12, 1, 1}, {1e12, 2}},
        {"dense", {4, -2, 1, 3, -2, 6, -1, 2, 1, -1, 5, 0, 3, 2, 0, 7}, {1, 2, 3, 4}},
        {"zero right-hand side first", {2, 1, 1, 3}, {0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.b.size();
        const std::vector<double> y = Solve(c.m, c.b);
        for (std::size_t i = 0; i < n; ++i) {
            double row = 0;
            for (std::size_t j = 0; j < n; ++j)
                row += c.m[i * n + j] * y[j];
            EXPECT_NEAR(row, c.b[i], 1e-9 * (1 + std::abs(c.b[i]))) << "row " << i;
        }
    }
}

TEST(CroutLu, PivotsByTheEntryRelativeToItsRowsLargest)
{
    // Row 0 has the larger entry in column 0, but row 1's is larger relative to the rest
    // of its row, so row 1 becomes the first pivot.
    std::vector<int> pivots;
    Solve({2, 1000, 1, 1}, {1, 1}, &pivots);
    EXPECT_EQ(pivots, (std::vector<int>{1, 1}));

    // After an exchange the scale factor moves with its row: rows 0 and 1 swap for
    // column 0, and row 1 (the old row 0, scaled by 1/10) still beats row 2 (1/100).
    Solve({0, 3, 10, 5, 0, 100, 1, 5, 100}, {1, 1, 1}, &pivots);
    EXPECT_EQ(pivots, (std::vector<int>{1, 1, 2}));

    // Equal merit: the later row wins.
    Solve({1, 2, 1, 2.5}, {1, 1}, &pivots);
    EXPECT_EQ(pivots[0], 0); // 1/2 > 1/2.5
    Solve({1, 1, 1, 1}, {1, 1}, &pivots);
    EXPECT_EQ(pivots[0], 1);
}

TEST(CroutLu, ASingularMatrixGivesLargeFiniteValuesInsteadOfFailing)
{
    const std::vector<double> singular = Solve({1, 1, 1, 1}, {1, 2});
    EXPECT_TRUE(std::isfinite(singular[0]) && std::isfinite(singular[1]));
    EXPECT_GT(std::abs(singular[1]), 1e19);

    // A row of zeros is scaled by 1 instead of by 1/0; its zero pivot becomes 1e-20.
    const std::vector<double> zeroRow = Solve({0, 0, 0, 1}, {0, 3});
    EXPECT_DOUBLE_EQ(zeroRow[0], 3e20);
    EXPECT_EQ(zeroRow[1], 0.0);
    const std::vector<double> allZero = Solve({0, 0, 0, 0}, {1, 1});
    EXPECT_DOUBLE_EQ(allZero[0], 1e20);
    EXPECT_DOUBLE_EQ(allZero[1], 1e20);
}

} // namespace
