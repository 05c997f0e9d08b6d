#pragma once
// kinovo-run's --image: the picture of the geometry at the time cursor, drawn by the
// offscreen renderer module. That module (Qt GUI and GL) is loaded only here, so runs
// without pictures never load those libraries.

#include "RunnerOptions.h"

#include <string>

class SModule;

namespace kinovo::cli {

struct SceneFrustum {
    double frontPlane = 0.5;
    double backPlane = 1500.0;
    double fieldOfView = 45.0;
};

// Whether a picture can be drawn at all: a display to draw on. False with the reason.
bool SceneImagePossible(std::string& why);

// Renders `geometry` as it is posed now and writes options.image. False with the reason.
bool WriteSceneImage(const RunnerOptions& options, const SModule& geometry, const SceneFrustum& frustum,
                     std::string& error);

} // namespace kinovo::cli
