#pragma once
// Two runs of one simulation side by side: the difference current − reference of every
// state at the current run's row times, with the reference interpolated onto them.
//
// Interpolation never reaches across an event. A DataSet's rows fall into segments, each
// ending at the row of an event record (the state just before the event); the rows after
// it begin the next segment. A time between two rows of one segment takes the straight
// line between them; a time after an event but before the first row of the next segment
// takes that segment's line through its first two rows, extended back; a time outside the
// reference's rows is not compared. So a jump at an event is never blended into the rows
// beside it.

#include <cstddef>
#include <string>
#include <vector>

class SDataSet;

namespace kinovo {

struct StateDifference {
    std::string name;
    double maxAbsDifference = 0.0;
    double timeOfMax = 0.0;
    double rmsDifference = 0.0;
    // With tolerances: the largest |difference| / (absTol + relTol·|reference value|),
    // where it happened, and that row's difference.
    double worstRatio = 0.0;
    double timeOfWorst = 0.0;
    double differenceAtWorst = 0.0;
};

struct RunComparison {
    std::vector<StateDifference> states;  // one per state, the time left out
    std::size_t comparedRows = 0;         // the current run's rows inside the reference's times
};

// `stateNames` with the time first, as the DataSets' columns. Both DataSets must have
// stateNames.size() columns. absTol and relTol (when positive) fill the worst ratios.
RunComparison CompareRuns(const SDataSet& current, const SDataSet& reference, const std::vector<std::string>& stateNames,
                          double absTol = 0.0, double relTol = 0.0);

// Column `column` of `current` − `reference` at each of the current run's rows, the
// reference interpolated as above; NaN at rows outside the reference's times, and an
// empty result when the DataSets' widths differ or the column is outside them.
std::vector<double> DifferenceColumn(const SDataSet& current, const SDataSet& reference, int column);

// The comparison as CSV: the header "name,max_abs_difference,time_of_max,rms_difference"
// and one line per state, values in their shortest exact text.
std::string ComparisonCsv(const RunComparison& comparison);

// The number of event records of kind Event (guard and failure ends not counted).
std::size_t LocatedEventCount(const SDataSet& dataSet);

} // namespace kinovo
