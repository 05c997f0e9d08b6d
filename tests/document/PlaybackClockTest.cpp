/*
 * Checks the timing of playback: how long a frame lasts at a given speed, which row comes next,
 * and whether a new frame is due at a given millisecond. The interval follows from the speed and,
 * in real time, from the time step between rows. The clock reads no system time; the tests hand it
 * the milliseconds, so the results don't depend on the machine.
 */
#include "document/PlaybackClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

TEST(PlaybackClock, FrameIntervalsPerSpeed)
{
    // Real time turns the step into milliseconds, 0.05 s giving 50, while the fixed rates ignore
    // it: 1000 / 50 = 20. Steps that make no usable interval, negative or NaN, give 0, and a huge
    // one is held at the largest int, since converting it directly would be undefined.
    const struct {
        int speed;
        double dt;
        int frameMs;
    } cases[] = {
        {PlaybackClock::Realtime, 0.05, 50},
        {PlaybackClock::Realtime, 0.0999, 99},    // truncated
        {PlaybackClock::Realtime, 0.0005, 0},     // below a millisecond: paced as Fastest
        {PlaybackClock::Realtime, -1.0, 0},
        {PlaybackClock::Realtime, 1e300, std::numeric_limits<int>::max()},
        {PlaybackClock::Realtime, std::numeric_limits<double>::quiet_NaN(), 0},
        {PlaybackClock::Fastest, 0.05, 0},
        {PlaybackClock::Fps50, 0.05, 20},
        {PlaybackClock::Fps25, 0.05, 40},
        {PlaybackClock::Fps10, 0.05, 100},
        {PlaybackClock::Fps5, 0.05, 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaybackClock::FrameMsFor(c.speed, c.dt), c.frameMs) << c.speed << " " << c.dt;
    }
}

// From row 4 of 5 the step of two would reach 6, which is past the end. Playback restarts at row
// 0; a plain modulo would give 1 and show the odd rows on the next round.
TEST(PlaybackClock, FastestSkipsEveryOtherRowAndWraps)
{
    std::vector<int> shown;
    int row = 0;
    for (int i = 0; i < 5; ++i) {
        row = PlaybackClock::NextRow(row, 5, PlaybackClock::Fastest);
        shown.push_back(row);
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 4, 0, 2, 4}));
}

TEST(PlaybackClock, TwoRowsToggle)
{
    EXPECT_EQ(PlaybackClock::NextRow(0, 2, PlaybackClock::Realtime), 1);
    EXPECT_EQ(PlaybackClock::NextRow(1, 2, PlaybackClock::Realtime), 0);
    EXPECT_EQ(PlaybackClock::NextRow(1, 2, PlaybackClock::Fastest), 0);
}

TEST(PlaybackClock, PlaySetsTheIntervalFromTheSpeedAndStopKeepsIt)
{
    PlaybackClock clock;
    EXPECT_FALSE(clock.Playing());
    clock.Play(0.1);
    EXPECT_TRUE(clock.Playing());
    EXPECT_EQ(clock.FrameMs(), 100);
    EXPECT_TRUE(clock.SetSpeed(PlaybackClock::Fps25, 0.1));
    EXPECT_EQ(clock.FrameMs(), 40);
    EXPECT_TRUE(clock.Playing());
    clock.Stop();
    EXPECT_FALSE(clock.Playing());
    EXPECT_EQ(clock.Speed(), PlaybackClock::Fps25);
}

// A refused speed must leave the current one in place.
TEST(PlaybackClock, SpeedsOutsideTheMenuAreRefused)
{
    PlaybackClock clock;
    EXPECT_FALSE(clock.SetSpeed(6, 0.05));
    EXPECT_FALSE(clock.SetSpeed(-1, 0.05));
    EXPECT_EQ(clock.Speed(), PlaybackClock::Realtime);
}

TEST(PlaybackClock, DueOnlyAfterMoreThanTheInterval)
{
    PlaybackClock clock;
    clock.SetSpeed(PlaybackClock::Fps50, 0.05);
    clock.Play(0.05);
    EXPECT_TRUE(clock.Due(1000));
    // The refused call must not count as a tick. If it did, 1021 would be only 1 ms after the last
    // one and not due.
    EXPECT_FALSE(clock.Due(1020));  // exactly the interval is not enough
    EXPECT_TRUE(clock.Due(1021));
    EXPECT_EQ(clock.LastTickMs(), 1021u);
}

// The elapsed time is an unsigned 32-bit difference, which stays right across the wrap: 0x10 -
// 0xFFFFFFF0 is 0x20, or 32. Comparing the two times directly would take the later one for the
// earlier.
TEST(PlaybackClock, DueAcrossTheWrapOfTheMillisecondClock)
{
    PlaybackClock clock;
    clock.SetSpeed(PlaybackClock::Fps10, 0.05);
    ASSERT_TRUE(clock.Due(0xFFFFFFF0u));
    EXPECT_FALSE(clock.Due(0x00000010u));  // 32 ms later
    EXPECT_TRUE(clock.Due(0x00000060u));   // 112 ms later
}

// The interval is 0 here, and more than 0 ms must have passed, so a second call within the same
// millisecond is not due.
TEST(PlaybackClock, FastestTicksOnEveryNewMillisecond)
{
    PlaybackClock clock;
    clock.SetSpeed(PlaybackClock::Fastest, 0.05);
    EXPECT_TRUE(clock.Due(5));
    EXPECT_FALSE(clock.Due(5));
    EXPECT_TRUE(clock.Due(6));
}

} // namespace
