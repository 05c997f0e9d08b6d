#include "views/GraphScale.h"

#include "document/NumberText.h"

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

} // namespace kinovo
