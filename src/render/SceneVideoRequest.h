#pragma once
// What kinovo-run hands to the offscreen renderer for --video: the picture's geometry,
// file, size, frustum and camera as for --image, the frame rate and count, and the
// calls back into kinovo-run that pose the model for each frame and show the progress.
// Plain C++, like SceneImageRequest.

#include "render/SceneImageRequest.h"

inline constexpr int kSceneVideoRequestVersion = 2;

struct SceneVideoRequest {
    int version = kSceneVideoRequestVersion;
    SceneImageRequest picture;  // picture.path is the video file (.mp4, .mkv or .webm)
    int framesPerSecond = 30;
    int frameCount = 0;
    void* context = nullptr;  // handed back to the two calls below
    void (*poseFrame)(void* context, int frame) = nullptr;
    void (*progress)(void* context, int done, int total) = nullptr;
};

// 0 when the video was written, otherwise nonzero with the reason in `message`; no
// partial file is left. Present only in builds with video export.
using SceneVideoFunction = int (*)(const SceneVideoRequest* request, char* message, int capacity);
inline constexpr const char* kSceneVideoFunctionName = "KinovoWriteSceneVideo";
// The module that holds it, found as the picture module is; it ends with the same
// kCloseRendererFunctionName.
inline constexpr const char* kSceneVideoModuleName = "kinovo-video-offscreen.so";
