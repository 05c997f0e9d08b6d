#pragma once
// Which moments of the current DataSet a video shows. In real time a frame every
// 1/fps of simulated time, from the first row's time to the last's, posed between rows;
// at the other playback speeds one frame per row, as playback shows them.

#include <vector>

class CQuorvaDoc;
class SDataSet;

namespace kinovo {

struct VideoFrame {
    int row = -1;      // a row of the DataSet, or -1: the time below
    double time = 0.0;
};

std::vector<VideoFrame> VideoFramesFor(const SDataSet& dataSet, bool realTime, int framesPerSecond);

// The frames of the document's current DataSet at its playback speed (Realtime: real
// time); none without a DataSet.
std::vector<VideoFrame> VideoFramesOf(const CQuorvaDoc& document, int framesPerSecond);

// Poses the document's model as `frame` shows it; the time cursor stays.
void PoseForFrame(CQuorvaDoc& document, const VideoFrame& frame);

// Puts the model back as the time cursor shows it, after the frames of a video.
void PoseAtCursor(CQuorvaDoc& document);

} // namespace kinovo
