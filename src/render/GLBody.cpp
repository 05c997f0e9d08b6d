/*
 * Draws a body's optional axis tripod, sized from the model's axis length at each draw.
 */
#include "render/GLBody.h"

#include "geometry/SNumber.h"
#include "render/GLTripod.h"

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
    // DrawTripod leaves the matrix rotated, and GLObject::draw draws the children after drawSelf:
    // without this pair they would inherit the rotation.
    gl.PushMatrix();
    DrawTripod(gl, quadric, static_cast<float>(axisLength->Value()), TessellationCount(quality, baseSlices),
               TessellationCount(quality, baseStacks));
    gl.PopMatrix();
    gl.DeleteQuadric(quadric);
}
