#pragma once
// The output times of a run: start, start + step, start + 2 step, ... up to the end. The end
// point belongs to the grid when it lies a whole number of steps away within rounding,
// and is then exactly the end value.

#include <vector>

namespace kinovo {

// Empty when the step is not positive, when a value is not finite or the end lies before
// the start.
std::vector<double> OutputGrid(double start, double step, double end);

// The output grid of a run: OutputGrid, ended by `end` itself when the grid's last
// point falls short of it, so that a run always ends with a row at its end time. A
// last point closer to the end than a millionth of a step is moved onto the end instead
// (unless it is the start: a run that short has nothing left to integrate).
std::vector<double> OutputGridToEnd(double start, double step, double end);

} // namespace kinovo
