#pragma once
// The drawables of the primitive shapes. Each reads its sizes and colour from the model
// at every draw; all are wound outward, for back-face culling.

#include "render/GLObject.h"

#include <memory>

class SColor;
class SNumber;
struct SMeshPieces;

// A box centred on its origin.
class GLBlock : public GLObject {
public:
    GLBlock(const SMatrix3x3* orientation, const STriplet* position, const SNumber& xLength, const SNumber& yLength,
            const SNumber& zLength, const SColor& color);
    void drawSelf(SGLInterface& gl, float quality) const override;
    SBounds LocalBounds() const override;

private:
    const SNumber& xLength;
    const SNumber& yLength;
    const SNumber& zLength;
    const SColor& color;
};

// A sphere centred on its origin.
class GLSphere : public GLObject {
public:
    static constexpr int baseSlices = 48;
    static constexpr int baseStacks = 48;

    GLSphere(const SMatrix3x3* orientation, const STriplet* position, const SNumber& radius, const SColor& color);
    void drawSelf(SGLInterface& gl, float quality) const override;
    SBounds LocalBounds() const override;

private:
    const SNumber& radius;
    const SColor& color;
};

// A closed cylinder along the local z axis, centred on its origin.
class GLCylinder : public GLObject {
public:
    static constexpr int baseSlices = 48;
    static constexpr int baseStacks = 16;

    GLCylinder(const SMatrix3x3* orientation, const STriplet* position, const SNumber& radius, const SNumber& length,
               const SColor& color);
    void drawSelf(SGLInterface& gl, float quality) const override;
    SBounds LocalBounds() const override;

private:
    const SNumber& radius;
    const SNumber& length;
    const SColor& color;
};

// A mesh read from a file, scaled along its own axes. Without a colour of its own in the
// geometry file it is drawn in the file's colours, where the mesh has them.
class GLMeshShape : public GLObject {
public:
    GLMeshShape(const SMatrix3x3* orientation, const STriplet* position, const STriplet& scale, const SColor& color,
                std::shared_ptr<const SMeshPieces> mesh);
    void drawSelf(SGLInterface& gl, float quality) const override;
    int DrawingWeight() const override;
    // The mesh's own box, scaled as it is drawn.
    SBounds LocalBounds() const override;

private:
    const STriplet& scale;
    const SColor& color;
    std::shared_ptr<const SMeshPieces> mesh;
    SBounds meshBox;  // of every vertex, unscaled; found once
};
