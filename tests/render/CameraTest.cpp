// The camera maths, the mouse table in both modes and the view's GL steps, without GL.

#include "render/S3DViewMouse.h"
#include "render/S3DView_GL.h"
#include "render/S3D_GL.h"
#include "render/SGLRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives a camera over an empty scene through its setters, through mouse events and through a
// recorder that stands in for GL, then compares vectors, angles and recorded calls. Angles set
// directly reach the eye and up vectors only through updateVectors, while the mouse and
// resetCamera bring them up to date themselves. The fixture counts the frames the camera asks for,
// which shows what requests a redraw. Sines and cosines of a rounded pi are not exactly 0 or 1,
// hence this tolerance.
constexpr float kTolerance = 1e-5f;

// A recorded call of `name` whose numbers are `expected`, within float precision.
void ExpectNumbers(const std::string& call, const std::string& name, const std::vector<double>& expected)
{
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    ASSERT_EQ(call.rfind(name + "(", 0), 0u) << call;
    // Skips the name and its parenthesis; the numbers are then read one by one across the spaces.
    // Comparing text would fail where a sine gives a tiny value in place of 0.
    std::istringstream in(call.substr(name.size() + 1));
    for (double want : expected) {
        double got = 0;
        ASSERT_TRUE(in >> got) << call;
        EXPECT_NEAR(got, want, 1e-5) << call;
    }
}

class CameraTest : public ::testing::Test {
protected:
    // The members are initialized before this body runs, so the counter is already 0 when the
    // callback is set.
    CameraTest() { camera.renderRequest = [this] { ++frames; }; }

    void ExpectVector(const S3DView_GL::Vector& actual, float x, float y, float z, const std::string& what)
    {
        EXPECT_NEAR(actual[0], x, kTolerance) << what;
        EXPECT_NEAR(actual[1], y, kTolerance) << what;
        EXPECT_NEAR(actual[2], z, kTolerance) << what;
    }

    S3D_GL scene;
    S3DView_GL camera{scene};
    S3DViewMouse mouse;
    int frames = 0;
};

// Distance, angles and look-at point are first moved away from their defaults, so the reset has to
// restore each of them. The single frame counted at the end belongs to the reset; the setters and
// the pan asked for none.
TEST_F(CameraTest, ResetLooksFromPlusZWithScreenUpAlongMinusY)
{
    camera.distance.Set(3);
    camera.azimuth.Set(1);
    camera.elevation.Set(2);
    camera.panSideways(5);
    camera.resetCamera();
    EXPECT_EQ(camera.distance.Get(), 8.0f);
    EXPECT_EQ(camera.azimuth.Get(), 3.141592f);
    EXPECT_EQ(camera.elevation.Get(), 0.0f);
    ExpectVector(camera.LookAt(), 0, 0, 0, "look-at");
    ExpectVector(camera.Eye(), 0, 0, 8, "eye");
    ExpectVector(camera.UpVector(), std::sin(3.141592f), std::cos(3.141592f), 0, "up");
    ExpectVector(camera.UpVector(), 0, -1, 0, "up");
    EXPECT_EQ(frames, 1);
}

// Runs 64 pairs of angles, some beyond a full turn. The up vector must stay at right angles to the
// viewing direction, because a look-at matrix breaks down when the two are parallel.
TEST_F(CameraTest, VectorsStayUnitAndPerpendicularAcrossThePoles)
{
    const float angles[] = {0.0f, 0.3f, 1.5707963f, 3.141592f, -1.5707963f, 4.0f, -7.5f, 12.0f};
    for (float theta : angles) {
        for (float phi : angles) {
            camera.azimuth.Set(theta);
            camera.elevation.Set(phi);
            camera.updateVectors();
            const auto e = camera.EyeOffset();
            const auto u = camera.UpVector();
            const std::string what = "theta " + std::to_string(theta) + " phi " + std::to_string(phi);
            EXPECT_NEAR(e[0] * e[0] + e[1] * e[1] + e[2] * e[2], 1, kTolerance) << what;
            EXPECT_NEAR(u[0] * u[0] + u[1] * u[1] + u[2] * u[2], 1, kTolerance) << what;
            EXPECT_NEAR(e[0] * u[0] + e[1] * u[1] + e[2] * u[2], 0, kTolerance) << what;
        }
    }
    // Over the pole the eye is below the look-at point and the up vector turned over.
    camera.azimuth.Set(0);
    camera.elevation.Set(3.141592f);
    camera.updateVectors();
    ExpectVector(camera.EyeOffset(), 0, 0, -1, "eye offset past the pole");
    ExpectVector(camera.UpVector(), 0, -1, 0, "up past the pole");
    camera.elevation.Set(1.5707963f);
    camera.updateVectors();
    ExpectVector(camera.EyeOffset(), 0, -1, 0, "eye offset at the pole");
    ExpectVector(camera.UpVector(), 0, 0, 1, "up at the pole");
}

