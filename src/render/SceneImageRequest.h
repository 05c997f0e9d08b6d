#pragma once
// What kinovo-run hands to the offscreen renderer that it loads only for --image: the
// geometry posed at the time cursor, the picture wanted, the frustum and the camera. Plain
// C++ on purpose: kinovo-run includes it without any Qt or GL.

class SModule;

inline constexpr int kSceneImageRequestVersion = 3;

struct SceneImageRequest {
    int version = kSceneImageRequestVersion;
    const SModule* geometry = nullptr;
    const char* path = nullptr;  // ".png" writes PNG, anything else BMP
    int width = 640;
    int height = 480;
    // The frustum: the values the window's Preferences keep (its settings store), each
    // unless given here (--clip, --fov).
    bool clipGiven = false;
    double frontPlane = 0.5;
    double backPlane = 1500.0;
    bool fieldOfViewGiven = false;
    double fieldOfView = 45.0;
    double quality = 0.4;
    bool hasCamera = false;  // false: the views' reset camera
    double distance = 8.0;
    double azimuth = 3.141592;
    double elevation = 0.0;
    // View All over the current DataSet (--camera fit): the angles as above, the look-at
    // point and distance framing the model over its rows. `poseRow` poses the model at a
    // row of `rowCount`, or at the time cursor again for -1.
    bool fitCamera = false;
    int rowCount = 0;
    void* posingContext = nullptr;
    void (*poseRow)(void* context, int row) = nullptr;
    // Ghosts (--ghost): when set, `poseGhost(posingContext, 1)` poses the model as the
    // ghosts stand at the time it shows, and `poseGhost(posingContext, 0)` puts it back;
    // between the two the scene is drawn again as a wireframe.
    void (*poseGhost)(void* context, int pose) = nullptr;
    // The full name of the body whose origin the camera looks at (--follow), or null.
    const char* followBody = nullptr;
};

// The offscreen renderer's entry point: 0 when the file was written, otherwise nonzero
// with the reason in `message` (at most `capacity` bytes with the terminator).
using SceneImageFunction = int (*)(const SceneImageRequest* request, char* message, int capacity);
inline constexpr const char* kSceneImageFunctionName = "KinovoWriteSceneImage";
// Called once after the last picture or video of a run: ends what the renderer started.
using CloseRendererFunction = void (*)();
inline constexpr const char* kCloseRendererFunctionName = "KinovoCloseOffscreenRenderer";
// The module that holds it, beside kinovo-run or in its installation's lib/kinovo/modules.
inline constexpr const char* kSceneImageModuleName = "kinovo-render-offscreen.so";
