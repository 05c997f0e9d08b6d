/*
 * Draws three arrows, all built along the local z axis and turned into place by rotations that
 * accumulate; the caller must save and restore the matrix.
 */
#include "render/GLTripod.h"

namespace {

void DrawArrow(SGLInterface& gl, SGLInterface::Quadric quadric, float length, int slices, int stacks)
{
    const float radius = 0.1f * length;
    gl.Cylinder(quadric, 0, radius, length, slices, stacks);
    gl.Translatef(0, 0, length);
    gl.Cylinder(quadric, radius, 0, 2 * radius, slices, stacks);
    // Returns to the arrow's origin, since the next rotation must turn about the shared base.
    gl.Translatef(0, 0, -length);
}

} // namespace

void DrawTripod(SGLInterface& gl, SGLInterface::Quadric quadric, float length, int slices, int stacks)
{
    gl.Color3f(0, 0, 1);
    DrawArrow(gl, quadric, length, slices, stacks);
    gl.Rotatef(-90, 1, 0, 0);
    gl.Color3f(0, 1, 0);
    DrawArrow(gl, quadric, length, slices, stacks);
    // This adds to the previous turn: local z, now along the body's y, swings onto its x.
    gl.Rotatef(90, 0, 1, 0);
    gl.Color3f(1, 0, 0);
    DrawArrow(gl, quadric, length, slices, stacks);
}
