#include "views/GraphScale.h"

#include "document/NumberText.h"
#include "simulation/DataSet.h"

#include <algorithm>
#include <cmath>

namespace kinovo {

double NiceRange(double extent)
{
    if (!(extent > 0.0) || !std::isfinite(extent)) {
        return 2.0;
    }
    double scale = 1.0;
    while (scale * extent > 10.0) {
        scale *= 0.1;
    }
    while (scale * extent < 1.0) {
        scale *= 10.0;
    }
    const double mantissa = scale * extent;
    for (const double step : {2.0, 4.0, 6.0, 8.0, 10.0}) {
        if (step > mantissa) {
            return step / scale;
        }
    }
    // Rounding can leave the mantissa a hair above 10: the next decade's 2.
    return 20.0 / scale;
}

int HalfWindowFor(double timeWindow, double rowStep)
{
    const int rows = TruncateToInt(timeWindow / rowStep * 0.5);
    // A step of zero or a negative one would give no usable window: one row per side.
    return rows >= 1 ? rows : 1;
}

double RowStepOf(const SStateSet& set)
{
    // Only the first few rows: a DataSet that begins with a repeated time (older files
    // list the start twice) still has its step in the next pair.
    const std::size_t scanned = std::min<std::size_t>(set.rows.size(), 4);
    for (std::size_t j = 1; j < scanned; ++j) {
        const double step = set.rows[j][0] - set.rows[j - 1][0];
        if (step != 0.0) {
            return step > 0.0 && std::isfinite(step) ? step : 1.0;
        }
    }
    return 1.0;
}

ValueAxis ValueAxisFor(double minimum, double maximum, bool centredOnData)
{
    ValueAxis axis;
    if (centredOnData && std::isfinite(minimum) && std::isfinite(maximum) && minimum <= maximum) {
        axis.centre = minimum + (maximum - minimum) / 2.0;
        axis.range = NiceRange((maximum - minimum) / 2.0);
        return axis;
    }
    axis.range = NiceRange(std::max(std::fabs(minimum), std::fabs(maximum)));
    return axis;
}

} // namespace kinovo
