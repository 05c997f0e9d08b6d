// Frames drawn in bands by several contexts against the same frames drawn by one: every
// pixel must be the same.

#include "PixelProbe.h"
#include "ShapeCube.h"

#include "render/BandedFrames.h"
#include "render/OffscreenFrame.h"
#include "render/S3DView_GL.h"
#include "render/S3D_GL.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Renders a cube of shapes off screen, once in one piece and once split into bands, and counts the
// pixels that differ. SetUp builds the scene and turns the camera; Frame then draws that shared
// state into a fresh target, so whatever a test changes on the camera or the cube shows in its
// next frame. The last test checks from which scenes a split is chosen at all.
class BandedFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cube.module) << cube.log;
        scene.build(*cube.module);
        scene.quality.Set(0.3f);
        camera.resetCamera();
        // Oblique, so that shapes cross the borders between bands.
        camera.azimuth.Set(0.7f);
        camera.elevation.Set(0.5f);
        camera.distance.Set(9.0f);
        camera.updateVectors();
    }

    // The default height of 241 divides by none of 2, 3 or 5, so the bands of one picture cannot
    // all be equally high and rounding at the borders is tested too.
    QImage Frame(int bands, int width = 320, int height = 241)
    {
        SOffscreenFrame frame(width, height);
        EXPECT_EQ(frame.Problem().toStdString(), "");
        frame.UseBands(bands);
        return frame.Render(camera);
    }

    ShapeCubeGeometry cube{6};
    S3D_GL scene;
    S3DView_GL camera{scene};
};

TEST_F(BandedFramesTest, BandsDrawEveryPixelAsOneContextDoes)
{
    struct Case {
        const char* what;
        int polygonMode;
        bool cached;
        bool marker;
    };
    const Case cases[] = {
        {"filled, cached meshes", GL_FILL, true, false},
        {"filled, GLU, marker shown", GL_FILL, false, true},
        {"wireframe", GL_LINE, true, false},
        {"points", GL_POINT, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera.polygonMode.Set(c.polygonMode);
        camera.cachedShapes = c.cached;
        camera.setMarkerVisible(c.marker);
        const QImage single = Frame(1);
        ASSERT_FALSE(single.isNull());
        ASSERT_GT(LitPixels(single), single.width() * single.height() / 10);  // the scene is there
        for (int bands : {2, 3, 5}) {
            EXPECT_EQ(DifferentPixels(Frame(bands), single), 0) << bands << " bands";
        }
    }
}

TEST_F(BandedFramesTest, BandsFollowTheModelAndTheCameraFromFrameToFrame)
{
    SOffscreenFrame frame(200, 150);
    ASSERT_EQ(frame.Problem().toStdString(), "");
    frame.UseBands(3);
    ASSERT_TRUE(frame.Begin(camera));
    frame.DrawFrame(camera);
    const QImage first = frame.Image();
    cube.dx->SetValue(0.4);
    camera.azimuth.Set(1.1f);
    camera.updateVectors();
    frame.DrawFrame(camera);
    const QImage moved = frame.Image();
    frame.End(camera);

    EXPECT_GT(DifferentPixels(first, moved), 0);
    // Camera and cube still hold the moved state here, so a new single-band target must give the
    // same picture as the second frame of the banded one.
    EXPECT_EQ(DifferentPixels(moved, Frame(1, 200, 150)), 0);
}

TEST_F(BandedFramesTest, OnlyLargeScenesAreWorthBands)
{
    EXPECT_EQ(SBandedFrames::DrawableCount(scene), 1 + 6 + 216);  // the module, its bodies, their shapes
    S3D_GL empty;
    EXPECT_EQ(SBandedFrames::BandsFor(empty), 1);
    EXPECT_EQ(SBandedFrames::BandsFor(scene), 1);  // too few shapes to be worth bands

    const ShapeCubeGeometry large(8);
    ASSERT_TRUE(large.module) << large.log;
    S3D_GL many;
    many.build(*large.module);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const int bands = SBandedFrames::BandsFor(many);
    // With 4 cores the two bounds meet at exactly 2 bands; with 8 they allow 2 to 4. An unknown
    // core count is reported as 0 and takes the other branch.
    if (cores >= 4) {
        EXPECT_GE(bands, 2);
        EXPECT_LE(bands, cores / 2);
    } else {
        EXPECT_EQ(bands, 1);  // no cores to spare
    }
}

} // namespace
