#pragma once
// Whether an explicit solver's run shows the signs of a stiff problem: over a stretch of
// rows its steps stay far below the time scale on which the solution itself changes,
// with many steps rejected (the step size held at the method's stability limit rather
// than by the accuracy asked for). Read from the rows' diagnostics.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class SStateSet;

namespace kinovo {

// The log line that names ode15s and ode23s, or nothing. `fromRow`: the first row the
// run wrote (a continued DataSet holds earlier runs' rows before it).
// `relTol`: the run's relative tolerance.
std::optional<std::string> StiffnessHint(const SStateSet& rows, std::size_t fromRow, std::string_view solverName,
                                         double relTol);

} // namespace kinovo
