/*
 * Prepares what an offscreen picture needs: a Qt application, when a display can be reached, then
 * a scene and camera filled from the request and the stored settings. StartGui has to succeed
 * before GL is used, and SetUpScene before a frame is drawn. `ownApplication` links StartGui to
 * CloseOwnApplication and stays null when the process already had an application, so that one is
 * left alone.
 */
#include "render/OffscreenGui.h"

#include "document/NumberText.h"
#include "document/SettingsStore.h"
#include "render/FollowBody.h"
#include "render/S3DView_GL.h"
#include "render/S3D_GL.h"
#include "render/SceneImageRequest.h"
#include "render/ViewAll.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifdef KINOVO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// Qt's own chatter (run-time folder, platform notes) is not kinovo-run's output.
void KeepSeriousQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Warnings are dropped too, along with debug and info texts.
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
    // An empty DISPLAY counts as unset. A platform named in QT_QPA_PLATFORM skips this branch.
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
    // Tests for a prefix, so a value such as "xcb:option" counts as X as well.
    const bool usesX = platform == nullptr || std::string(platform).rfind("xcb", 0) == 0;
    if (usesX && hasX) {
        // xcb_connect reports failure through the connection object and not by a null pointer, so
        // the error is queried and the object is released in both cases.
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

} // namespace

std::string StartGui()
{
    std::string why;
    if (!DisplayReachable(why)) {
        return why;
    }
    if (QCoreApplication::instance() == nullptr) {
        // Installed before the application is constructed, so that messages from Qt's platform
        // start-up already pass through the filter.
        qInstallMessageHandler(KeepSeriousQtMessages);
        // Static because QGuiApplication keeps referring to argc and argv for as long as it lives,
        // which is longer than this call.
        static int argc = 1;
        static char name[] = "kinovo-run";
        static char* argv[] = {name, nullptr};
        ownApplication = new QGuiApplication(argc, argv);
    }
    return {};
}

namespace {

// A GLSettings value as the window's Preferences keep it, else its default.
double StoredGlSetting(const QSettings& settings, const char* name)
{
    const QString key = QStringLiteral("GLSettings/") + QLatin1String(name);
    std::string text;
    // A stored value wins, even an empty one; the table of defaults is asked only for a key that
    // was not stored.
    if (settings.contains(key)) {
        text = settings.value(key).toString().toStdString();
    } else if (const SettingDefault* fallback = FindSettingDefault("GLSettings", name)) {
        text = std::string(fallback->value);
    }
    return kinovo::SettingAsNumber(text);
}

// The box of the scene over the rows View All looks at, posed through the request; the
// model is put back at the time cursor afterwards.
SBounds BoundsOverRows(const SceneImageRequest& request, const S3D_GL& scene)
{
    // Without a way to pose rows, the box is that of the model as it stands now.
    if (request.poseRow == nullptr || request.rowCount <= 0) {
        return SceneBounds(scene);
    }
    SBounds bounds;
    for (const int row : kinovo::ViewAllRows(request.rowCount)) {
        request.poseRow(request.posingContext, row);
        bounds.Add(SceneBounds(scene));
        // The ghosts are measured at the same row as the model, then switched off again before the
        // next row is posed.
        if (request.poseGhost != nullptr) {
            request.poseGhost(request.posingContext, 1);
            bounds.Add(SceneBounds(scene));
            request.poseGhost(request.posingContext, 0);
        }
    }
    request.poseRow(request.posingContext, -1);
    return bounds;
}

} // namespace

void SetUpScene(const SceneImageRequest& request, S3D_GL& scene, S3DView_GL& camera)
{
    // Comes first because the fitting below measures the drawables built here. The geometry is
    // dereferenced unchecked, so the caller has to rule out null.
    scene.build(*request.geometry);
    // In the order the window applies them, each through its check.
    const QSettings settings(QStringLiteral("Kolvrig"), QStringLiteral("Kinovo"));
    const double front = request.clipGiven ? request.frontPlane : StoredGlSetting(settings, "front");
    const double back = request.clipGiven ? request.backPlane : StoredGlSetting(settings, "back");
    const double opening = request.fieldOfViewGiven ? request.fieldOfView : StoredGlSetting(settings, "fieldofview");
    // Each plane is checked against the other as it stands at that moment: on a new scene, front
    // must lie below the initial 1500, and back must then lie above the front in force.
    scene.frontPlane.Set(static_cast<float>(front));
    scene.backPlane.Set(static_cast<float>(back));
    scene.fieldOfView.Set(static_cast<float>(opening));
    scene.quality.Set(static_cast<float>(request.quality));
    camera.resetCamera();
    if (request.poseGhost != nullptr) {
        camera.translucentGhosts = StoredGlSetting(settings, "TranslucentGhosts") != 0;
        // Holds the request by reference, so the request must outlive the frames drawn with this
        // camera.
        camera.ghostPass = [&request](const std::function<void()>& drawGhosts) {
            request.poseGhost(request.posingContext, 1);
            drawGhosts();
            request.poseGhost(request.posingContext, 0);
        };
    }
    if (request.hasCamera) {
        camera.distance.Set(static_cast<float>(request.distance));
        camera.azimuth.Set(static_cast<float>(request.azimuth));
        camera.elevation.Set(static_cast<float>(request.elevation));
        // The direction vectors are kept apart from the angles and would otherwise still be those
        // of the reset camera.
        camera.updateVectors();
    }
    if (request.fitCamera) {
        // The cast keeps the aspect ratio fractional: 1920 x 1080 gives about 1.78, where integer
        // division would give 1. A height of 0 is taken as 1.
        kinovo::FrameBounds(camera, BoundsOverRows(request, scene),
                            static_cast<double>(request.width) / std::max(request.height, 1));
    }
    // Last, so that the followed body decides the look-at point even after the fitting.
    FollowBody(request, camera);
}

void FollowBody(const SceneImageRequest& request, S3DView_GL& camera)
{
    // Reads the pose of the moment, so it has to be called again after the model has been posed
    // anew.
    if (request.followBody != nullptr) {
        kinovo::LookAtBody(camera, *request.geometry, request.followBody);
    }
}

int ReportFailure(const std::string& failure, char* message, int capacity)
{
    if (failure.empty()) {
        return 0;
    }
    if (message != nullptr && capacity > 0) {
        // snprintf cuts the text and ends it with a null: a capacity of 8 leaves room for 7 bytes.
        // The result is 1 even without a buffer.
        std::snprintf(message, static_cast<std::size_t>(capacity), "%s", failure.c_str());
    }
    return 1;
}

void CloseOwnApplication()
{
    // Deleting null does nothing, and the reset below makes a second call harmless.
    delete ownApplication;
    ownApplication = nullptr;
}
