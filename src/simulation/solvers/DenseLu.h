#pragma once
// LU factorisation with partial pivoting of a small dense matrix, stored row by row.

#include <vector>

namespace kinovo {

class DenseLu {
public:
    // Factorises the n x n matrix `a` (row-major, overwritten by its factors).
    // Returns false when it is singular to working precision.
    bool Factor(std::vector<double>& a, int n);
    // Solves A x = b in place with the last factorisation.
    void Solve(double* b) const;

private:
    const std::vector<double>* factors = nullptr;
    std::vector<int> pivots;
    int size = 0;
};

} // namespace kinovo
