/*
 * Factors a square matrix and then solves with the factors. The decomposition works column by
 * column, choosing each pivot by its size relative to its row, and the substitution replays the
 * recorded row swaps on the right-hand side. One decomposition can serve several right-hand sides,
 * because LuBackSubstitute leaves the matrix and pivots unchanged.
 */
#include "equations/CroutLu.h"

#include <cmath>
#include <utility>

namespace kinovo {

namespace {

constexpr double kTinyPivot = 1e-20;

double LargestMagnitude(const double* row, int n)
{
    double largest = 0.0;
    for (int j = 0; j < n; ++j) {
        const double magnitude = std::fabs(row[j]);
        if (magnitude > largest)
            largest = magnitude;
    }
    return largest;
}

} // namespace

void LuDecompose(double* matrix, int n, int* pivots, double* scale)
{
    auto at = [matrix, n](int i, int j) -> double& { return matrix[i * n + j]; };

    for (int i = 0; i < n; ++i) {
        const double largest = LargestMagnitude(matrix + i * n, n);
        // A row of zeros has no largest element to scale by; 1 leaves it as it is.
        scale[i] = largest == 0.0 ? 1.0 : 1.0 / largest;
    }

    // For rows (1, 2) and (3, 4) the scales are 0.5 and 0.25, so column 0 has merits 0.5 and 0.75
    // and the rows swap. The result is (3, 4) over (1/3, 2/3).
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = at(i, j);
            for (int k = 0; k < i; ++k)
                sum -= at(i, k) * at(k, j);
            at(i, j) = sum;
        }

        double largest = 0.0;
        int pivotRow = j;
        for (int i = j; i < n; ++i) {
            double sum = at(i, j);
            for (int k = 0; k < j; ++k)
                sum -= at(i, k) * at(k, j);
            at(i, j) = sum;
            const double merit = scale[i] * std::fabs(sum);
            if (merit >= largest) {
                largest = merit;
                pivotRow = i;
            }
        }

        if (pivotRow != j) {
            for (int k = 0; k < n; ++k)
                std::swap(at(pivotRow, k), at(j, k));
            // Column j is finished, so scale[j] is not read again and only the row moved down
            // needs its scale.
            scale[pivotRow] = scale[j];
        }
        pivots[j] = pivotRow;

        if (at(j, j) == 0.0)
            at(j, j) = kTinyPivot;

        if (j < n - 1) {
            const double pivot = at(j, j);
            for (int i = j + 1; i < n; ++i)
                at(i, j) /= pivot;
        }
    }
}

void LuBackSubstitute(const double* matrix, int n, const int* pivots, double* b)
{
    auto at = [matrix, n](int i, int j) { return matrix[i * n + j]; };

    // Leading zeros in b add nothing to the sums, so the forward pass starts them at the first
    // nonzero entry.
    int firstNonZero = -1;
    for (int i = 0; i < n; ++i) {
        const int pivotRow = pivots[i];
        double sum = b[pivotRow];
        b[pivotRow] = b[i];
        if (firstNonZero >= 0) {
            for (int j = firstNonZero; j < i; ++j)
                sum -= at(i, j) * b[j];
        } else if (sum != 0.0) {
            firstNonZero = i;
        }
        b[i] = sum;
    }

    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j)
            sum -= at(i, j) * b[j];
        b[i] = sum / at(i, i);
    }
}

} // namespace kinovo
