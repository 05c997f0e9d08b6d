/*
 * Draws blocks, spheres, cylinders and file meshes from the model's current values and gives the
 * local box of each. GLObject::draw has already applied the drawable's frame when drawSelf runs.
 * The cylinder and the mesh change the matrix further and do not restore it; the push and pop
 * around each child does that. A mesh's vertices are walked once, at construction, while its scale
 * is read at each use.
 */
#include "render/GLShapes.h"

#include "geometry/SNumber.h"
#include "geometry/SShapeMesh.h"
#include "geometry/STriplet.h"

#include <cmath>
#include <utility>

namespace {

GLfloat AsFloat(const SNumber& number)
{
    return static_cast<GLfloat>(number.Value());
}

void SetColor(SGLInterface& gl, const SColor& color)
{
    gl.Color3f(static_cast<GLfloat>(color.Get(0)), static_cast<GLfloat>(color.Get(1)),
               static_cast<GLfloat>(color.Get(2)));
}

// A box centred on the origin with half sizes hx, hy, hz (taken without their sign).
SBounds CentredBox(double hx, double hy, double hz)
{
    // Without fabs a negative size would swap the low and high corners.
    const kinovo::Vector3 half{std::fabs(hx), std::fabs(hy), std::fabs(hz)};
    return SBounds::Box({-half[0], -half[1], -half[2]}, half);
}

} // namespace

GLBlock::GLBlock(const SMatrix3x3* orientation, const STriplet* position, const SNumber& xLength,
                 const SNumber& yLength, const SNumber& zLength, const SColor& color)
    : GLObject(orientation, position), xLength(xLength), yLength(yLength), zLength(zLength), color(color)
{
}

void GLBlock::drawSelf(SGLInterface& gl, float) const
{
    // The block is centred, so lengths of 2, 4 and 6 put its faces at 1, 2 and 3 either side of
    // the origin.
    const GLfloat hx = AsFloat(xLength) / 2;
    const GLfloat hy = AsFloat(yLength) / 2;
    const GLfloat hz = AsFloat(zLength) / 2;
    struct Face {
        GLfloat normal[3];
        GLfloat vertices[4][3];
    };
    // Counter-clockwise seen from outside.
    const Face faces[6] = {
        {{0, 0, 1}, {{-hx, hy, hz}, {-hx, -hy, hz}, {hx, -hy, hz}, {hx, hy, hz}}},
        {{0, 0, -1}, {{-hx, hy, -hz}, {hx, hy, -hz}, {hx, -hy, -hz}, {-hx, -hy, -hz}}},
        {{1, 0, 0}, {{hx, hy, hz}, {hx, -hy, hz}, {hx, -hy, -hz}, {hx, hy, -hz}}},
        {{-1, 0, 0}, {{-hx, hy, -hz}, {-hx, -hy, -hz}, {-hx, -hy, hz}, {-hx, hy, hz}}},
        {{0, 1, 0}, {{-hx, hy, hz}, {hx, hy, hz}, {hx, hy, -hz}, {-hx, hy, -hz}}},
        {{0, -1, 0}, {{hx, -hy, -hz}, {hx, -hy, hz}, {-hx, -hy, hz}, {-hx, -hy, -hz}}},
    };
    SetColor(gl, color);
    gl.Begin(GL_QUADS);
    for (const Face& face : faces) {
        // The normal stays current for the four vertices that follow, so each face is lit as flat.
        gl.Normal3f(face.normal[0], face.normal[1], face.normal[2]);
        for (const auto& vertex : face.vertices) {
            gl.Vertex3f(vertex[0], vertex[1], vertex[2]);
        }
    }
    gl.End();
}

GLSphere::GLSphere(const SMatrix3x3* orientation, const STriplet* position, const SNumber& radius,
                   const SColor& color)
    : GLObject(orientation, position), radius(radius), color(color)
{
}

void GLSphere::drawSelf(SGLInterface& gl, float quality) const
{
    SGLInterface::Quadric quadric = gl.NewQuadric();
    SetColor(gl, color);
    // At quality 0.5 both counts are 24.
    gl.Sphere(quadric, AsFloat(radius), TessellationCount(quality, baseSlices), TessellationCount(quality, baseStacks));
    gl.DeleteQuadric(quadric);
}

GLCylinder::GLCylinder(const SMatrix3x3* orientation, const STriplet* position, const SNumber& radius,
                       const SNumber& length, const SColor& color)
    : GLObject(orientation, position), radius(radius), length(length), color(color)
{
}

