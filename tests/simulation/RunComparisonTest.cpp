#include "simulation/DataSet.h"
#include "simulation/RunComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

const std::vector<std::string> kNames = {"t", "x", "y"};

// Rows of [t, x(t), y(t)] at `times`; an event at each time of `events` (a row at the
// event time with the value from the left, the next row after it from the right).
std::unique_ptr<SDataSet> Rows(const std::vector<double>& times, const std::function<double(double, bool)>& x,
                              const std::vector<std::size_t>& eventRows = {})
{
    auto dataSet = std::make_unique<SDataSet>(0, 3);
    for (std::size_t j = 0; j < times.size(); ++j) {
        const bool left = std::find(eventRows.begin(), eventRows.end(), j) != eventRows.end();
        const double row[] = {times[j], x(times[j], left), 2.0};
        dataSet->AppendRow(row, 0);
    }
    for (std::size_t row : eventRows) {
        dataSet->events.Append({row, times[row], 1, 0, 1, SRunEventKind::Event});
    }
    return dataSet;
}

std::vector<double> Grid(double from, double step, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        times.push_back(from + step * i);
    }
    return times;
}

} // namespace

TEST(RunComparison, AKnownOffsetIsFoundWhateverTheReferencesRowTimes)
{
    const auto line = [](double t, bool) { return 3.0 * t - 1.0; };
    const auto current = Rows(Grid(0.0, 0.1, 31), [&](double t, bool left) { return line(t, left) + 0.25; });
    // The reference's rows lie elsewhere and end earlier: rows after its end are left out.
    const auto reference = Rows(Grid(0.0, 0.07, 30), line);
    const kinovo::RunComparison comparison = kinovo::CompareRuns(*current, *reference, kNames);
    ASSERT_EQ(comparison.states.size(), 2u);
    EXPECT_EQ(comparison.comparedRows, 21u);  // t = 0 … 2.0 lie within 0 … 2.03
    const std::vector<double> column = kinovo::DifferenceColumn(*current, *reference, 1);
    ASSERT_EQ(column.size(), 31u);
    EXPECT_NEAR(column[20], 0.25, 1e-12);
    EXPECT_TRUE(std::isnan(column[21]));  // after the reference's last row
    EXPECT_EQ(comparison.states[0].name, "x");
    EXPECT_NEAR(comparison.states[0].maxAbsDifference, 0.25, 1e-12);
    EXPECT_NEAR(comparison.states[0].rmsDifference, 0.25, 1e-12);
    EXPECT_EQ(comparison.states[1].maxAbsDifference, 0.0);
    EXPECT_EQ(kinovo::ComparisonCsv(comparison).substr(0, 51), "name,max_abs_difference,time_of_max,rms_difference\n");
    // One line per state, each value in a text that reads back as exactly that value.
    std::istringstream csv(kinovo::ComparisonCsv(comparison).substr(51));
    std::string text;
    ASSERT_TRUE(std::getline(csv, text));
    std::istringstream x(text);
    std::string name;
    std::string values[3];
    ASSERT_TRUE(std::getline(x, name, ',') && std::getline(x, values[0], ',') && std::getline(x, values[1], ',') &&
                std::getline(x, values[2]))
        << text;
    EXPECT_EQ(name, "x");
    EXPECT_EQ(std::stod(values[0]), comparison.states[0].maxAbsDifference) << text;
    EXPECT_EQ(std::stod(values[1]), comparison.states[0].timeOfMax) << text;
    EXPECT_EQ(std::stod(values[2]), comparison.states[0].rmsDifference) << text;
    ASSERT_TRUE(std::getline(csv, text));
    EXPECT_EQ(text, "y,0,0,0");
    EXPECT_FALSE(std::getline(csv, text)) << text;
}

TEST(RunComparison, TheReferenceIsNeverInterpolatedAcrossAnEvent)
{
    // x = t before the event at t = 1, x = t + 10 after it; both runs follow it exactly.
    const auto jump = [](double t, bool left) { return t < 1.0 || (t == 1.0 && left) ? t : t + 10.0; };
    std::vector<double> currentTimes = Grid(0.0, 0.1, 11);  // 0 … 1.0, the event row at 1.0
    for (double t : Grid(1.1, 0.1, 10)) {
        currentTimes.push_back(t);
    }
    std::vector<double> referenceTimes = Grid(0.0, 0.25, 5);  // 0 … 1.0
    for (double t : Grid(1.25, 0.25, 4)) {
        referenceTimes.push_back(t);
    }
    const auto current = Rows(currentTimes, jump, {10});
    const auto reference = Rows(referenceTimes, jump, {4});
    const kinovo::RunComparison comparison = kinovo::CompareRuns(*current, *reference, kNames);
    // 1.1 and 1.2 lie between the event and the reference's next row: its segment's line
    // extended back gives them exactly.
    EXPECT_EQ(comparison.comparedRows, 21u);
    EXPECT_NEAR(comparison.states[0].maxAbsDifference, 0.0, 1e-12);

    // The same rule gives the difference row by row (the plot window's difference curve).
    const std::vector<double> column = kinovo::DifferenceColumn(*current, *reference, 1);
    ASSERT_EQ(column.size(), current->rows.size());
    for (double difference : column) {
        EXPECT_NEAR(difference, 0.0, 1e-12);
    }
    EXPECT_TRUE(kinovo::DifferenceColumn(*current, *reference, 3).empty());

    // Without the event records the line from 1.0 to 1.25 blends the jump in.
    const auto unmarked = Rows(referenceTimes, jump);
    EXPECT_GT(kinovo::CompareRuns(*current, *unmarked, kNames).states[0].maxAbsDifference, 3.0);
}

TEST(RunComparison, TolerancesGiveTheWorstShareOfTheAllowedDeviation)
{
    const auto current = Rows(Grid(0.0, 0.5, 5), [](double t, bool) { return 100.0 + t * 1e-3; });
    const auto reference = Rows(Grid(0.0, 0.5, 5), [](double, bool) { return 100.0; });
    const kinovo::RunComparison comparison = kinovo::CompareRuns(*current, *reference, kNames, 1e-6, 1e-6);
    // At t = 2: 2e-3 / (1e-6 + 1e-6 · 100).
    EXPECT_NEAR(comparison.states[0].worstRatio, 2e-3 / (1e-6 + 1e-4), 1e-6);
    EXPECT_EQ(comparison.states[0].timeOfWorst, 2.0);
    EXPECT_NEAR(comparison.states[0].differenceAtWorst, 2e-3, 1e-12);
}

TEST(RunComparison, DataSetsOfAnotherWidthCompareNothing)
{
    const auto current = Rows(Grid(0.0, 0.5, 5), [](double t, bool) { return t; });
    SDataSet narrow(0, 2);
    EXPECT_TRUE(kinovo::CompareRuns(*current, narrow, kNames).states.empty());
    SDataSet empty(0, 3);
    EXPECT_EQ(kinovo::CompareRuns(*current, empty, kNames).comparedRows, 0u);
}
