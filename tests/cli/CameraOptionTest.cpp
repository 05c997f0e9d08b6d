// kinovo-run's camera of --image: the window's stored frustum, --fov, --clip, View All
// (--camera fit) and --follow, end to end.

#include "PictureRunHarness.h"

#include <cmath>

namespace {

using namespace kinovo::picturetest;
namespace fs = std::filesystem;

class CameraOptionTest : public PictureRunTest {
protected:
    void SetUp() override
    {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "needs a display (the test suite runs under xvfb-run)";
        }
    }

    // The pendulum's picture at its last row with `args`, 320 x 200.
    std::string Picture(const std::string& name, std::vector<std::string> args)
    {
        args.insert(args.end(), {"--image", name, "--size", "320x200"});
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const std::string picture = ReadBytes(folder / name);
        EXPECT_GT(picture.size(), 54u) << name;
        return picture.size() > 54 ? picture : std::string(54, '\0');
    }
};

TEST_F(CameraOptionTest, FrustumComesFromTheStoredPreferencesUnlessGiven)
{
    const std::string standard = Picture("standard.bmp", {});
    const std::string wide = Picture("wide.bmp", {"--fov", "90"});
    EXPECT_LT(3 * RedPixels(wide), RedPixels(standard)) << "a wider opening shows the bob smaller";
    // The window's Preferences, as QSettings keeps them, are what a picture uses...
    WriteSettings("[GLSettings]\nfieldofview=90\n");
    EXPECT_TRUE(Picture("stored.bmp", {}) == wide);
    // ...unless the command line says otherwise.
    EXPECT_TRUE(Picture("given.bmp", {"--fov", "45"}) == standard);
    // A near clipping plane beyond the model (the camera is 8 away) leaves nothing.
    EXPECT_EQ(RedPixels(Picture("clipped.bmp", {"--clip", "9,20"})), 0);
    EXPECT_TRUE(Picture("unclipped.bmp", {"--clip", "0.5,1500", "--fov", "45"}) == standard);
    WriteSettings("[GLSettings]\nfront=9\nback=20\n");
    EXPECT_EQ(RedPixels(Picture("storedclip.bmp", {})), 0);
}

// The cart of cart.geo is small at the reset camera; View All over the oscillator's run
// (x = cos t) brings it near, from the reset camera's angles or from others.
TEST_F(CameraOptionTest, CameraFitFramesTheRun)
{
    const std::string fixtures = KINOVO_FIXTURES;
    auto cart = [&](const std::string& name, std::vector<std::string> args) {
        args.insert(args.end(), {"--geometry", fixtures + "/render/cart.geo", "--image", name, "--size", "320x200",
                                 fixtures + "/document/oscillator.dyn"});
        const Outcome outcome = Run(args, false, false);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const std::string picture = ReadBytes(folder / name);
        EXPECT_GT(picture.size(), 54u) << name;
        return picture.size() > 54 ? picture : std::string(54, '\0');
    };
    const std::string standard = cart("standard.bmp", {});
    const std::string fitted = cart("fit.bmp", {"--camera", "fit"});
    EXPECT_GT(RedPixels(fitted), 2 * RedPixels(standard)) << "View All brings the model near";
    const std::string turned = cart("turned.bmp", {"--camera", "fit,2.5,0.5"});
    EXPECT_FALSE(turned == fitted);
    EXPECT_GT(RedPixels(turned), 2 * RedPixels(standard));
    // Framed over the whole run, at the time cursor (the last row) the cart is not centred.
    EXPECT_GT(std::abs(RedCentre(fitted).first - 160), 10);
}

// The red cart of cart.geo rides the oscillator's x = cos t: followed, it is at the
// picture's centre at every row.
TEST_F(CameraOptionTest, FollowKeepsTheBodyAtTheCentre)
{
    const std::string fixtures = KINOVO_FIXTURES;
    for (const char* row : {"0", "30", "63", "120"}) {
        const std::string name = std::string("row") + row + ".bmp";
        const Outcome outcome = Run({"--geometry", fixtures + "/render/cart.geo", "--row", row, "--follow", "carriage",
                                     "--image", name, "--size", "320x200", fixtures + "/document/oscillator.dyn"},
                                    false, false);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const auto [x, y] = RedCentre(ReadBytes(folder / name));
        EXPECT_NEAR(x, 160, 1.0) << "row " << row;
        EXPECT_NEAR(y, 100, 1.0) << "row " << row;
    }
}

TEST_F(CameraOptionTest, BadCameraOptionsExitWith2)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"--fov", "0"}, "--fov needs"},
        {{"--fov", "181"}, "--fov needs"},
        {{"--fov", "wide"}, "--fov needs"},
        {{"--clip", "5,1"}, "--clip needs"},
        {{"--clip", "0,1"}, "--clip needs"},
        {{"--clip", "1"}, "--clip needs"},
        {{"--camera", "fit,1"}, "--camera needs"},
        {{"--camera", "fitted"}, "--camera needs"},
        {{"--follow", "pivot.leg"}, "the geometry has no body \"pivot.leg\" (its bodies: pivot, pivot.arm)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--image", "view.bmp"});
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 2) << c.args.front() << " " << c.args.back();
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(folder / "view.bmp"));
    }
}

} // namespace
