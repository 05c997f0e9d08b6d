#pragma once
// kinovo-run's --image: the picture of the geometry at the time cursor, drawn by the
// offscreen renderer module. That module (Qt GUI and GL; its sibling for --video adds
// FFmpeg) is loaded only here, so runs without pictures never load those libraries.

#include "RunnerOptions.h"

#include <string>

class SModule;
struct SceneImageRequest;

namespace kinovo::cli {

struct SceneFrustum {
    double frontPlane = 0.5;
    double backPlane = 1500.0;
    double fieldOfView = 45.0;
};

// Whether a picture can be drawn at all: a display to draw on. False with the reason,
// which names `option` (--image, --video).
bool SceneImagePossible(const std::string& option, std::string& why);

// The offscreen renderer module `name` (loaded once, kept loaded); null with the reason.
void* OffscreenRenderer(const char* name, std::string& error);
// Ends what the renderers loaded started for the pictures of this run.
void CloseOffscreenRenderer();

// The request of a picture of `geometry` at `path`: the options' size (else 640 x 480),
// their camera (else the reset camera) and the project's frustum.
SceneImageRequest PictureRequest(const RunnerOptions& options, const SModule& geometry, const SceneFrustum& frustum,
                                 const std::string& path);

// Renders `geometry` as it is posed now and writes options.image. False with the reason.
bool WriteSceneImage(const RunnerOptions& options, const SModule& geometry, const SceneFrustum& frustum,
                     std::string& error);

} // namespace kinovo::cli
