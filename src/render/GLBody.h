#pragma once
// The drawable of a body: its frame, its axis tripod when the body asks for one, and as
// children its shapes (file order) followed by its sub-bodies.

#include "render/GLObject.h"

class SNumber;

class GLBody : public GLObject {
public:
    static constexpr int baseSlices = 48;
    static constexpr int baseStacks = 48;

    // `axisLength` null: no tripod.
    GLBody(const SMatrix3x3* orientation, const STriplet* position, const SNumber* axisLength);

    void drawSelf(SGLInterface& gl, float quality) const override;
    // The tripod's arrows: 1.2 lengths along each axis, 0.1 lengths thick.
    SBounds LocalBounds() const override;

    const SNumber* AxisLength() const { return axisLength; }

private:
    const SNumber* axisLength;
};
