/*
 * Checks that there is something to show and a display to draw on before loading the renderer
 * module, then hands its render function one request. The renderer calls back through PoseFrame
 * and ShowFrames, which share a single VideoPosing passed as an untyped context. Posing changes
 * the document itself, so the pose at the time cursor is restored after rendering.
 */
#include "SceneVideo.h"

#include "document/QuorvaDoc.h"
#include "document/VideoFrames.h"
#include "render/SceneVideoRequest.h"

#include <dlfcn.h>
#include <vector>

namespace kinovo::cli {
namespace {

// What the renderer's calls back into kinovo-run work on.
struct VideoPosing {
    CQuorvaDoc& document;
    // Refers to a local of WriteSceneVideo, so a VideoPosing is valid only during that call.
    const std::vector<VideoFrame>& frames;
    ConsoleSink& sink;
    bool showProgress;
};

void PoseFrame(void* context, int frame)
{
    auto& posing = *static_cast<VideoPosing*>(context);
    // The sign is tested before the cast, which would turn -1 into a huge index. A number out of
    // range leaves the previous pose standing.
    if (frame >= 0 && static_cast<std::size_t>(frame) < posing.frames.size()) {
        PoseForFrame(posing.document, posing.frames[static_cast<std::size_t>(frame)]);
    }
}

void ShowFrames(void* context, int done, int total)
{
    auto& posing = *static_cast<VideoPosing*>(context);
    if (posing.showProgress && total > 0) {
        posing.sink.ShowProgress(static_cast<double>(done) / total,
                                 "frame " + std::to_string(done) + "/" + std::to_string(total));
    }
}

} // namespace

bool WriteSceneVideo(const RunnerOptions& options, CQuorvaDoc& document, ConsoleSink& sink, bool showProgress,
                     std::string& error)
{
    if (document.Geometry() == nullptr) {
        error = "--video: no geometry is loaded";
        return false;
    }
    const std::vector<VideoFrame> frames = VideoFramesOf(document, options.framesPerSecond);
    if (frames.empty()) {
        error = "--video: the current DataSet has no rows to show";
        return false;
    }
    if (!SceneImagePossible("--video", error)) {
        return false;
    }
    void* module = OffscreenRenderer(kSceneVideoModuleName, error);
    if (module == nullptr) {
        return false;
    }
    // Nothing checks this cast: SceneVideoFunction must match the signature the module exports
    // under that name.
    auto render = reinterpret_cast<SceneVideoFunction>(::dlsym(module, kSceneVideoFunctionName));
    if (render == nullptr) {
        error = "the offscreen renderer of this installation writes no videos";
        return false;
    }
    VideoPosing posing{document, frames, sink, showProgress};
    SceneVideoRequest request;
    RowPosing rowPosing{document, std::nullopt, std::nullopt};
    request.picture = PictureRequest(options, rowPosing, options.video);
    request.framesPerSecond = options.framesPerSecond;
    request.frameCount = static_cast<int>(frames.size());
    request.context = &posing;
    request.poseFrame = PoseFrame;
    request.progress = ShowFrames;
    char message[1024] = "";
    const bool written = render(&request, message, sizeof message) == 0;
    if (showProgress) {
        sink.HideProgress();
    }
    // Needed after a failure too, since frames already posed have moved the model.
    PoseAtCursor(document);
    if (!written) {
        error = std::string("--video: ") + message;
    }
    return written;
}

} // namespace kinovo::cli
