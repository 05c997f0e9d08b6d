// The entry points of kinovo-render-offscreen, the module kinovo-run loads for --image:
// it renders the scene of a posed geometry into an offscreen framebuffer and writes the
// picture. Videos have a module of their own, so that a picture never loads FFmpeg.

#include "render/ImageFile.h"
#include "render/OffscreenFrame.h"
#include "render/OffscreenGui.h"
#include "render/S3DView_GL.h"
#include "render/S3D_GL.h"
#include "render/SceneImageRequest.h"

#include <string>

namespace {

std::string Render(const SceneImageRequest& request)
{
    if (request.geometry == nullptr || request.path == nullptr) {
        return "no geometry or no file name was given";
    }
    if (std::string why = StartGui(); !why.empty()) {
        return why;
    }
    S3D_GL scene;
    S3DView_GL camera(scene);
    SetUpScene(request, scene, camera);
    QImage image;
    {
        SOffscreenFrame frame(request.width, request.height);
        if (!frame.Problem().isEmpty()) {
            return "cannot render offscreen: " + frame.Problem().toStdString();
        }
        image = frame.Render(camera);
    }
    if (image.isNull()) {
        return "cannot render offscreen: the frame could not be drawn";
    }
    std::string error;
    if (!WriteImageFile(image, request.path, error)) {
        return "cannot write the image file '" + std::string(request.path) + "': " + error;
    }
    return {};
}

} // namespace

extern "C" __attribute__((visibility("default"))) int KinovoWriteSceneImage(const SceneImageRequest* request,
                                                                             char* message, int capacity)
{
    const bool matches = request != nullptr && request->version == kSceneImageRequestVersion;
    return ReportFailure(matches ? Render(*request) : kRendererMismatch, message, capacity);
}

extern "C" __attribute__((visibility("default"))) void KinovoCloseOffscreenRenderer()
{
    CloseOwnApplication();
}
