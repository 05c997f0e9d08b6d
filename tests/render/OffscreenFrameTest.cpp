// Frames drawn for real, offscreen, and checked pixel by pixel.

#include "GeometryFixture.h"
#include "PixelProbe.h"

#include "render/OffscreenFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Each test starts with ball.geo loaded, the scene built from it and the camera reset, with x = 1
// and y = 0.6. Frame renders that camera for real, and the tests compare the disc of red pixels
// with the one worked out from the camera.
class OffscreenFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        x = geometry.Variable("x", 1);
        y = geometry.Variable("y", 0.6);
        ASSERT_TRUE(geometry.Load("ball.geo"));
        scene.build(*geometry.module);
        camera.resetCamera();
    }

    // Makes a new offscreen frame for each picture, so only the scene and camera carry over
    // between calls. The check is an EXPECT because gtest's ASSERT macros need a function
    // returning void.
    QImage Frame()
    {
        SOffscreenFrame frame(kWidth, kHeight);
        EXPECT_EQ(frame.Problem().toStdString(), "");
        return frame.Render(camera);
    }

    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    // The order of these members matters: the drawables refer to values of the module and the
    // camera refers to the scene, so destruction has to run camera, scene, geometry.
    GeometryFixture geometry;
    SAnimatedNumber* x = nullptr;
    SAnimatedNumber* y = nullptr;
    S3D_GL scene;
    S3DView_GL camera{scene};
};

TEST_F(OffscreenFrameTest, BallAppearsWhereAndAsBigAsTheCameraPredicts)
{
    const QImage image = Frame();
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
    // One unit spans about 45 pixels here: x = 1 lands 45 left of the centre at 200, y = 0.6 lands
    // 27 below the centre at 150, and radius 0.5 becomes about 22.6.
    const Disc predicted = PredictedDisc(camera, {1, 0.6, 0}, 0.5, kWidth, kHeight);
    // The figure the team checked by hand for this set-up.
    EXPECT_NEAR(predicted.x, 154.5, 0.5);
    EXPECT_NEAR(predicted.y, 177.3, 0.5);
    EXPECT_NEAR(predicted.radius, 22.6, 0.2);
    const Disc seen = RedDisc(image);
    EXPECT_NEAR(seen.x, predicted.x, 1.0);
    EXPECT_NEAR(seen.y, predicted.y, 1.0);
    EXPECT_NEAR(seen.radius, predicted.radius, 1.0);
    // nothing but the ball on a black background
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(kWidth - 1, kHeight - 1), qRgb(0, 0, 0));
}

TEST_F(OffscreenFrameTest, FrameChangeMovesTheBallWithoutRebuild)
{
    const Disc before = RedDisc(Frame());
    // Only the numbers change. scene.build is not called again, so the new position must come
    // through the drawables' references.
    x->SetValue(-1);
    y->SetValue(-0.5);
    const Disc after = RedDisc(Frame());
    const Disc predicted = PredictedDisc(camera, {-1, -0.5, 0}, 0.5, kWidth, kHeight);
    EXPECT_NEAR(after.x, predicted.x, 1.0);
    EXPECT_NEAR(after.y, predicted.y, 1.0);
    // Two units at about 45 pixels each give some 90 pixels of movement.
    EXPECT_GT(after.x - before.x, 80) << "+x is to the left on the reset camera";
}

TEST_F(OffscreenFrameTest, CameraMovesTheBall)
{
    camera.distance.Set(6);  // near enough to change the size, far enough for a round disc
    camera.azimuth.Set(3.141592f - 0.3f);
    camera.elevation.Set(0.2f);
    camera.updateVectors();
    const Disc seen = RedDisc(Frame());
    const Disc predicted = PredictedDisc(camera, {1, 0.6, 0}, 0.5, kWidth, kHeight);
    EXPECT_NEAR(seen.x, predicted.x, 1.5);
    EXPECT_NEAR(seen.y, predicted.y, 1.5);
    EXPECT_NEAR(seen.radius, predicted.radius, 1.5);
}

TEST_F(OffscreenFrameTest, WireframeAndPointsDrawLessThanSolid)
{
    const int solid = RedDisc(Frame()).pixels;
    camera.polygonMode.Set(GL_LINE);
    const int wireframe = RedDisc(Frame()).pixels;
    camera.polygonMode.Set(GL_POINT);
    const int points = RedDisc(Frame()).pixels;
    // A disc of radius 22.6 covers about 1600 pixels (3.14 x 22.6 x 22.6).
    EXPECT_GT(solid, 1400);
    EXPECT_GT(wireframe, 50);
    EXPECT_LT(wireframe, solid * 3 / 4);
    EXPECT_GT(points, 10);
    EXPECT_LT(points, wireframe);
}

// The mesh cache draws the picture GLU draws: a body with axes and each shape, both ways.
TEST(OffscreenShapesTest, MeshCacheDrawsWhatGluDraws)
{
    GeometryFixture geometry;
    ASSERT_TRUE(geometry.Load("shapes.geo"));
    S3D_GL scene;
    scene.build(*geometry.module);
    S3DView_GL camera(scene);
    camera.resetCamera();
    camera.distance.Set(14);
    camera.elevation.Set(0.6f);
    camera.azimuth.Set(2.5f);
    camera.updateVectors();
    SOffscreenFrame frame(320, 240);
    ASSERT_EQ(frame.Problem().toStdString(), "");
    camera.cachedShapes = false;
    const QImage glu = frame.Render(camera);
    camera.cachedShapes = true;
    const QImage cached = frame.Render(camera);
    int drawn = 0;
    int differing = 0;
    for (int y = 0; y < glu.height(); ++y) {
        for (int x = 0; x < glu.width(); ++x) {
            const QRgb a = glu.pixel(x, y);
            const QRgb b = cached.pixel(x, y);
            drawn += a != qRgb(0, 0, 0);
            // The worst of the three channels decides, so a shift in one colour is not averaged
            // away; up to 24 of 255 passes.
            const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                             std::abs(qBlue(a) - qBlue(b))});
            differing += difference > 24;
        }
    }
    EXPECT_GT(drawn, 2000);
    // Integer division: 2050 drawn pixels allow at most 19 differing ones.
    EXPECT_LT(differing, drawn / 100) << "of " << drawn << " drawn pixels";
}

TEST_F(OffscreenFrameTest, MarkerTripodShowsWhileVisible)
{
    // Without the ball the marker is the only thing left to draw, so each coloured pixel belongs
    // to it.
    scene.clear();
    const QImage without = Frame();
    camera.setMarkerVisible(true);
    const QImage with = Frame();
    int coloured = 0;
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            coloured += with.pixel(px, py) != qRgb(0, 0, 0);
            EXPECT_EQ(without.pixel(px, py), qRgb(0, 0, 0));
        }
    }
    EXPECT_GT(coloured, 100);
}

} // namespace
