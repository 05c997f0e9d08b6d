/*
 * Draws a body's axis tripod and gives the box around it; without an axis length it draws nothing
 * and the box is empty.
 */
#include "render/GLBody.h"

#include "geometry/SNumber.h"
#include "render/GLTripod.h"

#include <cmath>

GLBody::GLBody(const SMatrix3x3* orientation, const STriplet* position, const SNumber* axisLength)
    : GLObject(orientation, position), axisLength(axisLength)
{
}

void GLBody::drawSelf(SGLInterface& gl, float quality) const
{
    if (axisLength == nullptr) {
        return;
    }
    SGLInterface::Quadric quadric = gl.NewQuadric();
    // Keeps the tripod's transforms from the children, which are drawn next in this body's frame.
    gl.PushMatrix();
    DrawTripod(gl, quadric, static_cast<float>(axisLength->Value()), TessellationCount(quality, baseSlices),
               TessellationCount(quality, baseStacks));
    gl.PopMatrix();
    gl.DeleteQuadric(quadric);
}

SBounds GLBody::LocalBounds() const
{
    if (axisLength == nullptr) {
        return {};
    }
    const double length = std::fabs(axisLength->Value());
    // A length of 2 gives a box from -0.2 to 2.4 on each axis.
    return SBounds::Box({-0.1 * length, -0.1 * length, -0.1 * length}, {1.2 * length, 1.2 * length, 1.2 * length});
}
