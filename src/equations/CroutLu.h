#pragma once
// Dense LU decomposition by Crout's method with implicit partial pivoting (each row
// scaled by its largest element), and the matching back substitution. Used to solve
// M * y = f for the derivatives of an equation file with a mass matrix.

namespace kinovo {

// Decomposes the n x n row-major `matrix` in place into its combined lower and upper
// factors and records the pivot row of every column in `pivots` (n entries). `scale`
// is working storage of n entries. A zero pivot is replaced by 1e-20, and a row that is
// all zeros is scaled by 1, so the decomposition never fails; a singular matrix gives
// very large results instead of an error.
void LuDecompose(double* matrix, int n, int* pivots, double* scale);

// Solves with the factors and pivots of LuDecompose; `b` (n entries) is replaced by the
// solution.
void LuBackSubstitute(const double* matrix, int n, const int* pivots, double* b);

} // namespace kinovo
