/*
 * Runs a bouncing ball long enough for a few bounces and checks how the document moves its time
 * cursor between the rows recorded as events. RunBall produces the data set, and EventRows then
 * reads the event rows out of whichever data set is current, so it needs a finished run. Those
 * rows are compared with the cursor, the slider position and the slider marks.
 */
#include "DocumentHarness.h"

#include "simulation/Simulation.h"

#include <gtest/gtest.h>

#include <cmath>

using kinovo::test::DocumentTest;

namespace {

// The bouncing ball dropped from 1 m with restitution 0.8: bounces at 0.45, 1.17, 1.75 s …
class EventNavigationTest : public DocumentTest {
protected:
    void RunBall(double total)
    {
        // ASSERT_TRUE returns from this helper only, not from the test that called it.
        ASSERT_TRUE(document.OnLoadSimulation(std::string(KINOVO_FIXTURE_LIBS) + "/../examples/bouncing_ball.so"));
        SSimulation& ball = *document.Simulation();
        ball.params = {9.81, 0.8, 0.1};
        ball.state = {0.0, 1.0, 0.0};
        // Starting from the current settings changes the total time alone.
        SolverSettings settings = document.CurrentSolverSettings();
        settings.totalTime = total;
        document.OnSolverProperties(settings);
        RunToEnd();
    }

    std::vector<int> EventRows() const
    {
        std::vector<int> rows;
        for (const SRunEvent& record : document.CurrentDataSet()->events.Records()) {
            rows.push_back(static_cast<int>(record.row));
        }
        return rows;
    }
};

} // namespace

TEST_F(EventNavigationTest, NextAndPreviousEventWalkTheCursorThroughTheEventRows)
{
    RunBall(2.0);
    const std::vector<int> rows = EventRows();
    // Flights shrink by 0.8 each, so the fourth bounce would come near 2.21 s, after the end at
    // 2.0.
    ASSERT_EQ(rows.size(), 3u);
    // The slider marks the same rows.
    EXPECT_EQ(host.slider.marks, rows);

    document.SetTimeIndex(0);
    EXPECT_FALSE(document.CanGoToPreviousEvent());
    for (int row : rows) {
        ASSERT_TRUE(document.CanGoToNextEvent());
        document.OnNextEvent();
        EXPECT_EQ(static_cast<int>(document.timeIndex), row);
        EXPECT_EQ(host.slider.position, row);
    }
    EXPECT_FALSE(document.CanGoToNextEvent());
    // With no event ahead the call leaves the cursor on the last one.
    document.OnNextEvent();
    EXPECT_EQ(static_cast<int>(document.timeIndex), rows.back());

    // The end lies past the last bounce, so the first step back lands on that bounce.
    document.OnGotoEnd();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        ASSERT_TRUE(document.CanGoToPreviousEvent());
        document.OnPreviousEvent();
        EXPECT_EQ(static_cast<int>(document.timeIndex), *row);
    }
    EXPECT_FALSE(document.CanGoToPreviousEvent());
    // The cursor's time is the bounce's.
    EXPECT_NEAR(document.CurrentDataSet()->rows[static_cast<std::size_t>(rows.front())][0], std::sqrt(2.0 / 9.81),
                1e-6);

    // Not while playing.
    document.SetTimeIndex(0);
    document.OnPlay();
    EXPECT_FALSE(document.CanGoToNextEvent());
    document.OnStopPlayback();
    EXPECT_TRUE(document.CanGoToNextEvent());
}

TEST_F(EventNavigationTest, TheMarksFollowTheCurrentDataSet)
{
    RunBall(2.0);
    const std::vector<int> first = EventRows();
    ASSERT_FALSE(first.empty());
    document.OnStart(StartAnswer::CreateNewDataSet);
    ASSERT_TRUE(host.WaitForRunEnd(document, std::chrono::seconds(60)));
    // The second run starts where the first ended, after every bounce of 2 s.
    EXPECT_EQ(host.slider.marks, EventRows());
    // Index 0 is the first run, whose marks must come back.
    document.SetCurrentDataSet(0);
    EXPECT_EQ(host.slider.marks, first);
    document.OnCloseDocument();
    EXPECT_TRUE(host.slider.marks.empty());
}
