// Posing the model at a time between rows, as the frames of a video need it.

#include "DocumentHarness.h"

#include "document/PlaybackClock.h"
#include "document/VideoFrames.h"
#include "simulation/Simulation.h"

#include <gtest/gtest.h>

namespace {

using namespace kinovo::test;

class PoseAtTimeTest : public DocumentTest {
protected:
    // The oscillator (states x, v; input force = -k x; animation height = 2 x) with rows
    // written by hand: x = 1, 3 at t = 0, 1; an event at t = 2 stores two rows (x = 5,
    // then x = -5 after its transition); x = 7 at t = 3.
    void SetUp() override
    {
        LoadOscillator();
        SDataSet& rows = *document.CurrentDataSet();
        rows.Clear();
        rows.params = {1, 1};  // k, m
        const double table[][3] = {{0, 1, 0}, {1, 3, 0}, {2, 5, 0}, {2, -5, 0}, {3, 7, 0}};
        for (const auto& row : table) {
            rows.AppendRow(row, 0);
        }
        document.SetTimeIndex(1);
    }

    double Value(const std::string& name) const
    {
        const SSimulation& simulation = *document.Simulation();
        const auto find = [&](const std::vector<std::string>& names, const std::vector<double>& values) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i] == name) {
                    return values[i];
                }
            }
            ADD_FAILURE() << "no variable " << name;
            return 0.0;
        };
        if (name == "force") {
            return find(simulation.insigNames, simulation.insig);
        }
        if (name == "height") {
            return find(simulation.animNames, simulation.anim);
        }
        return find(simulation.stateNames, simulation.state);
    }
};

TEST_F(PoseAtTimeTest, ValuesBetweenRowsAreInterpolatedLinearly)
{
    const struct {
        double time;
        double x;
    } cases[] = {
        {0.0, 1}, {0.25, 1.5}, {1.0, 3}, {1.5, 4},
        {2.0, -5},   // two rows at the event: the later one
        {2.5, 1},    // from the row after the event
        {3.0, 7}, {9.0, 7}, {-1.0, 1},  // outside the rows: the end rows
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(document.PoseAtTime(c.time)) << c.time;
        EXPECT_DOUBLE_EQ(Value("x"), c.x) << "t = " << c.time;
        EXPECT_DOUBLE_EQ(Value("force"), -c.x) << "t = " << c.time;   // k = 1
        EXPECT_DOUBLE_EQ(Value("height"), 2 * c.x) << "t = " << c.time;
        // The variable table, which the geometry reads, has the posed values too.
        const auto& table = document.VariableTable();
        const bool found = std::any_of(table.begin(), table.end(), [&](const VariableEntry& entry) {
            return entry.value == 2 * c.x;
        });
        EXPECT_TRUE(found) << "t = " << c.time;
    }
}

TEST_F(PoseAtTimeTest, TheTimeCursorStaysAndHintSevenTellsTheViews)
{
    view.hints.clear();
    ASSERT_TRUE(document.PoseAtTime(0.5));
    EXPECT_EQ(document.timeIndex, 1.0f);
    EXPECT_EQ(view.Count(HintValuesChanged), 1);
    SDataSet& rows = *document.CurrentDataSet();
    rows.Clear();
    EXPECT_FALSE(document.PoseAtTime(0.5));
}

TEST_F(PoseAtTimeTest, RowsArePosedWithoutMovingTheCursor)
{
    ASSERT_TRUE(document.PoseAtRow(2));
    EXPECT_DOUBLE_EQ(Value("x"), 5);
    ASSERT_TRUE(document.PoseAtRow(3));
    EXPECT_DOUBLE_EQ(Value("x"), -5);
    EXPECT_EQ(document.timeIndex, 1.0f);
    EXPECT_FALSE(document.PoseAtRow(5));
    EXPECT_FALSE(document.PoseAtRow(-1));
}

TEST_F(PoseAtTimeTest, VideoFramesFollowTheClockInRealTimeAndTheRowsOtherwise)
{
    const SDataSet& rows = *document.CurrentDataSet();
    const std::vector<kinovo::VideoFrame> realTime = kinovo::VideoFramesFor(rows, true, 4);
    ASSERT_EQ(realTime.size(), 13u);  // t = 0, 0.25, ..., 3: both ends
    for (std::size_t k = 0; k < realTime.size(); ++k) {
        EXPECT_EQ(realTime[k].row, -1);
        EXPECT_DOUBLE_EQ(realTime[k].time, 0.25 * static_cast<double>(k));
    }
    const std::vector<kinovo::VideoFrame> perRow = kinovo::VideoFramesFor(rows, false, 30);
    ASSERT_EQ(perRow.size(), 5u);  // both rows of the event
    EXPECT_EQ(perRow[3].row, 3);
    EXPECT_EQ(perRow[3].time, 2.0);
    // A run of 10 s at 30 fps: 301 frames, however the times round.
    SDataSet tenSeconds(2, 3);
    for (int j = 0; j <= 200; ++j) {
        const double row[3] = {j * 0.05, 0, 0};
        tenSeconds.AppendRow(row, 0);
    }
    EXPECT_EQ(kinovo::VideoFramesFor(tenSeconds, true, 30).size(), 301u);
    EXPECT_TRUE(kinovo::VideoFramesFor(SDataSet(2, 3), true, 30).empty());
}

TEST_F(PoseAtTimeTest, AVideoOfTheDocumentFollowsItsPlaybackSpeedAndEndsPosedAtTheCursor)
{
    document.OnPlaybackSpeed(PlaybackClock::Realtime);
    const std::vector<kinovo::VideoFrame> realTime = kinovo::VideoFramesOf(document, 2);
    ASSERT_EQ(realTime.size(), 7u);  // t = 0, 0.5, ..., 3
    kinovo::PoseForFrame(document, realTime[1]);
    EXPECT_DOUBLE_EQ(Value("x"), 2);
    for (const int speed : {PlaybackClock::Fastest, PlaybackClock::Fps50, PlaybackClock::Fps5}) {
        document.OnPlaybackSpeed(speed);
        const std::vector<kinovo::VideoFrame> perRow = kinovo::VideoFramesOf(document, 2);
        ASSERT_EQ(perRow.size(), 5u) << "speed " << speed;
        kinovo::PoseForFrame(document, perRow[3]);
        EXPECT_DOUBLE_EQ(Value("x"), -5) << "the row after the event, speed " << speed;
    }
    kinovo::PoseAtCursor(document);
    EXPECT_DOUBLE_EQ(Value("x"), 3) << "row 1, where the cursor is";
    EXPECT_EQ(document.timeIndex, 1.0f);
}

} // namespace
