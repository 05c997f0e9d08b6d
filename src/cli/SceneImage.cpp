#include "SceneImage.h"

#include "ModuleFolder.h"

#include "render/SceneImageRequest.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace kinovo::cli {
namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

void* LoadRenderer(const char* name, std::string& error)
{
    std::error_code failed;
    for (const std::filesystem::path& candidate : ModuleCandidates(name)) {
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

// By module name, in the order they were loaded.
std::vector<std::pair<std::string, void*>> loadedRenderers;

} // namespace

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
        if (auto close = reinterpret_cast<CloseRendererFunction>(::dlsym(module, kCloseRendererFunctionName))) {
            close();
        }
    }
}

bool SceneImagePossible(const std::string& option, std::string& why)
{
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        why = option + " needs a display with OpenGL, and neither DISPLAY nor WAYLAND_DISPLAY is set "
              "(on a machine without one, run kinovo-run under xvfb-run)";
        return false;
    }
    return true;
}

SceneImageRequest PictureRequest(const RunnerOptions& options, const SModule& geometry, const SceneFrustum& frustum,
                                 const std::string& path)
{
    SceneImageRequest request;
    request.geometry = &geometry;
    request.path = path.c_str();
    if (options.sizeGiven) {  // otherwise the request's own default, 640 x 480
        request.width = options.width;
        request.height = options.height;
    }
    request.frontPlane = frustum.frontPlane;
    request.backPlane = frustum.backPlane;
    request.fieldOfView = frustum.fieldOfView;
    if (options.camera) {
        request.hasCamera = true;
        request.distance = (*options.camera)[0];
        request.azimuth = (*options.camera)[1];
        request.elevation = (*options.camera)[2];
    }
    return request;
}

bool WriteSceneImage(const RunnerOptions& options, const SModule& geometry, const SceneFrustum& frustum,
                     std::string& error)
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
    const SceneImageRequest request = PictureRequest(options, geometry, frustum, options.image);
    char message[1024] = "";
    if (render(&request, message, sizeof message) != 0) {
        error = message;
        return false;
    }
    return true;
}

} // namespace kinovo::cli
