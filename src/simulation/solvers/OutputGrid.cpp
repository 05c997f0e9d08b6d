#include "simulation/solvers/OutputGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinovo {

std::vector<double> OutputGrid(double start, double step, double end)
{
    std::vector<double> grid;
    if (!std::isfinite(start) || !std::isfinite(step) || !std::isfinite(end) || step <= 0.0 ||
        end < start) {
        return grid;
    }
    // Rounding allowance in units of steps: the division's own error plus that of the ends.
    const double eps = std::numeric_limits<double>::epsilon();
    const double span = (end - start) / step;
    const double rounding = 2.0 * eps * (span + std::max(std::fabs(start), std::fabs(end)) / step);
    const double whole = std::floor(span + rounding);
    if (whole > static_cast<double>(std::numeric_limits<int>::max())) {
        return grid;
    }
    const auto count = static_cast<long>(whole);
    double last = start + whole * step;
    if (std::fabs(last - end) <= rounding * step) {
        last = end;
    }
    grid.resize(static_cast<std::size_t>(count) + 1);
    // Like the colon operator: the first half counts up from the start, the second half down
    // from the last point, so both ends are exact.
    for (long k = 0; k <= count; ++k) {
        grid[static_cast<std::size_t>(k)] = 2 * k <= count
                                                ? start + static_cast<double>(k) * step
                                                : last - static_cast<double>(count - k) * step;
    }
    return grid;
}

std::vector<double> OutputGridToEnd(double start, double step, double end)
{
    std::vector<double> grid = OutputGrid(start, step, end);
    if (grid.empty() || grid.back() >= end) {
        return grid;
    }
    if (end - grid.back() >= 1e-6 * step) {
        grid.push_back(end);
    } else if (grid.size() > 1) {
        grid.back() = end;
    }
    return grid;
}

} // namespace kinovo
