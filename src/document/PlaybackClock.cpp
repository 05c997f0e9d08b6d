/*
 * Decides when playback moves on and to which row. Play and SetSpeed recompute the frame interval
 * from speed and time step, Due measures it against the last tick, and NextRow picks the row
 * without touching the clock's state.
 */
#include "document/PlaybackClock.h"

#include <cmath>
#include <limits>

std::int32_t PlaybackClock::FrameMsFor(int speed, double dt)
{
    switch (speed) {
    case Realtime: {
        // A step of 0.05 s gives 50 ms; one below a millisecond gives 0.
        const double ms = std::trunc(dt * 1000.0);
        // A DataSet's step comes from a file; keep the conversion defined for any value.
        if (!(ms > 0.0)) {
            return 0;
        }
        if (ms >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
            return std::numeric_limits<std::int32_t>::max();
        }
        return static_cast<std::int32_t>(ms);
    }
    case Fastest:
        return 0;
    case Fps50:
        return 20;
    case Fps25:
        return 40;
    case Fps10:
        return 100;
    case Fps5:
        return 200;
    default:
        return 0;
    }
}

int PlaybackClock::NextRow(int timeIndex, int rows, int speed)
{
    // The sum is formed in long long so that it cannot overflow. On 5 rows Fastest visits 0, 2 and
    // 4, then 6 wraps to 0.
    const long long next = static_cast<long long>(timeIndex) + (speed == Fastest ? 2 : 1);
    return next >= rows ? 0 : static_cast<int>(next);
}

void PlaybackClock::Play(double dt)
{
    frameMs = FrameMsFor(speed, dt);
    playing = true;
}

bool PlaybackClock::SetSpeed(int newSpeed, double dt)
{
    if (newSpeed < 0 || newSpeed >= speedCount) {
        return false;
    }
    speed = newSpeed;
    frameMs = FrameMsFor(speed, dt);
    return true;
}

bool PlaybackClock::Due(std::uint32_t nowMs)
{
    // The comparison is strict: at 40 ms a tick comes after 41.
    if (nowMs - lastTickMs > static_cast<std::uint32_t>(frameMs)) {
        lastTickMs = nowMs;
        return true;
    }
    return false;
}

void PlaybackClock::Reset()
{
    *this = PlaybackClock();
}
