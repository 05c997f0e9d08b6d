#pragma once
// kinovo-run's --image: the picture of the geometry at the time cursor, drawn by the
// offscreen renderer module. That module (Qt GUI and GL; its sibling for --video adds
// FFmpeg) is loaded only here, so runs without pictures never load those libraries.

#include "RunnerOptions.h"
#include "document/GhostPose.h"
#include "document/HeldValues.h"

#include <optional>
#include <string>

class CQuorvaDoc;
struct SceneImageRequest;

namespace kinovo::cli {

// What the renderer's View All poses through: the document, and its values kept while
// the model is posed at other rows.
struct RowPosing {
    CQuorvaDoc& document;
    std::optional<HeldValues> held;
    std::optional<GhostPose> ghost;
};

// Whether a picture can be drawn at all: a display to draw on. False with the reason,
// which names `option` (--image, --video).
bool SceneImagePossible(const std::string& option, std::string& why);

// The offscreen renderer module `name` (loaded once, kept loaded); null with the reason.
void* OffscreenRenderer(const char* name, std::string& error);
// Ends what the renderers loaded started for the pictures of this run.
void CloseOffscreenRenderer();

// The request of a picture of the document's geometry at `path`: the options' size (else
// 640 x 480), camera (else the reset camera, or View All over the current DataSet posed
// through `posing`), frustum (else the stored Preferences) and followed body.
SceneImageRequest PictureRequest(const RunnerOptions& options, RowPosing& posing, const std::string& path);

// False, with the reason, when --follow names no body of the document's geometry.
bool CheckFollowedBody(const RunnerOptions& options, const CQuorvaDoc& document, std::string& error);

// Renders the document's geometry as it is posed now and writes options.image. False
// with the reason.
bool WriteSceneImage(const RunnerOptions& options, CQuorvaDoc& document, std::string& error);

} // namespace kinovo::cli
