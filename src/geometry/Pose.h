#pragma once
// The frame rule of the body tree, written once: a frame with orientation R and
// position p maps local coordinates x to parent coordinates R * x + p (R given row by
// row). Composing the frames from the module body down to a shape gives the shape's
// pose in world coordinates at the values the numbers have now.

#include <array>

class SBody;
class SMatrix3x3;
class SShape;
class STriplet;

namespace kinovo {

using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<Vector3, 3>;  // [row][column]

struct Pose {
    Matrix3 rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    Vector3 translation{0, 0, 0};

    // The frame of a position and an orientation, read now.
    static Pose Of(const STriplet& position, const SMatrix3x3& orientation);
    // A completed body's or shape's frame relative to its parent.
    static Pose Of(const SBody& body);
    static Pose Of(const SShape& shape);

    // This frame followed by a frame given in it: (R1, p1) then (R2, p2) is
    // (R1 * R2, R1 * p2 + p1).
    Pose Then(const Pose& local) const;
    // Parent coordinates of the local point x.
    Vector3 Apply(const Vector3& x) const;
};

} // namespace kinovo
