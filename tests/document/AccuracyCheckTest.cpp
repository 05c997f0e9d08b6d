#include "DocumentHarness.h"

#include "document/AccuracyCheck.h"
#include "simulation/OdeController.h"
#include "simulation/Simulation.h"

#include <gtest/gtest.h>

using kinovo::test::DocumentTest;

TEST(AccuracyCheck, TheCheckTolerancesAreAHundredthButNoFinerThan1e14)
{
    EXPECT_DOUBLE_EQ(kinovo::CheckTolerance(1e-6), 1e-8);
    EXPECT_DOUBLE_EQ(kinovo::CheckTolerance(1e-13), 1e-14);
}

TEST(AccuracyCheck, RunsWithAnotherNumberOfEventsAreNotResolved)
{
    SDataSet run(0, 2);
    SDataSet check(0, 2);
    for (double t : {0.0, 0.5, 1.0}) {
        const double row[] = {t, 1.0};
        run.AppendRow(row, 0);
        check.AppendRow(row, 0);
    }
    check.events.Append({1, 0.5, 1, 0, 1, SRunEventKind::Event});
    const kinovo::AccuracyReport report = kinovo::JudgeAccuracy(run, check, {"t", "x"}, 1e-6, 1e-6, true);
    EXPECT_FALSE(report.resolved);
    EXPECT_EQ(report.verdict, "not resolved: events differ (0 in the run, 1 with the tolerances divided by 100)");
    // The same rows and events are resolved; a check run that ended early is not.
    run.events.Append({1, 0.5, 1, 0, 1, SRunEventKind::Event});
    EXPECT_TRUE(kinovo::JudgeAccuracy(run, check, {"t", "x"}, 1e-6, 1e-6, true).resolved);
    EXPECT_FALSE(kinovo::JudgeAccuracy(run, check, {"t", "x"}, 1e-6, 1e-6, false).resolved);
}

// The table gives each state's largest deviation, its time and its share of what is
// allowed (10 x (AbsTol + RelTol |value|)); the verdict names the worst state.
TEST(AccuracyCheck, TheTableAndTheVerdictNameEachStatesDeviation)
{
    SDataSet run(0, 3);
    SDataSet check(0, 3);
    const double runRows[3][3] = {{0.0, 0.0, 1.0}, {0.5, 0.0, 1.0 + 4e-5}, {1.0, 1e-7, 1.0}};
    for (const auto& row : runRows) {
        const double checkRow[] = {row[0], 0.0, 1.0};
        run.AppendRow(row, 0);
        check.AppendRow(checkRow, 0);
    }
    const kinovo::AccuracyReport report = kinovo::JudgeAccuracy(run, check, {"t", "x", "y"}, 1e-6, 1e-6, true);
    // y: 4e-5 over an allowed 10 x 2e-6; x: 1e-7 over an allowed 10 x 1e-6.
    EXPECT_EQ(report.table, (std::vector<std::string>{"name,max_abs_deviation,time_of_max,of_allowed",
                                                      "x,1e-07,1,0.01", "y,4e-05,0.5,2"}));
    EXPECT_FALSE(report.resolved);
    EXPECT_EQ(report.verdict,
              "not resolved: y deviates by 4e-05 at t = 0.5: tighten the tolerances or reduce the maximum step");
    EXPECT_EQ(report.comparison.comparedRows, 3u);
}

TEST_F(DocumentTest, TheAccuracyCheckRunsAgainIntoANewDataSetAndJudges)
{
    const struct {
        const char* name;
        const char* solver;
        double tolerance;
        double timeStep;
        bool resolved;
    } cases[] = {
        {"well resolved", "ode45", 1e-6, 0.05, true},
        // Bogacki-Shampine's error at this tolerance is many times the tolerance.
        {"a loose tolerance and long steps", "ode23", 1e-2, 1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadOscillator();
        SolverSettings settings = document.CurrentSolverSettings();
        settings.solverName = c.solver;
        settings.absTol = settings.relTol = c.tolerance;
        settings.timeStep = c.timeStep;
        settings.totalTime = 20.0;
        document.OnSolverProperties(settings);
        RunToEnd();
        const std::size_t rows = document.CurrentDataSet()->rows.size();
        ASSERT_TRUE(document.CanCheckAccuracy());
        ASSERT_TRUE(document.OnCheckAccuracy());
        EXPECT_FALSE(document.CanCheckAccuracy());
        ASSERT_TRUE(host.WaitForRunEnd(document, std::chrono::seconds(60)));
        ASSERT_TRUE(document.LastAccuracyReport().has_value());
        const kinovo::AccuracyReport& report = *document.LastAccuracyReport();
        EXPECT_EQ(report.resolved, c.resolved) << report.verdict;
        EXPECT_EQ(report.verdict.rfind(c.resolved ? "resolved: " : "not resolved: ", 0), 0u) << report.verdict;
        if (!c.resolved) {
            EXPECT_NE(report.verdict.find("tighten the tolerances or reduce the maximum step"), std::string::npos);
        }
        EXPECT_TRUE(log.Has(report.verdict));
        // The check's DataSet stays, the same rows over the same times, and says what it is.
        const auto& dataSets = document.Simulation()->dataSets;
        ASSERT_EQ(dataSets.size(), 2u);
        EXPECT_EQ(dataSets[1]->rows.size(), rows);
        EXPECT_EQ(dataSets[1]->comment.rfind("Accuracy check of DataSet 1 (AbsTol ", 0), 0u) << dataSets[1]->comment;
        // The project's own tolerances are still those of its runs.
        EXPECT_EQ(document.Controller()->AbsTol(), c.tolerance);
        document.SetModifiedFlag(false);
        document.OnNewDocument();
    }
}

TEST_F(DocumentTest, TheReferenceDataSetIsComparedWithTheCurrentAndForgottenWhenDeleted)
{
    LoadOscillator();
    RunToEnd();
    SSimulation& simulation = *document.Simulation();
    simulation.state[1] = 1.5;  // x from 1.5: the difference is 0.5 cos t
    document.valuesEdited = true;
    document.SetTimeIndex(0);
    simulation.state = {0.0, 1.5, 0.0};
    RunToEnd();
    ASSERT_EQ(simulation.dataSets.size(), 2u);
    EXPECT_EQ(document.ReferenceDataSet(), nullptr);
    document.SetReferenceDataSet(1);  // the current one itself: nothing to compare
    EXPECT_EQ(document.ReferenceDataSet(), nullptr);
    document.SetReferenceDataSet(0);
    ASSERT_EQ(document.ReferenceDataSet(), simulation.dataSets[0].get());
    EXPECT_EQ(document.ReferencePosition(), 0u);
    const std::optional<kinovo::RunComparison> comparison = document.CompareWithReference();
    ASSERT_TRUE(comparison.has_value());
    ASSERT_EQ(comparison->states.size(), 2u);
    EXPECT_NEAR(comparison->states[0].maxAbsDifference, 0.5, 1e-4);
    document.DeleteDataSet(0);
    EXPECT_EQ(document.ReferenceDataSet(), nullptr);
    EXPECT_FALSE(document.CompareWithReference().has_value());
}