// A pixel is worth 0.01 radians. The press at (10, 20) and the last move to (110, 70) give 100 and
// 50 pixels, so azimuth falls by 1 and elevation rises by 0.5. Both are added to the angles held
// at the press, not to those of the previous move, which is why the detour leaves no trace.
TEST_F(CameraTest, RotateZoomLeftDragFollowsTheTotalDragSincePress)
{
    camera.azimuth.Set(0.25f);
    camera.elevation.Set(-0.5f);
    mouse.LeftDown(camera, 10, 20);
    EXPECT_TRUE(camera.MarkerVisible());
    mouse.Move(camera, 300, -40);  // a detour changes nothing at the end
    mouse.Move(camera, 110, 70);
    EXPECT_NEAR(camera.azimuth.Get(), 0.25f - 1.0f, kTolerance);
    EXPECT_NEAR(camera.elevation.Get(), -0.5f + 0.5f, kTolerance);
    // the vectors follow the angles at every move
    const auto e = camera.EyeOffset();
    EXPECT_NEAR(e[2], std::cos(camera.elevation.Get()), kTolerance);
    mouse.LeftUp(camera);
    EXPECT_FALSE(camera.MarkerVisible());
    EXPECT_EQ(mouse.dragState, S3DViewMouse::DragNone);
    const float azimuth = camera.azimuth.Get();
    mouse.Move(camera, 500, 500);
    EXPECT_EQ(camera.azimuth.Get(), azimuth) << "a move without a drag changes nothing";
}

// A pixel is worth 0.05 of distance, counted from the press. The refused -2 leaves 0.5 in place
// and is not clamped to the minimum of 0.1. The next move starts again from 8: counted from the
// last accepted value, the 300 pixels down would give 15.5, not 13.
TEST_F(CameraTest, RotateZoomRightDragKeepsTheLastAcceptedDistance)
{
    mouse.RightDown(camera, 0, 300);
    EXPECT_FALSE(camera.MarkerVisible());
    EXPECT_EQ(mouse.dragState, S3DViewMouse::DragRight);
    mouse.Move(camera, 0, 200);  // 8 - 5 = 3
    EXPECT_NEAR(camera.distance.Get(), 3.0f, kTolerance);
    mouse.Move(camera, 0, 150);  // 8 - 7.5 = 0.5
    EXPECT_NEAR(camera.distance.Get(), 0.5f, kTolerance);
    mouse.Move(camera, 0, 100);  // 8 - 10 = -2: refused
    EXPECT_NEAR(camera.distance.Get(), 0.5f, kTolerance);
    mouse.Move(camera, 0, 400);  // back down: 8 + 5
    EXPECT_NEAR(camera.distance.Get(), 13.0f, kTolerance);
    mouse.RightUp(camera);
    EXPECT_EQ(mouse.dragState, S3DViewMouse::DragNone);
    camera.distance.Set(0.1f);
    EXPECT_EQ(camera.distance.Get(), 0.1f);
    camera.distance.Set(0.09f);
    EXPECT_EQ(camera.distance.Get(), 0.1f);
}

