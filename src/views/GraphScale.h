#pragma once
// The scaling rules of the graph view: the "nice" half-height of the value axis and the
// number of rows a chosen time window spans. Kept apart from any window so they can be
// checked on their own.

namespace kinovo {

// The smallest s × 10^k (s one of 2, 4, 6, 8, 10) strictly above `extent`; 2 for an
// extent of 0, a negative one or one that is not a finite number.
double NiceRange(double extent);

// The rows on each side of the current row for a time window of `timeWindow` with rows
// `rowStep` apart: trunc(timeWindow / rowStep / 2), at least 1.
int HalfWindowFor(double timeWindow, double rowStep);

} // namespace kinovo
