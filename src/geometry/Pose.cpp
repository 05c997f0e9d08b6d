/*
 * Turns the current values of a position and an orientation into a Pose of plain doubles, and
 * composes and applies such poses. A Pose is a snapshot: a later change of the numbers does not
 * reach it, so it has to be built again.
 */
#include "geometry/Pose.h"

#include "geometry/SBody.h"
#include "geometry/SMatrix3x3.h"
#include "geometry/SShape.h"
#include "geometry/STriplet.h"

namespace kinovo {

Pose Pose::Of(const STriplet& position, const SMatrix3x3& orientation)
{
    Pose pose;
    for (int i = 0; i < 3; ++i) {
        pose.translation[i] = position.Get(i);
        for (int j = 0; j < 3; ++j)
            pose.rotation[i][j] = orientation.Get(i, j);
    }
    return pose;
}

Pose Pose::Of(const SBody& body)
{
    // One missing half gives the identity frame, even when the other half is present.
    if (!body.position || !body.orientation)
        return Pose{};
    return Of(*body.position, *body.orientation);
}

Pose Pose::Of(const SShape& shape)
{
    if (!shape.position || !shape.orientation)
        return Pose{};
    return Of(*shape.position, *shape.orientation);
}

Pose Pose::Then(const Pose& local) const
{
    Pose composed;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += rotation[i][k] * local.rotation[k][j];
            composed.rotation[i][j] = sum;
        }
    }
    // With rows (0,-1,0), (1,0,0), (0,0,1) and translation (1,0,0), a local translation (2,0,0)
    // becomes (1,2,0).
    composed.translation = Apply(local.translation);
    return composed;
}

Vector3 Pose::Apply(const Vector3& x) const
{
    Vector3 y{};
    for (int i = 0; i < 3; ++i)
        y[i] = rotation[i][0] * x[0] + rotation[i][1] * x[1] + rotation[i][2] * x[2] + translation[i];
    return y;
}

} // namespace kinovo
