// The fast path of filled curved shapes: unit meshes, scaled per frame.

#include "GeometryFixture.h"

#include "render/S3DView_GL.h"
#include "render/S3D_GL.h"
#include "render/SGLCachedShapes.h"
#include "render/SGLRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Draws a whole scene through the cached meshes into a recorder and compares the calls as text.
// DrawMesh shows vertices, then triangles: 19 x 19 x 2 less 2 x 19 at the poles gives 684.
TEST(CachedShapesTest, SceneDrawsScaledUnitMeshesInPlaceOfQuadrics)
{
    GeometryFixture geometry;
    ASSERT_TRUE(geometry.Load("shapes.geo"));
    S3D_GL scene;
    scene.build(*geometry.module);
    SShapeMeshes meshes;
    SGLRecorder gl;
    SGLCachedShapes cached(gl, meshes);
    scene.drawScene(cached);
    EXPECT_EQ(gl.Count("Sphere("), 0);
    EXPECT_EQ(gl.Count("Cylinder("), 0);
    EXPECT_EQ(gl.Count("Disk("), 0);
    auto has = [&](const Calls& sequence) {
        // The search wants an unbroken run, so a stray call between the push, the scale and the
        // pop fails the test. The scale must stay inside the pair, or it would also stretch the
        // moves that follow.
        return std::search(gl.calls.begin(), gl.calls.end(), sequence.begin(), sequence.end()) != gl.calls.end();
    };
    // sphere 0.5 at 19 x 19: 20 x 20 vertices; 19 x 19 cells of 2 triangles less the poles'
    EXPECT_TRUE(has({"Color3f(0 1 0)", "PushMatrix()", "Scalef(0.5 0.5 0.5)", "DrawMesh(400 684)", "PopMatrix()"}));
    // cylinder: side of one stack, then each cap as a fan, all between the scene's own moves
    EXPECT_TRUE(has({"Color3f(0 0 1)", "Translatef(0 0 -0.5)", "PushMatrix()", "Scalef(0.25 0.25 1)",
                     "DrawMesh(40 38)", "PopMatrix()", "Rotatef(180 1 0 0)", "PushMatrix()", "Scalef(0.25 0.25 1)",
                     "DrawMesh(40 19)", "PopMatrix()", "Translatef(0 0 -1)", "Rotatef(180 1 0 0)", "PushMatrix()",
                     "Scalef(0.25 0.25 1)", "DrawMesh(40 19)", "PopMatrix()"}));
    // the arrows of the tripod: shaft widening, head narrowing
    EXPECT_TRUE(has({"Color3f(0 0 1)", "PushMatrix()", "Scalef(0.2 0.2 2)", "DrawMesh(40 19)", "PopMatrix()",
                     "Translatef(0 0 2)", "PushMatrix()", "Scalef(0.2 0.2 0.4)", "DrawMesh(40 19)", "PopMatrix()"}));
    // One sphere, three parts of the cylinder (side and two caps), and a shaft and a head for each
    // of three arrows.
    EXPECT_EQ(gl.Count("DrawMesh"), 1 + 3 + 6);
    EXPECT_EQ(gl.liveQuadrics, 0);
}

// Each call breaks one condition for scaling a unit mesh: no radius, a negative radius that would
// mirror the winding, two different radii that are both above zero, a negative height, and a hole.
// The comparison covers the whole recording, so no push or scale may surround the calls passed on.
// The null quadric is recorded as q0.
TEST(CachedShapesTest, SizesNoUnitMeshFitsGoToGlu)
{
    SShapeMeshes meshes;
    SGLRecorder gl;
    SGLCachedShapes cached(gl, meshes);
    cached.Sphere(nullptr, 0, 19, 19);
    cached.Sphere(nullptr, -1, 19, 19);
    cached.Cylinder(nullptr, 0.5, 0.25, 1, 19, 6);  // truncated cone
    cached.Cylinder(nullptr, 0.5, 0.5, -1, 19, 6);
    cached.Disk(nullptr, 0.1, 1, 19, 6);            // hollow
    EXPECT_EQ(gl.calls, (Calls{"Sphere(q0 0 19 19)", "Sphere(q0 -1 19 19)", "Cylinder(q0 0.5 0.25 1 19 6)",
                               "Cylinder(q0 0.5 0.5 -1 19 6)", "Disk(q0 0.1 1 19 6)"}));
}

