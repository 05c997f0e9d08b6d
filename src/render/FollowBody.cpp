/*
 * Aims the camera at a named body's origin, narrowing the double coordinates found by BodyOrigin
 * to the floats that SetLookAt takes.
 */
#include "render/FollowBody.h"

#include "geometry/BodyLookup.h"
#include "render/S3DView_GL.h"

namespace kinovo {

bool LookAtBody(S3DView_GL& camera, const SModule& geometry, std::string_view fullName)
{
    Vector3 origin{};
    if (fullName.empty() || !BodyOrigin(geometry, fullName, origin)) {
        return false;
    }
    camera.SetLookAt({static_cast<float>(origin[0]), static_cast<float>(origin[1]), static_cast<float>(origin[2])});
    return true;
}

} // namespace kinovo
