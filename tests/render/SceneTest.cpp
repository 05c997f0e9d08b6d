// The scene's tree and its drawing, through the recording drawing interface.

#include "GeometryFixture.h"

#include "geometry/SBody.h"
#include "geometry/SShape.h"
#include "render/GLShapes.h"
#include "render/S3D_GL.h"
#include "render/SDocumentScene.h"
#include "render/SGLRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Matrices are recorded column by column, as OpenGL takes them, so a translation shows up as the
// 13th to 15th numbers.
const std::string kIdentity = "MultMatrixf(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)";

// Joins the parts in the order given, so an expected recording can be put together from named
// pieces.
Calls Concat(std::initializer_list<Calls> parts)
{
    Calls all;
    for (const Calls& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// An arrow as the body tripod draws it with quadric q.
Calls Arrow(const std::string& q, const std::string& length, const std::string& radius, const std::string& head,
            const std::string& counts)
{
    // The shaft is a cone that widens from 0 at the origin to the radius, and the head narrows
    // from the radius to 0 beyond it. The last call moves back by the length, so that the next
    // arrow starts at the origin again.
    return {"Cylinder(" + q + " 0 " + radius + " " + length + " " + counts + ")",
            "Translatef(0 0 " + length + ")",
            "Cylinder(" + q + " " + radius + " 0 " + head + " " + counts + ")",
            "Translatef(0 0 -" + length + ")"};
}

// Draws z in blue, y in green and x in red. The rotations add up: -90 about x turns the drawing
// direction from z to y, and 90 about the already turned y axis then brings it to x.
Calls Tripod(const std::string& q, const std::string& length, const std::string& radius, const std::string& head,
             const std::string& counts)
{
    const Calls arrow = Arrow(q, length, radius, head, counts);
    return Concat({{"Color3f(0 0 1)"}, arrow, {"Rotatef(-90 1 0 0)", "Color3f(0 1 0)"}, arrow,
                   {"Rotatef(90 0 1 0)", "Color3f(1 0 0)"}, arrow});
}

// Puts one call on each line, to make a failed comparison of long recordings readable.
std::string Show(const Calls& calls)
{
    std::ostringstream text;
    for (const std::string& call : calls) {
        text << "  " << call << "\n";
    }
    return text.str();
}

TEST(SceneTest, DrawsOneBodyWithEachShapeInTheGivenOrder)
{
    GeometryFixture geometry;
    ASSERT_TRUE(geometry.Load("shapes.geo"));
    S3D_GL scene;
    ASSERT_TRUE(scene.build(*geometry.module));
    SGLRecorder gl;
    scene.drawScene(gl);

    // Half lengths 1, 2 and 3. The block is drawn from plain quads and takes no quadric, which is
    // why the numbering goes from q1 for the tripod to q2 for the sphere.
    const Calls block = {"PushMatrix()", kIdentity, "Color3f(1 0 0)", "Begin(GL_QUADS)",
                         "Normal3f(0 0 1)", "Vertex3f(-1 2 3)", "Vertex3f(-1 -2 3)", "Vertex3f(1 -2 3)", "Vertex3f(1 2 3)",
                         "Normal3f(0 0 -1)", "Vertex3f(-1 2 -3)", "Vertex3f(1 2 -3)", "Vertex3f(1 -2 -3)", "Vertex3f(-1 -2 -3)",
                         "Normal3f(1 0 0)", "Vertex3f(1 2 3)", "Vertex3f(1 -2 3)", "Vertex3f(1 -2 -3)", "Vertex3f(1 2 -3)",
                         "Normal3f(-1 0 0)", "Vertex3f(-1 2 -3)", "Vertex3f(-1 -2 -3)", "Vertex3f(-1 -2 3)", "Vertex3f(-1 2 3)",
                         "Normal3f(0 1 0)", "Vertex3f(-1 2 3)", "Vertex3f(1 2 3)", "Vertex3f(1 2 -3)", "Vertex3f(-1 2 -3)",
                         "Normal3f(0 -1 0)", "Vertex3f(1 -2 -3)", "Vertex3f(1 -2 3)", "Vertex3f(-1 -2 3)", "Vertex3f(-1 -2 -3)",
                         "End()", "PopMatrix()"};
    // The scene's starting quality of 0.4 gives the 19 slices and stacks;
    // TessellationFollowsQuality checks other values.
    const Calls sphere = {"PushMatrix()", kIdentity, "NewQuadric(q2)", "Color3f(0 1 0)", "Sphere(q2 0.5 19 19)",
                          "DeleteQuadric(q2)", "PopMatrix()"};
    // GLU builds a cylinder from z = 0 upwards, so moving by -0.5 centres the length of 1. The
    // half turn makes the first disk face down at -0.5. In the turned axes a move of -1 goes up to
    // +0.5, and the second half turn makes the other disk face up.
    const Calls cylinder = {"PushMatrix()", kIdentity, "NewQuadric(q3)", "Color3f(0 0 1)", "Translatef(0 0 -0.5)",
                            "Cylinder(q3 0.25 0.25 1 19 6)", "Rotatef(180 1 0 0)", "Disk(q3 0 0.25 19 6)",
                            "Translatef(0 0 -1)", "Rotatef(180 1 0 0)", "Disk(q3 0 0.25 19 6)", "DeleteQuadric(q3)",
                            "PopMatrix()"};
    // The body inside sits at (0 0 1) and has nothing of its own to draw, so just its matrix
    // appears between push and pop.
    const Calls subBody = {"PushMatrix()", "MultMatrixf(1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1)", "PopMatrix()"};
    // The tripod has its own push and pop, so its rotations do not reach the shapes that follow.
    // Shapes and the inner body come before the pop of the body they belong to, and so are placed
    // relative to it.
    const Calls expected = Concat({
        {"Enable(GL_DEPTH_TEST)", "PushMatrix()", kIdentity,  // the module body
         "PushMatrix()", "MultMatrixf(1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1)", "NewQuadric(q1)", "PushMatrix()"},
        Tripod("q1", "2", "0.2", "0.4", "19 19"),
        {"PopMatrix()", "DeleteQuadric(q1)"},
        block, sphere, cylinder, subBody,
        {"PopMatrix()", "PopMatrix()", "Disable(GL_DEPTH_TEST)"},
    });
    // Comparing whole lists checks order and number of calls as well as their arguments.
    EXPECT_EQ(gl.calls, expected) << "recorded:\n" << Show(gl.calls);
    // Each quadric that was made must also have been deleted by the end of the drawing.
    EXPECT_EQ(gl.liveQuadrics, 0);
}

// Each face of a block is wound counter-clockwise seen from outside, with its normal
// pointing away from the centre, so back-face culling keeps exactly the outer faces.
TEST(SceneTest, BlockFacesAreWoundOutward)
{
    SNumberHandler handler;
    SBlock model;
    model.xlength = handler.Adopt(std::make_unique<SConstantNumber>(2));
    model.ylength = handler.Adopt(std::make_unique<SConstantNumber>(4));
    model.zlength = handler.Adopt(std::make_unique<SConstantNumber>(6));
    // The colour is not set above, so model.color is dereferenced only once Complete has
    // succeeded.
    ASSERT_TRUE(model.Complete(handler));
    // With neither orientation nor position, and drawSelf called directly, the vertices come out
    // in the block's own coordinates.
    GLBlock block(nullptr, nullptr, *model.xlength, *model.ylength, *model.zlength, *model.color);
    SGLRecorder gl;
    block.drawSelf(gl, 0.4f);
    // These have to be ASSERTs: the loops below index 6 normals and 24 vertices without further
    // checks.
    ASSERT_EQ(gl.Count("Normal3f"), 6);
    ASSERT_EQ(gl.Count("Vertex3f"), 24);
    using V = std::array<double, 3>;
    // Reads the three numbers after the opening bracket; the closing bracket ends the last one.
    auto parse = [](const std::string& call) {
        V v{};
        std::istringstream in(call.substr(call.find('(') + 1));
        in >> v[0] >> v[1] >> v[2];
        return v;
    };
    // Normals and vertices are collected apart and matched by position: normal number f belongs to
    // vertices 4f to 4f + 3.
    std::vector<V> normals;
    std::vector<V> vertices;
    for (const std::string& call : gl.calls) {
        if (call.rfind("Normal3f", 0) == 0) {
            normals.push_back(parse(call));
        } else if (call.rfind("Vertex3f", 0) == 0) {
            vertices.push_back(parse(call));
        }
    }
    const V half{1, 2, 3};
    for (int face = 0; face < 6; ++face) {
        const V& n = normals[face];
        for (int corner = 0; corner < 4; ++corner) {
            const V& a = vertices[4 * face + corner];
            // The modulo wraps round the face, so corner 3 is tested with corners 0 and 1 as its
            // successors.
            const V& b = vertices[4 * face + (corner + 1) % 4];
            const V& c = vertices[4 * face + (corner + 2) % 4];
            const V ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const V bc{c[0] - b[0], c[1] - b[1], c[2] - b[2]};
            // The cross product of two successive edges points to the side from which the winding
            // is counter-clockwise. On the front face the corners (-1 2 3), (-1 -2 3), (1 -2 3)
            // give edges (0 -4 0) and (2 0 0) and the product (0 0 8), which agrees with the
            // normal (0 0 1).
            const V cross{ab[1] * bc[2] - ab[2] * bc[1], ab[2] * bc[0] - ab[0] * bc[2], ab[0] * bc[1] - ab[1] * bc[0]};
            EXPECT_GT(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 0) << "face " << face << " corner " << corner;
            // every corner lies on the face the normal names
            for (int axis = 0; axis < 3; ++axis) {
                // Only the axis along the normal is fixed for a face: for (0 0 -1) every corner
                // must have z = -3.
                if (n[axis] != 0) {
                    EXPECT_EQ(b[axis], n[axis] * half[axis]) << "face " << face;
                }
            }
        }
    }
}

// A quality and the exact calls expected to be recorded at it.
struct QualityCase {
    float quality;
    const char* sphere;
    const char* cylinder;
    const char* disk;
    const char* tripodArrow;
};

TEST(SceneTest, TessellationFollowsQuality)
{
    // The expected counts equal 48 times the quality, cut to a whole number, and 16 times for the
    // last count of cylinder and disk: 0.1 gives 4.8, so 4, and 1.6, so 1.
    const QualityCase cases[] = {
        {0.1f, "Sphere(q2 0.5 4 4)", "Cylinder(q3 0.25 0.25 1 4 1)", "Disk(q3 0 0.25 4 1)", "Cylinder(q1 0 0.2 2 4 4)"},
        {1.0f, "Sphere(q2 0.5 48 48)", "Cylinder(q3 0.25 0.25 1 48 16)", "Disk(q3 0 0.25 48 16)",
         "Cylinder(q1 0 0.2 2 48 48)"},
    };
    GeometryFixture geometry;
    ASSERT_TRUE(geometry.Load("shapes.geo"));
    for (const QualityCase& c : cases) {
        S3D_GL scene;
        scene.build(*geometry.module);
        scene.quality.Set(c.quality);
        // A refused write would leave the old quality in place, and the counts below would then
        // fail for a misleading reason.
        ASSERT_EQ(scene.quality.Get(), c.quality);
        SGLRecorder gl;
        scene.drawScene(gl);
        EXPECT_EQ(gl.Count(c.sphere), 1) << c.quality << Show(gl.calls);
        EXPECT_EQ(gl.Count(c.cylinder), 1) << c.quality;
        // One disk closes each end of the cylinder, and the tripod has one shaft for each of its
        // three axes.
        EXPECT_EQ(gl.Count(c.disk), 2) << c.quality;
        EXPECT_EQ(gl.Count(c.tripodArrow), 3) << c.quality;
    }
}

TEST(SceneTest, AbsentOrientationOrPositionMeansNoTransform)
{
    SNumberHandler handler;
    SSphere model;
    model.radius = handler.Adopt(std::make_unique<SConstantNumber>(1));
    // Orientation, position and colour are dereferenced from here on, so Complete has to come
    // first.
    ASSERT_TRUE(model.Complete(handler));
    // A rotation of 90 degrees about z, rows (0 -1 0) (1 0 0) (0 0 1), at (4 5 6).
    auto* one = handler.Adopt(std::make_unique<SConstantNumber>(1));
    auto* minusOne = handler.Adopt(std::make_unique<SConstantNumber>(-1));
    auto* zero = handler.Adopt(std::make_unique<SConstantNumber>(0));
    SMatrix3x3& r = *model.orientation;
    // Only the four entries that differ from the identity are set. Written by columns, the rows (0
    // -1 0) and (1 0 0) become "0 1 0 0 -1 0 0 0" in the expected text.
    r.Set(0, 0, zero), r.Set(0, 1, minusOne), r.Set(1, 0, one), r.Set(1, 1, zero);
    model.position->SetAll(handler.Adopt(std::make_unique<SConstantNumber>(4)),
                           handler.Adopt(std::make_unique<SConstantNumber>(5)),
                           handler.Adopt(std::make_unique<SConstantNumber>(6)));
    struct Case {
        const SMatrix3x3* orientation;
        const STriplet* position;
        const char* matrix;  // null: no MultMatrixf at all
    };
    // When just one of the two is missing, the other is still applied, with zero position or
    // identity rotation filling the gap.
    const Case cases[] = {
        {nullptr, nullptr, nullptr},
        {nullptr, model.position.get(), "MultMatrixf(1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1)"},
        {model.orientation.get(), nullptr, "MultMatrixf(0 1 0 0 -1 0 0 0 0 0 1 0 0 0 0 1)"},
        {model.orientation.get(), model.position.get(), "MultMatrixf(0 1 0 0 -1 0 0 0 0 0 1 0 4 5 6 1)"},
    };
    for (const Case& c : cases) {
        GLSphere sphere(c.orientation, c.position, *model.radius, *model.color);
        SGLRecorder gl;
        sphere.draw(gl, 0.4f);
        if (c.matrix == nullptr) {
            EXPECT_EQ(gl.Count("MultMatrixf"), 0);
            EXPECT_EQ(gl.calls.front(), "NewQuadric(q1)");
        } else {
            // front() on an empty list is undefined, so this must stop the test first.
            ASSERT_FALSE(gl.calls.empty());
            EXPECT_EQ(gl.calls.front(), c.matrix);
        }
    }
}

TEST(SceneTest, FrameChangeIsDrawnWithoutRebuild)
{
    GeometryFixture geometry;
    SAnimatedNumber* x = geometry.Variable("x", 1);
    geometry.Variable("y", 2);
    ASSERT_TRUE(geometry.Load("ball.geo"));
    S3D_GL scene;
    scene.build(*geometry.module);
    SGLRecorder before;
    scene.drawScene(before);
    EXPECT_EQ(before.Count("MultMatrixf(1 0 0 0 0 1 0 0 0 0 1 0 1 2 0 1)"), 1) << Show(before.calls);
    x->SetValue(-3);
    // A second recorder, so that the calls of the first drawing are not counted again.
    SGLRecorder after;
    scene.drawScene(after);
    EXPECT_EQ(after.Count("MultMatrixf(1 0 0 0 0 1 0 0 0 0 1 0 -3 2 0 1)"), 1) << Show(after.calls);
}

TEST(SceneTest, BodyTreeKeepsShapesBeforeSubBodiesAndSkipsMeshShapes)
{
    SNumberHandler handler;
    SModule module("m");
    auto body = std::make_unique<SBody>("b");
    body->shapes.push_back(std::make_unique<SBlock>());
    // The mesh shape stands between the other two on purpose of the index checks below: it gets no
    // drawable, and the sphere after it moves up.
    body->shapes.push_back(std::make_unique<SXof>());
    body->shapes.push_back(std::make_unique<SSphere>());
    body->children.push_back(std::make_unique<SBody>("b.c"));
    for (auto& shape : body->shapes) {
        ASSERT_TRUE(shape->Complete(handler));
    }
    ASSERT_TRUE(body->children[0]->Complete(handler));
    ASSERT_TRUE(body->Complete(handler));
    // After the move `body` is null; the model is reached through module.bodies from here on.
    module.bodies.push_back(std::move(body));

    S3D_GL scene;
    scene.build(module);
    ASSERT_EQ(scene.RootBody().Children().size(), 1u);
    const GLObject& drawn = *scene.RootBody().Children()[0];
    // Three shapes and one inner body, less the mesh shape, leave three drawables.
    ASSERT_EQ(drawn.Children().size(), 3u);
    EXPECT_NE(dynamic_cast<const GLBlock*>(drawn.Children()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const GLSphere*>(drawn.Children()[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<const GLBody*>(drawn.Children()[2].get()), nullptr);
    // the drawables refer to the model's own values
    EXPECT_EQ(drawn.Position(), module.bodies[0]->position.get());
    // Drawable 1 belongs to model shape 2, because the mesh shape at index 1 was skipped.
    // Comparing addresses shows that the value is shared and not copied.
    EXPECT_EQ(drawn.Children()[1]->Orientation(), module.bodies[0]->shapes[2]->orientation.get());

    scene.build(module);
    EXPECT_EQ(scene.RootBody().Children().size(), 1u) << "a second build replaces the first";
    scene.clear();
    // Clearing a scene that is already empty must do no harm.
    scene.clear();
    EXPECT_TRUE(scene.RootBody().Children().empty());
    SGLRecorder gl;
    scene.drawScene(gl);
    EXPECT_EQ(gl.calls, (Calls{"Enable(GL_DEPTH_TEST)", "Disable(GL_DEPTH_TEST)"}));
}

TEST(SceneTest, PropertyWritesAreCheckedAgainstTheirRanges)
{
    struct Case {
        const char* property;
        float written;
        float expected;
    };
    // Each case starts from a fresh scene: front 0.5, back 1500, field of view 45, quality 0.4.
    const Case cases[] = {
        {"front", 2000, 0.5f}, {"front", 100, 100},    {"front", 1500, 0.5f}, {"front", 0, 0.5f},
        {"front", -1, 0.5f},   {"back", 0.3f, 1500},   {"back", 0, 1500},     {"back", -5, 1500},
        {"back", 2000, 2000},  {"fov", 0.1f, 0.1f},    {"fov", 180, 180},     {"fov", 0.05f, 45},
        {"fov", 181, 45},      {"quality", 0, 0.4f},   {"quality", 1.01f, 0.4f}, {"quality", 1, 1},
    };
    for (const Case& c : cases) {
        S3D_GL scene;
        // A std::string, so that the comparisons below look at the text and not at pointers.
        const std::string name = c.property;
        SProperty<float, S3D_GL>& property = name == "front" ? scene.frontPlane
                                            : name == "back"  ? scene.backPlane
                                            : name == "fov"   ? scene.fieldOfView
                                                              : scene.quality;
        property.Set(c.written);
        EXPECT_EQ(property.Get(), c.expected) << name << " := " << c.written;
    }
}

TEST(SceneTest, DocumentSceneAppliesFrustumInOrderAndQualityFromSlider)
{
    SDocumentScene host;
    // The front plane is checked against the back plane that is still in place.
    host.SetSceneFrustum(2000, 3000, 60);
    // 2000 is refused because back is still 1500 at that moment; only afterwards does back become
    // 3000.
    EXPECT_EQ(host.Scene().frontPlane.Get(), 0.5f);
    EXPECT_EQ(host.Scene().backPlane.Get(), 3000);
    EXPECT_EQ(host.Scene().fieldOfView.Get(), 60);
    host.SetQualityFromSlider(10);
    EXPECT_EQ(host.Scene().quality.Get(), 1.0f);
    // Slider position 0 leaves the 1.0 set just before.
    host.SetQualityFromSlider(0);
    EXPECT_EQ(host.Scene().quality.Get(), 1.0f);

    GeometryFixture geometry;
    ASSERT_TRUE(geometry.Load("shapes.geo"));
    host.BuildScene(geometry.module.get());
    EXPECT_EQ(host.Scene().RootBody().Children().size(), 1u);
    // A null module empties the scene, the way a document without geometry needs it.
    host.BuildScene(nullptr);
    EXPECT_TRUE(host.Scene().RootBody().Children().empty());
}

} // namespace
