#pragma once
// Follow body: the camera's look-at point on a body's origin as the model is posed now,
// the camera's angles and distance kept. Called at every frame change while following.

#include <string_view>

class S3DView_GL;
class SModule;

namespace kinovo {

// False, changing nothing, for an empty name or one the geometry has no body of.
bool LookAtBody(S3DView_GL& camera, const SModule& geometry, std::string_view fullName);

} // namespace kinovo
