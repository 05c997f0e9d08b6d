/*
 * Compares a run with a reference run whose rows may lie at other times. CompareRuns and
 * DifferenceColumn both go through the current rows in order, ask a ReferenceWalk for the
 * reference's values at each row's time and subtract them; a null answer means that the row has no
 * counterpart. The walk keeps its position between calls, so one walk serves a single pass with
 * times that do not go back. ComparisonCsv turns a finished comparison into text.
 */
#include "simulation/RunComparison.h"

#include "simulation/DataSet.h"
#include "support/NumberTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinovo {
namespace {

// The reference's rows with the segment each ends, walked forward along the current
// run's times (which only grow), so a whole comparison is one pass over both.
class ReferenceWalk {
public:
    // The walk holds only a reference to the DataSet, which must outlive it.
    ReferenceWalk(const SDataSet& reference, std::size_t width) : reference(reference), width(width), values(width)
    {
        const std::size_t rows = reference.rows.size();
        segmentEnd.assign(rows, false);
        for (const SRunEvent& record : reference.events.Records()) {
            // A Guard or Failure record marks where a run stopped, so it ends no segment here. A
            // row number beyond the stored rows would index outside segmentEnd.
            if (record.kind == SRunEventKind::Event && record.row < rows) {
                segmentEnd[record.row] = true;
            }
        }
    }

    // The reference at `time`, or null outside its rows.
    const double* At(double time)
    {
        const std::size_t rows = reference.rows.size();
        if (rows == 0 || time < Time(0) || time > Time(rows - 1)) {
            return nullptr;
        }
        // next stays where the previous call left it, so a smaller time than before would find its
        // row already passed. The loop ends inside the rows because a time after the last row has
        // been turned away.
        while (next < rows && Time(next) < time) {
            ++next;
        }
        // rows[next] is the first at or after `time`.
        if (Time(next) == time) {
            // An event row and the row before it may share a time; the later row stands.
            return reference.rows[next];
        }
        // A time later than Time(0) has moved next to at least 1, so this does not wrap below
        // zero.
        const std::size_t before = next - 1;
        if (!segmentEnd[before]) {
            return Line(before, next, time);
        }
        // After an event, before the next segment's first row: that segment, extended back.
        if (next + 1 < rows && !segmentEnd[next]) {
            // The weight in Line comes out negative here. With rows at 2.0 and 3.0 holding 10 and
            // 14, time 1.5 gives w = -0.5 and the value 8.
            return Line(next, next + 1, time);
        }
        // The segment has no second row to draw a line through, so its one row stands as a
        // constant.
        return reference.rows[next];
    }

private:
    double Time(std::size_t j) const { return reference.rows[j][0]; }

    // The result points into values, which the next call overwrites; callers use it before they
    // ask for another time. Rows that share a time have no slope, so w = 0 then yields row a
    // instead of a division by zero.
    const double* Line(std::size_t a, std::size_t b, double time)
    {
        const double* rowA = reference.rows[a];
        const double* rowB = reference.rows[b];
        const double span = rowB[0] - rowA[0];
        const double w = span > 0.0 ? (time - rowA[0]) / span : 0.0;
        for (std::size_t c = 0; c < width; ++c) {
            values[c] = rowA[c] + w * (rowB[c] - rowA[c]);
        }
        return values.data();
    }

    const SDataSet& reference;
    std::size_t width;
    std::vector<double> values;
    std::vector<bool> segmentEnd;
    std::size_t next = 0;
};


} // namespace

RunComparison CompareRuns(const SDataSet& current, const SDataSet& reference, const std::vector<std::string>& stateNames,
                          double absTol, double relTol)
{
    RunComparison comparison;
    const std::size_t width = stateNames.size();
    // Column 0 is the time, so a comparison needs at least one column more. On a mismatch the
    // caller gets no states and comparedRows 0.
    if (width < 2 || current.columnCount != static_cast<int>(width) || reference.columnCount != static_cast<int>(width)) {
        return comparison;
    }
    comparison.states.resize(width - 1);
    std::vector<double> squares(width - 1, 0.0);
    for (std::size_t c = 1; c < width; ++c) {
        comparison.states[c - 1].name = stateNames[c];
    }
    const bool withTolerances = absTol > 0.0 || relTol > 0.0;
    ReferenceWalk walk(reference, width);
    const std::size_t rows = current.rows.size();
    for (std::size_t j = 0; j < rows; ++j) {
        const double* row = current.rows[j];
        const double* other = walk.At(row[0]);
        if (other == nullptr) {
            continue;
        }
        ++comparison.comparedRows;
        for (std::size_t c = 1; c < width; ++c) {
            StateDifference& state = comparison.states[c - 1];
            const double difference = row[c] - other[c];
            const double size = std::fabs(difference);
            squares[c - 1] += difference * difference;
            // A NaN difference takes over the maximum and then stays, since no size compares
            // greater than NaN. Without the isnan test it would go unnoticed, as NaN > x is false.
            if (size > state.maxAbsDifference || std::isnan(difference)) {
                state.maxAbsDifference = std::isnan(difference) ? difference : size;
                state.timeOfMax = row[0];
            }
            if (withTolerances) {
                // The ratio is the difference measured in tolerances. With absTol 0.001, relTol
                // 0.01, a reference value of 10 and a difference of 0.202 it is 0.202 / 0.101 = 2,
                // twice what is tolerated.
                const double ratio = size / (absTol + relTol * std::fabs(other[c]));
                if (ratio > state.worstRatio || std::isnan(ratio)) {
                    state.worstRatio = ratio;
                    state.timeOfWorst = row[0];
                    state.differenceAtWorst = difference;
                }
            }
        }
    }
    if (comparison.comparedRows > 0) {
        for (std::size_t c = 0; c + 1 < width; ++c) {
            // The mean is over compared rows, not all current rows: differences 3 and 4 in two
            // compared rows give sqrt(25 / 2), about 3.54. With no compared row the field keeps
            // its 0.
            comparison.states[c].rmsDifference = std::sqrt(squares[c] / static_cast<double>(comparison.comparedRows));
        }
    }
    return comparison;
}

std::vector<double> DifferenceColumn(const SDataSet& current, const SDataSet& reference, int column)
{
    const int width = current.columnCount;
    // Column 0 is refused too: it is the time, by which the rows are matched.
    if (width != reference.columnCount || column < 1 || column >= width) {
        return {};
    }
    ReferenceWalk walk(reference, static_cast<std::size_t>(width));
    const std::size_t rows = current.rows.size();
    // The result keeps one entry per current row, so its indices match the run's rows; those the
    // walk cannot answer simply keep this NaN.
    std::vector<double> differences(rows, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t j = 0; j < rows; ++j) {
        const double* row = current.rows[j];
        if (const double* other = walk.At(row[0])) {
            differences[j] = row[column] - other[column];
        }
    }
    return differences;
}

std::string ComparisonCsv(const RunComparison& comparison)
{
    std::string text = "name,max_abs_difference,time_of_max,rms_difference\n";
    // The worst-ratio fields are not written, whether or not tolerances were given.
    for (const StateDifference& state : comparison.states) {
        text += state.name + "," + ShortestText(state.maxAbsDifference) + "," + ShortestText(state.timeOfMax) + "," +
                ShortestText(state.rmsDifference) + "\n";
    }
    return text;
}

std::size_t LocatedEventCount(const SDataSet& dataSet)
{
    const std::vector<SRunEvent> records = dataSet.events.Records();
    return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [](const SRunEvent& record) {
        return record.kind == SRunEventKind::Event;
    }));
}

} // namespace kinovo