void GLCylinder::drawSelf(SGLInterface& gl, float quality) const
{
    const GLfloat r = AsFloat(radius);
    const GLfloat l = AsFloat(length);
    const int slices = TessellationCount(quality, baseSlices);
    const int stacks = TessellationCount(quality, baseStacks);
    SGLInterface::Quadric quadric = gl.NewQuadric();
    SetColor(gl, color);
    // The wall is built from z = 0 up to l, so it starts half a length down: a length of 4 spans
    // -2 to 2.
    gl.Translatef(0, 0, -0.5f * l);
    gl.Cylinder(quadric, r, r, l, slices, stacks);
    // The half turn about x points z, and with it the disk's normal, downwards. The origin is
    // still at the bottom end.
    gl.Rotatef(180, 1, 0, 0);
    gl.Disk(quadric, 0, r, slices, stacks);  // the bottom cap, facing -z
    // With z pointing down, moving by -l climbs to the top end, from -2 to 2 for a length of 4.
    // The second half turn makes this cap face up.
    gl.Translatef(0, 0, -l);
    gl.Rotatef(180, 1, 0, 0);
    gl.Disk(quadric, 0, r, slices, stacks);  // the top cap, facing +z
    gl.DeleteQuadric(quadric);
}

GLMeshShape::GLMeshShape(const SMatrix3x3* orientation, const STriplet* position, const STriplet& scale,
                         const SColor& color, std::shared_ptr<const SMeshPieces> mesh)
    : GLObject(orientation, position), scale(scale), color(color), mesh(std::move(mesh))
{
    // The member is meant, not the parameter of the same name, which is null after the move. The
    // mesh itself must not be null. The scale is left out here because it can change later;
    // LocalBounds applies it.
    for (const SShapeMesh& piece : this->mesh->pieces) {
        const std::vector<float>& data = piece.normalsAndVertices;
        // Six floats make a vertex: its normal, then its position from at + 3. The test skips an
        // incomplete last group, so 14 floats give two vertices, and an empty piece gives none.
        for (std::size_t at = 0; at + 5 < data.size(); at += 6) {
            meshBox.Add(kinovo::Vector3{data[at + 3], data[at + 4], data[at + 5]});
        }
    }
}

// Render quality does not change a mesh: it is drawn as the file gives it.
void GLMeshShape::drawSelf(SGLInterface& gl, float) const
{
    // The scale reaches the normals too; lit correctly only when they are made unit again.
    // Left on: every other drawable's normals are unit already.
    gl.Enable(GL_NORMALIZE);
    SetColor(gl, color);
    gl.Scalef(static_cast<GLfloat>(scale.Get(0)), static_cast<GLfloat>(scale.Get(1)),
              static_cast<GLfloat>(scale.Get(2)));
    for (const SShapeMesh& piece : mesh->pieces) {
        gl.DrawMesh(piece);
    }
}

// A curved shape at the default quality is about a thousand triangles.
int GLMeshShape::DrawingWeight() const
{
    // The division drops the remainder: 999 triangles weigh 1 and 2500 weigh 3. The added 1 makes
    // a small mesh count as much as a primitive shape.
    return 1 + static_cast<int>(mesh->TriangleCount() / 1000);
}

SBounds GLMeshShape::LocalBounds() const
{
    // A box that no vertex was added to has no corners worth scaling.
    if (meshBox.empty) {
        return {};
    }
    const kinovo::Vector3 factor{scale.Get(0), scale.Get(1), scale.Get(2)};
    SBounds box;
    // Scaling acts on each axis alone, so two opposite corners are enough. A negative factor swaps
    // them and Add sorts them again: 1 and 3 times -2 become a low of -6 and a high of -2.
    box.Add(kinovo::Vector3{meshBox.low[0] * factor[0], meshBox.low[1] * factor[1], meshBox.low[2] * factor[2]});
    box.Add(kinovo::Vector3{meshBox.high[0] * factor[0], meshBox.high[1] * factor[1], meshBox.high[2] * factor[2]});
    return box;
}

SBounds GLBlock::LocalBounds() const
{
    return CentredBox(xLength.Value() / 2, yLength.Value() / 2, zLength.Value() / 2);
}

SBounds GLSphere::LocalBounds() const
{
    const double r = radius.Value();
    return CentredBox(r, r, r);
}

SBounds GLCylinder::LocalBounds() const
{
    const double r = radius.Value();
    // The length runs along z: radius 1 and length 4 reach 1 either way in x and y, and 2 in z.
    return CentredBox(r, r, length.Value() / 2);
}
