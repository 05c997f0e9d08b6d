/*
 * Factors a small dense matrix in place by Gaussian elimination with row exchanges, then solves
 * against it by two triangular sweeps. Factor keeps a pointer to the caller's vector rather than a
 * copy, so that vector must stay alive and unaltered until the last Solve. Solve needs a Factor
 * that returned true.
 */
#include "simulation/solvers/DenseLu.h"

#include <cmath>
#include <utility>

namespace kinovo {

bool DenseLu::Factor(std::vector<double>& a, int n)
{
    factors = &a;
    size = n;
    pivots.assign(static_cast<std::size_t>(n), 0);
    auto at = [&a, n](int row, int column) -> double& {
        return a[static_cast<std::size_t>(row) * static_cast<std::size_t>(n) +
                 static_cast<std::size_t>(column)];
    };
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        for (int i = k + 1; i < n; ++i) {
            // Taking the largest entry of the column keeps every multiplier at magnitude 1 or
            // less.
            if (std::fabs(at(i, k)) > std::fabs(at(pivot, k))) {
                pivot = i;
            }
        }
        pivots[static_cast<std::size_t>(k)] = pivot;
        if (at(pivot, k) == 0.0 || !std::isfinite(at(pivot, k))) {
            return false;
        }
        if (pivot != k) {
            for (int j = 0; j < n; ++j) {
                std::swap(at(k, j), at(pivot, j));
            }
        }
        const double inverse = 1.0 / at(k, k);
        for (int i = k + 1; i < n; ++i) {
            const double factor = at(i, k) * inverse;
            // The multiplier takes the place of the eliminated entry. For rows (4, 4) and (2, 1)
            // it is 0.5, and the second row becomes (0.5, -1).
            at(i, k) = factor;
            if (factor != 0.0) {
                for (int j = k + 1; j < n; ++j) {
                    at(i, j) -= factor * at(k, j);
                }
            }
        }
    }
    return true;
}

void DenseLu::Solve(double* b) const
{
    const std::vector<double>& a = *factors;
    const int n = size;
    auto at = [&a, n](int row, int column) {
        return a[static_cast<std::size_t>(row) * static_cast<std::size_t>(n) +
                 static_cast<std::size_t>(column)];
    };
    // Rows were swapped whole while factorising, so the permutation applies first.
    for (int k = 0; k < n; ++k) {
        std::swap(b[k], b[pivots[static_cast<std::size_t>(k)]]);
    }
    // Forward sweep; L has an implied unit diagonal, so nothing is divided.
    for (int k = 0; k < n; ++k) {
        for (int i = k + 1; i < n; ++i) {
            b[i] -= at(i, k) * b[k];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j) {
            sum -= at(i, j) * b[j];
        }
        b[i] = sum / at(i, i);
    }
}

} // namespace kinovo