// Here each move counts from the previous one, at 0.01 per pixel. The two right-drag moves of 100
// pixels add 1 each; measured from the press they would add 1 and then 2, ending at 3. Eye and
// look-at point shift together, so the distance stays 8.
TEST_F(CameraTest, MoveLookAtDragsMoveThePointStepByStep)
{
    mouse.mouseMode = S3DViewMouse::MoveLookAt;
    camera.resetCamera();
    // Right drag downwards: along the eye offset (+z here), away from the scene.
    mouse.RightDown(camera, 50, 50);
    mouse.Move(camera, 50, 150);
    mouse.Move(camera, 50, 250);
    ExpectVector(camera.LookAt(), 0, 0, 2, "after panning back");
    ExpectVector(camera.Eye(), 0, 0, 10, "the eye moves with it");
    EXPECT_EQ(camera.distance.Get(), 8.0f);
    mouse.RightUp(camera);

    // Left drag 100 px right and 100 px down: sideways by -1 (cos pi, -sin pi) then up by 1.
    mouse.LeftDown(camera, 0, 0);
    EXPECT_TRUE(camera.MarkerVisible());
    mouse.Move(camera, 100, 100);
    const float theta = 3.141592f;
    // With theta near pi, x is 1 + 0 and y is 0 - 1; the depth of 2 from the right drag is kept.
    // The next check states the same point in round numbers.
    ExpectVector(camera.LookAt(), -std::cos(theta) + std::sin(theta), std::sin(theta) + std::cos(theta), 2, "panned");
    ExpectVector(camera.LookAt(), 1, -1, 2, "panned");
    mouse.LeftUp(camera);
    EXPECT_FALSE(camera.MarkerVisible());
    // angles are untouched in this mode
    EXPECT_EQ(camera.azimuth.Get(), 3.141592f);
    EXPECT_EQ(camera.elevation.Get(), 0.0f);
}

TEST_F(CameraTest, LookAtWritesMoveButNeverStore)
{
    camera.lookAtX.Set(0);
    camera.lookAtY.Set(0);
    ExpectVector(camera.LookAt(), 0, 0, 0, "a zero move");
    camera.panUp(2);
    ExpectVector(camera.LookAt(), 0, -2, 0, "up is -y after a reset");
}

TEST_F(CameraTest, PolygonModeAcceptsOnlyTheThreeModesAndAppliesOnTheNextFrame)
{
    SGLRecorder gl;
    camera.initializeGL(gl);
    EXPECT_EQ(gl.Count("PolygonMode(GL_FRONT GL_FILL)"), 1);
    gl.Forget();
    const int framesBefore = frames;
    // A valid GL constant, but no polygon mode: it is dropped silently, keeping the old value and
    // requesting no frame.
    camera.polygonMode.Set(GL_TRIANGLES);
    EXPECT_EQ(camera.polygonMode.Get(), GL_FILL);
    EXPECT_EQ(frames, framesBefore);
    camera.polygonMode.Set(GL_LINE);
    EXPECT_EQ(camera.polygonMode.Get(), GL_LINE);
    EXPECT_EQ(frames, framesBefore + 1);
    camera.drawFrame(gl);
    camera.drawFrame(gl);
    // Two frames were drawn, but the mode is sent only once, by the first frame after the change.
    EXPECT_EQ(gl.Count("PolygonMode(GL_FRONT GL_LINE)"), 1);
}

