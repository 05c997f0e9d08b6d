/*
 * Walks the drawables from the scene's root body downward, composing each one's frame with its
 * parent's, and grows one box from the moved corners of their local boxes. A box starts empty and
 * takes its corners from the first finite point added, so the zeros it is built with do not widen
 * the result. Nothing is kept between calls: a walk reads the positions and orientations as they
 * stand at that moment.
 */
#include "render/SceneBounds.h"

#include "geometry/SMatrix3x3.h"
#include "geometry/STriplet.h"
#include "render/GLObject.h"
#include "render/S3D_GL.h"

#include <algorithm>
#include <cmath>

using kinovo::Pose;
using kinovo::Vector3;

namespace {

bool Finite(const Vector3& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A drawable's frame in its parent's, as GLObject::draw multiplies it.
Pose FrameOf(const GLObject& object)
{
    // Where the drawable has no position or no orientation, that part of the pose keeps its
    // default.
    Pose pose;
    if (const STriplet* position = object.Position()) {
        for (int i = 0; i < 3; ++i) {
            pose.translation[i] = position->Get(i);
        }
    }
    if (const SMatrix3x3* orientation = object.Orientation()) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                pose.rotation[r][c] = orientation->Get(r, c);
            }
        }
    }
    return pose;
}

void AddDrawable(const GLObject& object, const Pose& parent, SBounds& bounds)
{
    const Pose frame = parent.Then(FrameOf(object));
    const SBounds local = object.LocalBounds();
    if (!local.empty) {
        bounds.Add(local.Moved(frame));
    }
    // The children get this frame even when the drawable itself has no box, so an empty group
    // still places what hangs below it.
    for (const auto& child : object.Children()) {
        AddDrawable(*child, frame, bounds);
    }
}

} // namespace

SBounds SBounds::Box(const Vector3& low, const Vector3& high)
{
    SBounds box;
    box.Add(low);
    box.Add(high);
    return box;
}

void SBounds::Add(const Vector3& point)
{
    // The whole point is dropped for one bad component: an infinity would stretch the box without
    // limit, and a NaN taken as the first point would stay, since comparisons with it are false.
    if (!Finite(point)) {
        return;
    }
    if (empty) {
        low = high = point;
        empty = false;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        low[i] = std::min(low[i], point[i]);
        high[i] = std::max(high[i], point[i]);
    }
}

void SBounds::Add(const SBounds& other)
{
    // An empty box still holds zeros, which would otherwise pull the origin in.
    if (!other.empty) {
        Add(other.low);
        Add(other.high);
    }
}

SBounds SBounds::Moved(const Pose& pose) const
{
    SBounds moved;
    if (empty) {
        return moved;
    }
    // The bits of corner pick low or high per axis: 5 is binary 101, so high x, low y, high z. All
    // eight are needed because a rotation can make any of them the outermost.
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 point{(corner & 1) != 0 ? high[0] : low[0], (corner & 2) != 0 ? high[1] : low[1],
                            (corner & 4) != 0 ? high[2] : low[2]};
        moved.Add(pose.Apply(point));
    }
    return moved;
}

Vector3 SBounds::Centre() const
{
    return {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
}

double SBounds::Radius() const
{
    if (empty) {
        return 0.0;
    }
    const double dx = high[0] - low[0];
    const double dy = high[1] - low[1];
    const double dz = high[2] - low[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
}

SBounds SceneBounds(const S3D_GL& scene)
{
    SBounds bounds;
    AddDrawable(scene.RootBody(), Pose{}, bounds);
    return bounds;
}
