// The entry points of kinovo-video-offscreen, the module kinovo-run loads for --video: it
// renders the frames of a video offscreen and encodes them.

#include "render/OffscreenGui.h"
#include "render/S3DView_GL.h"
#include "render/S3D_GL.h"
#include "render/SceneVideoRequest.h"
#include "render/VideoExport.h"

#include <string>

namespace {

// The scene is built and the camera set up once; the export then poses the model through the
// callbacks in the job. These refer to `request` and `camera`, which both outlive the ExportVideo
// call.
std::string RenderVideo(const SceneVideoRequest& request)
{
    const SceneImageRequest& picture = request.picture;
    if (picture.geometry == nullptr || picture.path == nullptr || request.poseFrame == nullptr) {
        return "no geometry, no file name or no way to pose the model was given";
    }
    if (std::string why = StartGui(); !why.empty()) {
        return why;
    }
    // Declared before the camera, which keeps a reference to it, and so destroyed after it.
    S3D_GL scene;
    S3DView_GL camera(scene);
    SetUpScene(picture, scene, camera);
    SVideoExportJob job;
    job.path = picture.path;
    job.width = picture.width;
    job.height = picture.height;
    job.framesPerSecond = request.framesPerSecond;
    job.frameCount = request.frameCount;
    job.poseFrame = [&request, &camera](int frame) {
        // The pose has to come before the following, which reads where the body stands now.
        request.poseFrame(request.context, frame);
        FollowBody(request.picture, camera);
    };
    job.progress = [&request](int done, int total) {
        if (request.progress != nullptr) {
            request.progress(request.context, done, total);
        }
        // The caller's function can watch the progress but has no influence on this result.
        return true;
    };
    std::string error;
    if (ExportVideo(camera, job, error) != VideoExportEnd::Written) {
        return error;
    }
    return {};
}

} // namespace

extern "C" __attribute__((visibility("default"))) int KinovoWriteSceneVideo(const SceneVideoRequest* request,
                                                                             char* message, int capacity)
{
    // The null test comes first, then both versions, since the nested picture request carries its
    // own. Other fields are not read until all three hold.
    const bool matches = request != nullptr && request->version == kSceneVideoRequestVersion &&
                         request->picture.version == kSceneImageRequestVersion;
    return ReportFailure(matches ? RenderVideo(*request) : kRendererMismatch, message, capacity);
}

extern "C" __attribute__((visibility("default"))) void KinovoCloseOffscreenRenderer()
{
    CloseOwnApplication();
}
