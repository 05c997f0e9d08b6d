// The entry points of kinovo-render-offscreen, the module kinovo-run loads for --image and
// --video: they render the scene of a posed geometry into an offscreen framebuffer and
// write the picture, or the frames of a video.

#include "render/ImageFile.h"
#include "render/OffscreenFrame.h"
#include "render/S3DView_GL.h"
#include "render/S3D_GL.h"
#include "render/SceneImageRequest.h"
#include "render/SceneVideoRequest.h"
#ifdef KINOVO_WITH_VIDEO
#include "render/VideoExport.h"
#endif

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef KINOVO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// Qt's own chatter (run-time folder, platform notes) is not kinovo-run's output.
void KeepSeriousQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "kinovo-run: Qt: %s\n", text.toLocal8Bit().constData());
    }
}

// Qt ends the process when it cannot reach its display; ask first, so that a missing or
// refusing display is an error message and not an abort.
bool DisplayReachable(std::string& why)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const bool hasX = display != nullptr && *display != '\0';
    if (platform == nullptr && !hasX) {
        // Only Wayland is left: Qt needs its Wayland platform plugin for it.
        const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
        if (platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty()) {
            why = "there is no X display (DISPLAY is not set), and Qt's Wayland support is not installed";
            return false;
        }
        return true;
    }
#ifdef KINOVO_HAVE_XCB
    const bool usesX = platform == nullptr || std::string(platform).rfind("xcb", 0) == 0;
    if (usesX && hasX) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool failed = xcb_connection_has_error(connection) != 0;
        xcb_disconnect(connection);
        if (failed) {
            why = std::string("cannot connect to the X display '") + display + "'";
            return false;
        }
    }
#endif
    return true;
}

QGuiApplication* ownApplication = nullptr;

// The application Qt needs before any GL, unless the process has one already. It stays
// until kinovo-run closes the renderer (Qt cannot make a second one after the first has
// gone, and one run may ask for a picture and a video).
std::string StartGui()
{
    std::string why;
    if (!DisplayReachable(why)) {
        return why;
    }
    if (QCoreApplication::instance() == nullptr) {
        qInstallMessageHandler(KeepSeriousQtMessages);
        static int argc = 1;
        static char name[] = "kinovo-run";
        static char* argv[] = {name, nullptr};
        ownApplication = new QGuiApplication(argc, argv);
    }
    return {};
}

void SetUpScene(const SceneImageRequest& request, S3D_GL& scene, S3DView_GL& camera)
{
    scene.build(*request.geometry);
    scene.frontPlane.Set(static_cast<float>(request.frontPlane));
    scene.backPlane.Set(static_cast<float>(request.backPlane));
    scene.fieldOfView.Set(static_cast<float>(request.fieldOfView));
    scene.quality.Set(static_cast<float>(request.quality));
    camera.resetCamera();
    if (request.hasCamera) {
        camera.distance.Set(static_cast<float>(request.distance));
        camera.azimuth.Set(static_cast<float>(request.azimuth));
        camera.elevation.Set(static_cast<float>(request.elevation));
        camera.updateVectors();
    }
}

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

#ifdef KINOVO_WITH_VIDEO
std::string RenderVideo(const SceneVideoRequest& request)
{
    const SceneImageRequest& picture = request.picture;
    if (picture.geometry == nullptr || picture.path == nullptr || request.poseFrame == nullptr) {
        return "no geometry, no file name or no way to pose the model was given";
    }
    if (std::string why = StartGui(); !why.empty()) {
        return why;
    }
    S3D_GL scene;
    S3DView_GL camera(scene);
    SetUpScene(picture, scene, camera);
    SVideoExportJob job;
    job.path = picture.path;
    job.width = picture.width;
    job.height = picture.height;
    job.framesPerSecond = request.framesPerSecond;
    job.frameCount = request.frameCount;
    job.poseFrame = [&request](int frame) { request.poseFrame(request.context, frame); };
    job.progress = [&request](int done, int total) {
        if (request.progress != nullptr) {
            request.progress(request.context, done, total);
        }
        return true;
    };
    std::string error;
    if (ExportVideo(camera, job, error) != VideoExportEnd::Written) {
        return error;
    }
    return {};
}
#endif

int Report(const std::string& failure, char* message, int capacity)
{
    if (failure.empty()) {
        return 0;
    }
    if (message != nullptr && capacity > 0) {
        std::snprintf(message, static_cast<std::size_t>(capacity), "%s", failure.c_str());
    }
    return 1;
}

constexpr const char* mismatch = "the offscreen renderer does not match this kinovo-run";

} // namespace

extern "C" __attribute__((visibility("default"))) int KinovoWriteSceneImage(const SceneImageRequest* request,
                                                                             char* message, int capacity)
{
    const bool matches = request != nullptr && request->version == kSceneImageRequestVersion;
    return Report(matches ? Render(*request) : mismatch, message, capacity);
}

#ifdef KINOVO_WITH_VIDEO
extern "C" __attribute__((visibility("default"))) int KinovoWriteSceneVideo(const SceneVideoRequest* request,
                                                                             char* message, int capacity)
{
    const bool matches = request != nullptr && request->version == kSceneVideoRequestVersion &&
                         request->picture.version == kSceneImageRequestVersion;
    return Report(matches ? RenderVideo(*request) : mismatch, message, capacity);
}
#endif

// After the last picture: the application made for them goes (with its threads), while
// the process still runs normally.
extern "C" __attribute__((visibility("default"))) void KinovoCloseOffscreenRenderer()
{
    delete ownApplication;
    ownApplication = nullptr;
}
