#pragma once
// The space the scene takes up: an axis-aligned box in world coordinates, grown from the
// box each drawable reports in its own frame. A new kind of drawable joins by reporting
// its own box (GLObject::LocalBounds); the walk and the camera framing stay as they are.

#include "geometry/Pose.h"

class S3D_GL;

struct SBounds {
    kinovo::Vector3 low{0, 0, 0};
    kinovo::Vector3 high{0, 0, 0};
    bool empty = true;

    // A box from `low` to `high` (each component of low at most that of high).
    static SBounds Box(const kinovo::Vector3& low, const kinovo::Vector3& high);

    void Add(const kinovo::Vector3& point);
    void Add(const SBounds& other);
    // The box of this box's eight corners carried by `pose`.
    SBounds Moved(const kinovo::Pose& pose) const;

    kinovo::Vector3 Centre() const;
    // Half the diagonal: the radius of the sphere around the box, centred on it.
    double Radius() const;
};

// The box of every drawable of the scene at the values the model has now; empty without
// drawables, or when none has an extent. Sizes or positions that are not finite numbers
// are left out.
SBounds SceneBounds(const S3D_GL& scene);
