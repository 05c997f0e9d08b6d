#pragma once
// What the offscreen modules of kinovo-run share: the Qt application their GL needs, the
// scene and camera of a picture request, and the way a failure is handed back. Each
// module links its own copy, so each closes only the application it made itself.

#include <string>

class S3D_GL;
class S3DView_GL;
struct SceneImageRequest;

// The application Qt needs before any GL, unless the process has one already (the other
// module may have made it). It stays until CloseOwnApplication: Qt cannot make a second
// one after the first has gone, and one run may ask for a picture and a video. Empty, or
// why there can be none (no display to reach).
std::string StartGui();
// After the last picture: the application made by StartGui goes, with its threads.
void CloseOwnApplication();

// Builds the scene of the request's geometry with its frustum (the stored Preferences
// unless the request gives them) and quality, sets the reset camera or the request's own,
// frames the model over its rows when asked (View All) and looks at the followed body.
void SetUpScene(const SceneImageRequest& request, S3D_GL& scene, S3DView_GL& camera);
// Puts the camera's look-at point on the origin of the request's followed body, as the
// model is posed now; nothing without one.
void FollowBody(const SceneImageRequest& request, S3DView_GL& camera);

// 0 for no failure; else 1, with the failure copied into `message` (cut to `capacity`).
int ReportFailure(const std::string& failure, char* message, int capacity);

inline constexpr const char* kRendererMismatch = "the offscreen renderer does not match this kinovo-run";
