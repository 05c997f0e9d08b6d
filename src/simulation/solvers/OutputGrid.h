#pragma once
// The output times of a run: start, start + step, start + 2 step, ... up to the end. The end
// point belongs to the grid when it lies a whole number of steps away within rounding,
// and is then exactly the end value.

#include <vector>

namespace kinovo {

// Empty when the step is not positive, when a value is not finite or the end lies before
// the start.
std::vector<double> OutputGrid(double start, double step, double end);

} // namespace kinovo
