/*
 * Finds which unknowns a square matrix fails to determine. SingularUnknowns scales its tolerance
 * by the largest entry, lets Elimination reduce the matrix until no usable pivot is left, then
 * solves one null vector for each leftover column. An unknown is reported when it carries weight
 * in at least one of these vectors. The vectors use the reordered numbering, so positions go back
 * through the column permutation before the result is built.
 */
#include "equations/MassSingularity.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace kinovo {
namespace {

// The matrix with its rows and columns reordered as the elimination picks its pivots.
struct Elimination {
    int n;
    std::vector<double> a;
    std::vector<int> rows;
    std::vector<int> columns;
    int rank = 0;

    // Swapping entries of rows and columns reorders the matrix without moving its values, so i and
    // j are positions after pivoting, not indices of the caller's matrix.
    double& At(int i, int j) { return a[static_cast<std::size_t>(rows[i]) * n + columns[j]]; }

    // Eliminates with full pivoting until no remaining entry reaches `floor`.
    void Run(double floor)
    {
        for (; rank < n; ++rank) {
            int pivotRow = rank, pivotColumn = rank;
            double largest = -1.0;
            for (int i = rank; i < n; ++i)
                for (int j = rank; j < n; ++j)
                    if (std::fabs(At(i, j)) > largest) {
                        largest = std::fabs(At(i, j));
                        pivotRow = i;
                        pivotColumn = j;
                    }
            // The negated comparison also stops when only NaN remains, as largest is then still
            // -1. A zero matrix needs the test for 0: its floor is 0 too, so 0 would pass and
            // become a divisor.
            if (!(largest >= floor) || largest == 0.0)
                return;
            std::swap(rows[rank], rows[pivotRow]);
            std::swap(columns[rank], columns[pivotColumn]);
            const double pivot = At(rank, rank);
            for (int i = rank + 1; i < n; ++i) {
                const double factor = At(i, rank) / pivot;
                At(i, rank) = factor;
                for (int j = rank + 1; j < n; ++j)
                    At(i, j) -= factor * At(rank, j);
            }
        }
    }

    // A vector of the null space: the free unknown `free` (a column beyond the rank) at 1,
    // the pivot unknowns solved from the upper factor, in the reordered numbering.
    std::vector<double> NullVector(int free)
    {
        std::vector<double> x(static_cast<std::size_t>(n), 0.0);
        x[static_cast<std::size_t>(free)] = 1.0;
        // Works up from the last pivot row. For the rows (1, 1) and (1, 1) the rank is 1; with
        // free = 1, s is 1 and x becomes (-1, 1), so both unknowns are involved.
        for (int i = rank - 1; i >= 0; --i) {
            double s = At(i, free);
            for (int j = i + 1; j < rank; ++j)
                s += At(i, j) * x[static_cast<std::size_t>(j)];
            x[static_cast<std::size_t>(i)] = -s / At(i, i);
        }
        return x;
    }
};

} // namespace

std::vector<int> SingularUnknowns(std::vector<double> matrix, int n, double tolerance)
{
    double largest = 0.0;
    for (double value : matrix)
        largest = std::max(largest, std::fabs(value));
    Elimination elimination{n, std::move(matrix), std::vector<int>(static_cast<std::size_t>(n)),
                            std::vector<int>(static_cast<std::size_t>(n))};
    std::iota(elimination.rows.begin(), elimination.rows.end(), 0);
    std::iota(elimination.columns.begin(), elimination.columns.end(), 0);
    elimination.Run(tolerance * largest);

    std::vector<bool> involved(static_cast<std::size_t>(n), false);
    for (int free = elimination.rank; free < n; ++free) {
        const std::vector<double> x = elimination.NullVector(free);
        const double size = std::fabs(*std::max_element(x.begin(), x.end(), [](double l, double r) {
            return std::fabs(l) < std::fabs(r);
        }));
        // x holds a 1, so size is at least 1, and the relative bound drops entries that are only
        // rounding residue.
        for (int j = 0; j < n; ++j)
            if (std::fabs(x[static_cast<std::size_t>(j)]) > 1e-9 * size)
                involved[static_cast<std::size_t>(elimination.columns[static_cast<std::size_t>(j)])] = true;
    }
    std::vector<int> unknowns;
    for (int j = 0; j < n; ++j)
        if (involved[static_cast<std::size_t>(j)])
            unknowns.push_back(j);
    return unknowns;
}

} // namespace kinovo
