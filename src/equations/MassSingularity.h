#pragma once
// Which unknowns a nearly singular square matrix leaves undetermined: elimination with
// full pivoting stops where the largest remaining entry falls below `tolerance` times the
// largest entry of the matrix; the unknowns named are those that take part in a vector
// the matrix maps to (nearly) zero.

#include <vector>

namespace kinovo {

inline constexpr double kSingularPivotTolerance = 1e-12;

// `matrix` holds n * n values, row by row. Empty when the matrix is regular; otherwise
// the indices of the unknowns involved, ascending. A matrix of zeros involves them all.
std::vector<int> SingularUnknowns(std::vector<double> matrix, int n, double tolerance = kSingularPivotTolerance);

} // namespace kinovo
