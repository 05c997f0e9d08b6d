/*
 * Runs SingularUnknowns on a table of small matrices and compares the indices it returns with the
 * unknowns that cannot be determined. Pivots are judged relative to the largest entry: diagonal
 * entries 1e-20 and 2e-20 count as regular, while 1e-13 beside 1 does not.
 */
#include "equations/MassSingularity.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MassSingularity, NamesTheUnknownsANearlySingularMatrixLeavesOpen)
{
    const struct {
        const char* what;
        int n;
        std::vector<double> matrix;
        std::vector<int> unknowns;
    } cases[] = {
        {"regular", 2, {2, 1, 1, 3}, {}},
        {"regular however small its entries", 2, {1e-20, 0, 0, 2e-20}, {}},
        {"a zero row and column", 3, {1, 0, 0, 0, 0, 0, 0, 0, 4}, {1}},
        {"two equal rows", 2, {1, 1, 1, 1}, {0, 1}},
        {"a dependent pair beside a regular unknown", 3, {5, 0, 0, 0, 2, 4, 0, 1, 2}, {1, 2}},
        {"a pivot below 1e-12 of the largest entry", 2, {1, 0, 0, 1e-13}, {1}},
        {"a pivot just above it", 2, {1, 0, 0, 1e-11}, {}},
        {"all zero", 3, std::vector<double>(9, 0.0), {0, 1, 2}},
        {"nothing", 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lists are compared element by element, so the indices must come out in ascending
        // order.
        EXPECT_EQ(kinovo::SingularUnknowns(c.matrix, c.n), c.unknowns);
    }
}

} // namespace
