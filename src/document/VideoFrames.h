#pragma once
// Which moments of the current DataSet a video shows. In real time a frame every
// 1/fps of simulated time, from the first row's time to the last's, posed between rows;
// at the other playback speeds one frame per row, as playback shows them.

#include <vector>

class SDataSet;

namespace kinovo {

struct VideoFrame {
    int row = -1;      // a row of the DataSet, or -1: the time below
    double time = 0.0;
};

std::vector<VideoFrame> VideoFramesFor(const SDataSet& dataSet, bool realTime, int framesPerSecond);

} // namespace kinovo