TEST(CachedShapesTest, ViewUsesMeshesOnlyForFilledPolygons)
{
    GeometryFixture geometry;
    ASSERT_TRUE(geometry.Load("shapes.geo"));
    S3D_GL scene;
    scene.build(*geometry.module);
    S3DView_GL camera(scene);
    SGLRecorder gl;
    camera.drawFrame(gl);
    // Scaling the unit meshes also changes the length of their normals, which would falsify the
    // lighting; GL has to normalize them while the meshes are drawn, and the state is switched
    // back within the same frame.
    EXPECT_EQ(gl.Count("Enable(GL_NORMALIZE)"), 1);
    EXPECT_EQ(gl.Count("Disable(GL_NORMALIZE)"), 1);
    EXPECT_EQ(gl.Count("DrawMesh"), 10);
    camera.polygonMode.Set(GL_LINE);
    gl.Forget();
    camera.drawFrame(gl);
    EXPECT_EQ(gl.Count("DrawMesh"), 0);
    EXPECT_EQ(gl.Count("Sphere("), 1);
    EXPECT_EQ(gl.Count("Enable(GL_NORMALIZE)"), 0);
}

// Every triangle of every unit mesh is wound outward (its face normal agrees with the
// normals of its corners) and every vertex lies on the unit shape.
TEST(CachedShapesTest, UnitMeshesAreWoundOutwardOnTheirSurfaces)
{
    using V = std::array<double, 3>;
    struct Case {
        SShapeMeshes::Kind kind;
        const char* name;
        // Each row of cells gives two triangles per slice, less one where the row closes to a
        // point: 19 x 10 = 190 for the sphere with two poles, 19 x 11 = 209 for cones and disk,
        // and 19 x 12 = 228 for the cylinder.
        int triangles;  // at 19 slices, 6 stacks
    };
    const Case cases[] = {
        {SShapeMeshes::UnitSphere, "sphere", 19 * (2 * 6 - 2)},
        {SShapeMeshes::UnitCylinder, "cylinder", 19 * 2 * 6},
        {SShapeMeshes::ConeWidening, "widening cone", 19 * (2 * 6 - 1)},
        {SShapeMeshes::ConeNarrowing, "narrowing cone", 19 * (2 * 6 - 1)},
        {SShapeMeshes::UnitDisk, "disk", 19 * (2 * 6 - 1)},
    };
    for (const Case& c : cases) {
        const SShapeMesh mesh = SShapeMeshes::Tessellate(c.kind, 19, 6);
        ASSERT_EQ(mesh.indices.size(), 3u * c.triangles) << c.name;
        auto vertex = [&](GLuint i) {
            // Six floats per vertex, the normal before the position, so vertex 2 starts at float
            // 12.
            const GLfloat* v = &mesh.normalsAndVertices[6 * i];
            return std::pair{V{v[0], v[1], v[2]}, V{v[3], v[4], v[5]}};
        };
        for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
            const auto [na, a] = vertex(mesh.indices[t]);
            const auto [nb, b] = vertex(mesh.indices[t + 1]);
            const auto [nc, cc] = vertex(mesh.indices[t + 2]);
            const V ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const V ac{cc[0] - a[0], cc[1] - a[1], cc[2] - a[2]};
            // The cross product of two edges points to the side from which the corners run
            // counterclockwise, GL's default front. The view culls back faces, so a triangle wound
            // the other way would vanish.
            const V face{ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
            const V n{na[0] + nb[0] + nc[0], na[1] + nb[1] + nc[1], na[2] + nb[2] + nc[2]};
            // Only the sign matters, so neither vector is normalized. A triangle without area has
            // a zero face vector and fails as well.
            ASSERT_GT(face[0] * n[0] + face[1] * n[1] + face[2] * n[2], 0) << c.name << " triangle " << t / 3;
        }
        for (int i = 0; i < mesh.VertexCount(); ++i) {
            const auto [normal, p] = vertex(static_cast<GLuint>(i));
            EXPECT_NEAR(std::hypot(normal[0], normal[1], normal[2]), 1, 1e-5) << c.name;
            const double radius = std::hypot(p[0], p[1]);
            switch (c.kind) {
            case SShapeMeshes::UnitSphere:
                EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), 1, 1e-5);
                break;
            case SShapeMeshes::UnitCylinder:
                EXPECT_NEAR(radius, 1, 1e-5);
                break;
            case SShapeMeshes::ConeWidening:
                // The tip is at z = 0, so at z = 0.25 the radius is 0.25; the narrowing cone has
                // 0.75 there.
                EXPECT_NEAR(radius, p[2], 1e-5);
                break;
            case SShapeMeshes::ConeNarrowing:
                EXPECT_NEAR(radius, 1 - p[2], 1e-5);
                break;
            case SShapeMeshes::UnitDisk:
                EXPECT_EQ(p[2], 0);
                // Inner rings are allowed, so the radius has only an upper bound.
                EXPECT_LE(radius, 1 + 1e-6);
                break;
            }
        }
    }
}

} // namespace
