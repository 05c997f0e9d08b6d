/*
 * Turns the rows of a data set into the list of moments a video shows, and poses the document's
 * model at one of them. A frame holds either a row number or, with row -1, a time, and
 * PoseForFrame picks the posing call by that sign. After the last frame PoseAtCursor puts the
 * model back at the row in timeIndex.
 */
#include "document/VideoFrames.h"

#include "document/PlaybackClock.h"
#include "document/QuorvaDoc.h"
#include "simulation/DataSet.h"

#include <cmath>

namespace kinovo {

std::vector<VideoFrame> VideoFramesFor(const SDataSet& dataSet, bool realTime, int framesPerSecond)
{
    std::vector<VideoFrame> frames;
    const std::size_t rows = dataSet.rows.size();
    if (rows == 0 || framesPerSecond < 1) {
        return frames;
    }
    if (!realTime) {
        frames.reserve(rows);
        for (std::size_t j = 0; j < rows; ++j) {
            frames.push_back(VideoFrame{static_cast<int>(j), dataSet.rows[j][0]});
        }
        return frames;
    }
    const double first = dataSet.rows[0][0];
    const double last = dataSet.rows[rows - 1][0];
    // Frame k at first + k / fps, counted so that rounding never drops the last frame.
    const long count = static_cast<long>(std::floor((last - first) * framesPerSecond + 1e-9)) + 1;
    // With times from 0 to 1 and 25 frames per second the count is 26, and frame 25 falls on time
    // 1. A single row gives one frame.
    frames.reserve(static_cast<std::size_t>(count));
    for (long k = 0; k < count; ++k) {
        frames.push_back(VideoFrame{-1, first + static_cast<double>(k) / framesPerSecond});
    }
    return frames;
}

std::vector<VideoFrame> VideoFramesOf(const CQuorvaDoc& document, int framesPerSecond)
{
    const SDataSet* dataSet = document.CurrentDataSet();
    if (dataSet == nullptr) {
        return {};
    }
    return VideoFramesFor(*dataSet, document.Speed() == PlaybackClock::Realtime, framesPerSecond);
}

void PoseForFrame(CQuorvaDoc& document, const VideoFrame& frame)
{
    if (frame.row >= 0) {
        document.PoseAtRow(frame.row);
    } else {
        document.PoseAtTime(frame.time);
    }
}

void PoseAtCursor(CQuorvaDoc& document)
{
    document.PoseAtRow(static_cast<int>(document.timeIndex));
}

} // namespace kinovo
