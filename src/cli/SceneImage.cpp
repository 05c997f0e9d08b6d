/*
 * Draws the picture for --image with an offscreen renderer that is loaded at run time through
 * dlopen. WriteSceneImage checks for a display, gets the module, looks up its drawing function by
 * name and passes it a request built from the options and the document. Where the request needs
 * the model posed, the renderer calls back into this code with the RowPosing as context. Loaded
 * modules sit in one process-wide list without a lock, which CloseOffscreenRenderer walks to let
 * each shut down.
 */
#include "SceneImage.h"

#include "ModuleFolder.h"

#include "document/QuorvaDoc.h"
#include "document/VideoFrames.h"
#include "geometry/BodyLookup.h"
#include "render/SceneImageRequest.h"
#include "simulation/DataSet.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace kinovo::cli {
namespace {

// A variable that is set but empty counts as unset, so DISPLAY="" means no display.
bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

void* LoadRenderer(const char* name, std::string& error)
{
    std::error_code failed;
    for (const std::filesystem::path& candidate : ModuleCandidates(name)) {
        // The first candidate that exists decides: if it fails to load, its dlerror text is
        // reported and later candidates are not tried. With the error_code overload, a path that
        // cannot be examined counts as absent instead of throwing.
        if (std::filesystem::exists(candidate, failed)) {
            if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                return module;
            }
            error = std::string("cannot load the offscreen renderer: ") + ::dlerror();
            return nullptr;
        }
    }
    error = std::string("the offscreen renderer ") + name + " is not installed beside kinovo-run";
    return nullptr;
}

// poseRow of a request: a row of the current DataSet, or -1 for the values as they were.
void PoseRow(void* context, int row)
{
    auto& posing = *static_cast<RowPosing*>(context);
    if (row < 0) {
        posing.held.reset();
        return;
    }
    // Built once, before the first row is posed, and kept across rows, so that dropping it on a
    // negative row brings back the values from before the first pose.
    if (!posing.held) {
        posing.held.emplace(posing.document);
    }
    posing.document.PoseAtRow(row);
}

// poseGhost of a request: 1 poses the model as the reference DataSet stands, 0 puts it back.
void PoseGhost(void* context, int pose)
{
    auto& posing = *static_cast<RowPosing*>(context);
    posing.ghost.reset();
    if (pose != 0) {
        posing.ghost.emplace(posing.document);
    }
}

// By module name, in the order they were loaded.
std::vector<std::pair<std::string, void*>> loadedRenderers;

} // namespace

// The handle stays owned by the list, so callers must not dlclose it. A failed load is not
// remembered: the next call searches again.
void* OffscreenRenderer(const char* name, std::string& error)
{
    for (const auto& [loadedName, module] : loadedRenderers) {
        if (loadedName == name) {
            return module;
        }
    }
    void* module = LoadRenderer(name, error);
    if (module != nullptr) {
        // Qt keeps state of its own until the process ends: the module stays loaded.
        loadedRenderers.emplace_back(name, module);
    }
    return module;
}

void CloseOffscreenRenderer()
{
    for (const auto& [name, module] : loadedRenderers) {
        // A module that does not export the close function is passed over.
        if (auto close = reinterpret_cast<CloseRendererFunction>(::dlsym(module, kCloseRendererFunctionName))) {
            close();
        }
    }
}

// Looks at the environment only; true does not prove that the display can be opened. `option` just
// names the flag in the message.
bool SceneImagePossible(const std::string& option, std::string& why)
{
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        why = option + " needs a display with OpenGL, and neither DISPLAY nor WAYLAND_DISPLAY is set "
              "(on a machine without one, run kinovo-run under xvfb-run)";
        return false;
    }
    return true;
}

// The request borrows its pointers: `path`, `options`, `posing` and the document's geometry must
// outlive it, so never pass a temporary as `path`.
SceneImageRequest PictureRequest(const RunnerOptions& options, RowPosing& posing, const std::string& path)
{
    SceneImageRequest request;
    request.geometry = posing.document.Geometry();
    request.path = path.c_str();
    if (options.sizeGiven) {  // otherwise the request's own default, 640 x 480
        request.width = options.width;
        request.height = options.height;
    }
    if (options.clip) {
        request.clipGiven = true;
        request.frontPlane = options.clip->first;
        request.backPlane = options.clip->second;
    }
    if (options.fieldOfView) {
        request.fieldOfViewGiven = true;
        request.fieldOfView = *options.fieldOfView;
    }
    if (options.camera) {
        request.hasCamera = true;
        request.distance = (*options.camera)[0];
        request.azimuth = (*options.camera)[1];
        request.elevation = (*options.camera)[2];
    }
    // Adds to the camera block above: with a fit, `camera` still supplies the angles.
    if (options.cameraFit) {
        const SDataSet* dataSet = posing.document.CurrentDataSet();
        request.fitCamera = true;
        // Clamped before narrowing to int: 3,000,000,000 rows would be passed as 2,147,483,647.
        // Without a current DataSet the count is 0.
        request.rowCount = dataSet == nullptr ? 0 : static_cast<int>(std::min<std::size_t>(dataSet->rows.size(), 0x7fffffff));
        request.posingContext = &posing;
        request.poseRow = PoseRow;
    }
    // The reference DataSet in the document decides here, not options.ghost. The context is set
    // again because this can apply without a camera fit.
    if (posing.document.ReferenceDataSet() != nullptr) {
        request.posingContext = &posing;
        request.poseGhost = PoseGhost;
    }
    if (!options.follow.empty()) {
        request.followBody = options.follow.c_str();
    }
    return request;
}

bool CheckFollowedBody(const RunnerOptions& options, const CQuorvaDoc& document, std::string& error)
{
    // The name matters only when a picture or video is drawn; otherwise even an unknown body
    // passes.
    if (options.follow.empty() || (options.image.empty() && options.video.empty())) {
        return true;
    }
    if (document.Geometry() == nullptr || FindBody(*document.Geometry(), options.follow) == nullptr) {
        error = "--follow: the geometry has no body \"" + options.follow + "\"";
        if (document.Geometry() != nullptr) {
            std::string names;
            for (const std::string& name : BodyNames(*document.Geometry())) {
                names += (names.empty() ? "" : ", ") + name;
            }
            // For bodies crank and rod the message ends in "(its bodies: crank, rod)"; with no
            // geometry at all this part is left out.
            error += names.empty() ? " (it has no named bodies)" : " (its bodies: " + names + ")";
        }
        return false;
    }
    return true;
}

bool WriteSceneImage(const RunnerOptions& options, CQuorvaDoc& document, std::string& error)
{
    if (!SceneImagePossible("--image", error)) {
        return false;
    }
    void* module = OffscreenRenderer(kSceneImageModuleName, error);
    if (module == nullptr) {
        return false;
    }
    auto render = reinterpret_cast<SceneImageFunction>(::dlsym(module, kSceneImageFunctionName));
    if (render == nullptr) {
        error = std::string("the offscreen renderer has no ") + kSceneImageFunctionName;
        return false;
    }
    // Declared before the request that points to it, and it must live through the render call,
    // during which the callbacks fill its two optionals.
    RowPosing posing{document, std::nullopt, std::nullopt};
    const SceneImageRequest request = PictureRequest(options, posing, options.image);
    // Starts empty, so a renderer that fails without writing a message leaves `error` empty, not
    // garbage.
    char message[1024] = "";
    if (render(&request, message, sizeof message) != 0) {
        error = message;
        return false;
    }
    return true;
}

} // namespace kinovo::cli
