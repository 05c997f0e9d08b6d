#pragma once
// A video of the animation: the scene seen through a camera, drawn offscreen frame by
// frame and encoded. The caller poses the model before each frame (the window from its
// document, kinovo-run from its own) and hears of the progress, which may cancel.
// Needs a QGuiApplication on a platform with GL, like SOffscreenFrame.

#include <functional>
#include <string>

class S3DView_GL;

struct SVideoExportJob {
    std::string path;  // .mp4, .mkv or .webm
    int width = 640;   // odd sizes are rounded down to even
    int height = 480;
    int framesPerSecond = 30;
    int frameCount = 0;
    // Poses the model for frame `frame` (0 ... frameCount - 1) before it is drawn.
    std::function<void(int frame)> poseFrame;
    // After each frame: `done` of `total` are encoded. Returning false cancels.
    std::function<bool(int done, int total)> progress;
};

enum class VideoExportEnd { Written, Cancelled, Failed };

// Writes the video of `job` through `camera` (a camera of its own, not a window's: its GL
// objects are made and deleted in the offscreen context). A cancelled or failed video
// leaves no file; `error` says why it failed.
VideoExportEnd ExportVideo(S3DView_GL& camera, const SVideoExportJob& job, std::string& error);
