#pragma once
// The animation playback clock: the speed chosen in the Playback Speed menu, the
// interval between two frames, whether playback runs, and how the time cursor steps.
// The idle driver asks Due with the millisecond clock and, when it says so, ticks.

#include <cstdint>

class PlaybackClock {
public:
    enum Speed { Realtime = 0, Fastest = 1, Fps50 = 2, Fps25 = 3, Fps10 = 4, Fps5 = 5 };
    static constexpr int speedCount = 6;

    // Milliseconds between frames at `speed`; Realtime follows the DataSet's time step
    // `dt` (seconds), truncated to whole milliseconds.
    static std::int32_t FrameMsFor(int speed, double dt);

    // The row after `timeIndex` on a DataSet of `rows` rows: two rows on at Fastest, one
    // otherwise, back to row 0 past the end.
    static int NextRow(int timeIndex, int rows, int speed);

    int Speed() const { return speed; }
    std::int32_t FrameMs() const { return frameMs; }
    std::uint32_t LastTickMs() const { return lastTickMs; }
    bool Playing() const { return playing; }

    void Play(double dt);
    void Stop() { playing = false; }
    // Speeds outside 0 ... 5 are ignored; returns whether the speed was taken.
    bool SetSpeed(int newSpeed, double dt);

    // True (and the tick time noted) when more than FrameMs has passed since the last
    // tick, in unsigned 32-bit arithmetic so that the clock's wrap-around is harmless.
    bool Due(std::uint32_t nowMs);

    void Reset();

private:
    int speed = Realtime;
    std::int32_t frameMs = 0;
    std::uint32_t lastTickMs = 0;
    bool playing = false;
};