TEST_F(CameraTest, ContextSetUpFrameAndMarkerList)
{
    camera.cachedShapes = false;  // the scene's own drawing, as without the mesh cache
    SGLRecorder gl;
    camera.initializeGL(gl);
    // Each arrow is a shaft widening from 0 to 0.1 and a head closing again, followed by a move
    // back to the origin so that the next rotation turns about it. The quadric is created before
    // the list opens and deleted after it closes.
    const std::vector<std::string> marker = {
        "GenLists(1)", "NewQuadric(q1)", "NewList(1 GL_COMPILE)",
        "Color3f(0 0 1)", "Cylinder(q1 0 0.1 1 19 19)", "Translatef(0 0 1)", "Cylinder(q1 0.1 0 0.2 19 19)",
        "Translatef(0 0 -1)", "Rotatef(-90 1 0 0)", "Color3f(0 1 0)", "Cylinder(q1 0 0.1 1 19 19)",
        "Translatef(0 0 1)", "Cylinder(q1 0.1 0 0.2 19 19)", "Translatef(0 0 -1)", "Rotatef(90 0 1 0)",
        "Color3f(1 0 0)", "Cylinder(q1 0 0.1 1 19 19)", "Translatef(0 0 1)", "Cylinder(q1 0.1 0 0.2 19 19)",
        "Translatef(0 0 -1)", "EndList()", "DeleteQuadric(q1)"};
    // Order matters: GL transforms a light position by the modelview matrix current at the call,
    // so the identity must be loaded first for the light to stay fixed to the viewer. The last
    // component of 0 makes it a direction, not a point.
    std::vector<std::string> expected = {
        "MatrixMode(GL_PROJECTION)", "LoadIdentity()", "MatrixMode(GL_MODELVIEW)", "LoadIdentity()",
        "ClearColor(0 0 0 0.5)", "ClearDepth(1)", "DepthFunc(GL_LEQUAL)", "Enable(GL_CULL_FACE)",
        "ShadeModel(GL_SMOOTH)", "ColorMaterial(GL_FRONT GL_AMBIENT_AND_DIFFUSE)", "Enable(GL_COLOR_MATERIAL)",
        "Lightfv(GL_LIGHT0 GL_POSITION 0.5 0 1 0)", "Enable(GL_LIGHTING)", "Enable(GL_LIGHT0)",
        "PolygonMode(GL_FRONT GL_FILL)"};
    expected.insert(expected.end(), marker.begin(), marker.end());
    EXPECT_EQ(gl.calls, expected);

    // A height of 0 is projected as 1.
    gl.Forget();
    // The aspect ratio is width over height, 640 / 1 here; a height of 0 would divide by zero.
    camera.resize(gl, 640, 0);
    EXPECT_EQ(gl.calls, (std::vector<std::string>{"Viewport(0 0 640 1)", "MatrixMode(GL_PROJECTION)", "LoadIdentity()",
                                                  "Perspective(45 640 0.5 1500)", "MatrixMode(GL_MODELVIEW)",
                                                  "LoadIdentity()"}));

    // The marker shows at the look-at point while it is visible.
    camera.resetCamera();
    camera.panUp(1);
    camera.setMarkerVisible(true);
    gl.Forget();
    camera.drawFrame(gl);
    // The indexed checks below need exactly ten calls, so a different count stops the test here.
    ASSERT_EQ(gl.calls.size(), 10u);
    EXPECT_EQ(gl.calls[0], "Clear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)");
    EXPECT_EQ(gl.calls[1], "MatrixMode(GL_MODELVIEW)");
    EXPECT_EQ(gl.calls[2], "LoadIdentity()");
    // Eye, look-at point and up vector in turn. Up is -y, so panning up by 1 takes both points to
    // y = -1.
    ExpectNumbers(gl.calls[3], "LookAt", {0, -1, 8, 0, -1, 0, 0, -1, 0});
    EXPECT_EQ(gl.calls[4], "Enable(GL_DEPTH_TEST)");  // the scene, empty here
    EXPECT_EQ(gl.calls[5], "Disable(GL_DEPTH_TEST)");
    ExpectNumbers(gl.calls[6], "Translatef", {0, -1, 0});
    EXPECT_EQ(gl.calls[7], "Enable(GL_DEPTH_TEST)");
    EXPECT_EQ(gl.calls[8], "CallList(1)");
    EXPECT_EQ(gl.calls[9], "Disable(GL_DEPTH_TEST)");

    // A new quality reaches the marker when it is rebuilt.
    scene.quality.Set(1.0f);
    gl.Forget();
    // The compiled list keeps the 19 slices it was built with, so the new quality needs a rebuild:
    // the old list goes first, then the three shafts come back with 48 slices.
    camera.rebuildMarker(gl);
    EXPECT_EQ(gl.calls.front(), "DeleteLists(1 1)");
    EXPECT_EQ(gl.Count("Cylinder(q2 0 0.1 1 48 48)"), 3);
    EXPECT_EQ(gl.liveQuadrics, 0);
}

} // namespace
