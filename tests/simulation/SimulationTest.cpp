/*
 * Checks the parts of SSimulation that need no library: array sizes after a load, data sets, the
 * value ranges of the states and the way back from a stored row to the current state. Tests mostly
 * start from Loaded, then append rows to its data set or add a second one and select it. A row
 * starts with the time, while stateMin and stateMax leave it out, so range index 0 belongs to row
 * column 1.
 */
#include "SimulationTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using kinovo::test::NamedSimulation;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;

namespace {

// Two parameters, time and two states, one input signal, two animation variables.
std::unique_ptr<NamedSimulation> Loaded()
{
    auto simulation = std::make_unique<NamedSimulation>(std::vector<std::string>{"k", "c"},
                                                        std::vector<std::string>{"time", "x", "v"},
                                                        std::vector<std::string>{"u"},
                                                        std::vector<std::string>{"a1", "a2"});
    // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
    // function that has to return one.
    EXPECT_TRUE(simulation->Load("ignored"));
    return simulation;
}

// The row is passed on as a bare pointer, so values must hold as many numbers as the data set has
// columns: the time, then the states.
void AppendRow(SDataSet& dataSet, std::vector<double> values, int discState = 0)
{
    dataSet.AppendRow(values.data(), discState);
}

} // namespace

TEST(Simulation, BaseLoadSizesArraysAppliesInitialValuesAndMakesOneDataSet)
{
    auto simulation = Loaded();
    EXPECT_THAT(simulation->state, ElementsAre(0, 1, 2)); // the time stays 0
    EXPECT_THAT(simulation->params, ElementsAre(10, 20));
    EXPECT_THAT(simulation->insig, ElementsAre(0));
    EXPECT_THAT(simulation->anim, ElementsAre(0, 0));
    EXPECT_THAT(simulation->stateMin, ElementsAre(0, 0));
    EXPECT_THAT(simulation->stateMax, ElementsAre(0, 0));
    EXPECT_EQ(simulation->rangedRows, 0);
    EXPECT_EQ(simulation->discState, 0);
    EXPECT_EQ(simulation->StateCount(), 2);

    ASSERT_EQ(simulation->dataSets.size(), 1u);
    EXPECT_EQ(simulation->currentDataSet, 0u);
    const SDataSet* dataSet = simulation->CurrentDataSet();
    ASSERT_EQ(dataSet, simulation->dataSets[0].get());
    EXPECT_TRUE(dataSet->rows.empty());
    // The data set's own parameters start at 0 although the simulation already has 10 and 20:
    // loading does not copy them over.
    EXPECT_THAT(dataSet->params, ElementsAre(0, 0));
    EXPECT_EQ(dataSet->columnCount, 3);
    EXPECT_THAT(dataSet->comment, MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
}

TEST(Simulation, WithoutStatesTheStateVectorIsOnlyTheTime)
{
    NamedSimulation simulation({}, {"t"});
    ASSERT_TRUE(simulation.Load(""));
    EXPECT_THAT(simulation.state, ElementsAre(0));
    EXPECT_THAT(simulation.stateMin, IsEmpty());
    EXPECT_THAT(simulation.stateMax, IsEmpty());
    EXPECT_EQ(simulation.CurrentDataSet()->columnCount, 1);
    EXPECT_EQ(simulation.ResetRanges(), 0);

    AppendRow(*simulation.CurrentDataSet(), {0.5});
    simulation.SetCurrentDataSet(0);
    EXPECT_EQ(simulation.rangedRows, 1);
    ASSERT_TRUE(simulation.SetTimeIndex(0));
    EXPECT_THAT(simulation.state, ElementsAre(0.5));
    EXPECT_TRUE(simulation.ComputeOutputs());
}

TEST(Simulation, UnloadClearsNamesRangesAndDataSets)
{
    auto simulation = Loaded();
    simulation->Unload();
    EXPECT_THAT(simulation->paramNames, IsEmpty());
    EXPECT_THAT(simulation->stateNames, IsEmpty());
    EXPECT_THAT(simulation->insigNames, IsEmpty());
    EXPECT_THAT(simulation->animNames, IsEmpty());
    EXPECT_THAT(simulation->stateMin, IsEmpty());
    EXPECT_THAT(simulation->dataSets, IsEmpty());
    EXPECT_EQ(simulation->CurrentDataSet(), nullptr);
    // With no data set left, SetTimeIndex has to return false before it looks for a row.
    EXPECT_FALSE(simulation->SetTimeIndex(0));
}

TEST(Simulation, BaseCallbacksDescribeAModelWithoutEvents)
{
    SSimulation base;
    EXPECT_EQ(base.EventCount(), 0);
    EXPECT_EQ(base.NextMode(1, 1), 0);
    std::vector<std::string> names{"kept"};
    EXPECT_FALSE(base.ReadNames("_StateNames", names));
    EXPECT_THAT(names, ElementsAre("kept"));
    double out[2] = {5, 6};
    // One array serves as every input and output, so a write by either base callback would show up
    // as a changed 5 or 6.
    base.Ode(0, out, out, out, 0, out);
    base.Event(0, out, out, out, 0, out, out);
    EXPECT_THAT(out, ElementsAre(5, 6));
}

TEST(Simulation, RangesAlwaysIncludeZero)
{
    struct Case {
        std::vector<double> xs;
        double min, max;
    };
    // The bounds start at 0 and only widen: 2, 5, 3 give 0 to 5, and -3, -1 give -3 to 0.
    const Case cases[] = {
        {{2, 5, 3}, 0, 5},
        {{-3, -1}, -3, 0},
        {{-2, 4}, -2, 4},
    };
    for (const Case& c : cases) {
        auto simulation = Loaded();
        auto extra = std::make_unique<SDataSet>(2, 3);
        for (double x : c.xs)
            AppendRow(*extra, {0, x, 1});
        simulation->dataSets.push_back(std::move(extra));
        // Selecting a data set folds its rows at once, so no UpdateRanges call is needed.
        simulation->SetCurrentDataSet(1);
        EXPECT_EQ(simulation->currentDataSet, 1u);
        EXPECT_EQ(simulation->rangedRows, static_cast<int>(c.xs.size()));
        EXPECT_EQ(simulation->stateMin[0], c.min);
        EXPECT_EQ(simulation->stateMax[0], c.max);
        EXPECT_EQ(simulation->stateMin[1], 0);
        EXPECT_EQ(simulation->stateMax[1], 1);
    }
}

TEST(Simulation, UpdateRangesFoldsOnlyTheNewRows)
{
    auto simulation = Loaded();
    SDataSet& dataSet = *simulation->CurrentDataSet();
    AppendRow(dataSet, {0, 3, 0});
    simulation->UpdateRanges();
    EXPECT_EQ(simulation->stateMax[0], 3);
    // Rows already folded are not looked at again: a manipulated bound stays.
    simulation->stateMax[0] = 100;
    // Only this second row is new. Its 7 stays below the bound of 100 set by hand, while a fresh
    // pass over both rows would give 7. Its -2 lowers the minimum of v.
    AppendRow(dataSet, {0.1, 7, -2});
    simulation->UpdateRanges();
    EXPECT_EQ(simulation->rangedRows, 2);
    EXPECT_EQ(simulation->stateMax[0], 100);
    EXPECT_EQ(simulation->stateMin[1], -2);

    EXPECT_EQ(simulation->ResetRanges(), 2);
    EXPECT_EQ(simulation->rangedRows, 0);
    EXPECT_THAT(simulation->stateMax, ElementsAre(0, 0));
}

TEST(Simulation, SetCurrentDataSetIgnoresAPositionOutsideTheList)
{
    auto simulation = Loaded();
    simulation->SetCurrentDataSet(5);
    EXPECT_EQ(simulation->currentDataSet, 0u);
}

TEST(Simulation, SetTimeIndexRejectsRowsThatDoNotExist)
{
    auto simulation = Loaded();
    const std::vector<double> before = simulation->state;
    for (int index : {-1, 0, 1})
        EXPECT_FALSE(simulation->SetTimeIndex(index)) << "empty DataSet, index " << index;

    SDataSet& dataSet = *simulation->CurrentDataSet();
    AppendRow(dataSet, {0, 1, 2});
    AppendRow(dataSet, {0.1, 3, 4});
    // With two rows, 2 is the first index past the end. The extreme values catch a check whose
    // arithmetic overflows.
    for (int index : {-1, 2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_FALSE(simulation->SetTimeIndex(index)) << index;
    EXPECT_EQ(simulation->state, before);
}

TEST(Simulation, SetTimeIndexLoadsRowDiscreteStateAndParameters)
{
    auto simulation = Loaded();
    auto other = std::make_unique<SDataSet>(3, 3); // another parameter count
    other->params = {7, 8, 9};
    AppendRow(*other, {0, 1, 2}, 1);
    AppendRow(*other, {0.5, -1, -2}, 4);
    simulation->dataSets.push_back(std::move(other));
    simulation->SetCurrentDataSet(1);

    // The data set brings its own parameters, so params grows from two to three entries, and the
    // discrete state comes from the row.
    ASSERT_TRUE(simulation->SetTimeIndex(1));
    EXPECT_THAT(simulation->state, ElementsAre(0.5, -1, -2));
    EXPECT_EQ(simulation->discState, 4);
    EXPECT_THAT(simulation->params, ElementsAre(7, 8, 9));
}

TEST(Simulation, SetTimeIndexRefusesARowOfAnotherWidth)
{
    auto simulation = Loaded();
    // The row has two columns but state has three entries, so copying it would read past the row
    // or leave v stale. The refusal must come before any write: state keeps its initial values.
    auto narrow = std::make_unique<SDataSet>(2, 2);
    AppendRow(*narrow, {1, 2});
    simulation->dataSets.push_back(std::move(narrow));
    simulation->SetCurrentDataSet(1);
    EXPECT_FALSE(simulation->SetTimeIndex(0));
    EXPECT_THAT(simulation->state, ElementsAre(0, 1, 2));
}

TEST(Simulation, ComputeOutputsRunsInsigThenAnimAtTheCurrentState)
{
    auto simulation = Loaded();
    simulation->state = {0.5, 2, 9};
    simulation->params = {100, 0};
    simulation->discState = 3;
    EXPECT_TRUE(simulation->ComputeOutputs());
    // Time 0.5, x 2, parameter 100 and mode 3 give 105.5. The animation values are once and twice
    // that signal, so they come out right only if Insig has filled insig before Anim reads it.
    EXPECT_THAT(simulation->insig, ElementsAre(0.5 + 2 + 100 + 3));
    EXPECT_THAT(simulation->anim, ElementsAre(105.5, 211));
    EXPECT_TRUE(simulation->animAfterInsig);
    EXPECT_EQ(simulation->insigCalls, 1);
    EXPECT_EQ(simulation->animCalls, 1);
}
