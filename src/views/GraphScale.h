#pragma once
// The scaling rules of the graph view: the "nice" half-height of the value axis and the
// number of rows a chosen time window spans. Kept apart from any window so they can be
// checked on their own.

class SStateSet;

namespace kinovo {

// The smallest s × 10^k (s one of 2, 4, 6, 8, 10) strictly above `extent`; 2 for an
// extent of 0, a negative one or one that is not a finite number.
double NiceRange(double extent);

// The rows on each side of the current row for a time window of `timeWindow` with rows
// `rowStep` apart: trunc(timeWindow / rowStep / 2), at least 1.
int HalfWindowFor(double timeWindow, double rowStep);

// The time between rows of a DataSet for the graph's time window: the step between the
// first two rows whose times differ, 1 when there is no such pair or the step is not a
// positive finite number (a window of rows that spans no time would have no width).
double RowStepOf(const SStateSet& rows);

// The value axis for a state seen between `minimum` and `maximum`: centred on zero with
// the nice range above the larger magnitude, or, `centredOnData`, on the midpoint with the
// nice range above half the spread.
struct ValueAxis {
    double centre = 0.0;
    double range = 2.0;
};
ValueAxis ValueAxisFor(double minimum, double maximum, bool centredOnData);

} // namespace kinovo
