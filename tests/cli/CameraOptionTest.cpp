// kinovo-run's camera of --image: the window's stored frustum, --fov, --clip, View All
// (--camera fit) and --follow, end to end.

#include "PictureRunHarness.h"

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
        return ReadBytes(folder / name);
    }
};

TEST_F(CameraOptionTest, FrustumComesFromTheStoredPreferencesUnlessGiven)
{
    const std::string standard = Picture("standard.bmp", {});
    const std::string narrow = Picture("narrow.bmp", {"--fov", "20"});
    EXPECT_GT(RedPixels(narrow), 3 * RedPixels(standard)) << "a narrower opening shows the bob larger";
    // The window's Preferences, as QSettings keeps them, are what a picture uses...
    WriteSettings("[GLSettings]\nfieldofview=20\n");
    EXPECT_EQ(Picture("stored.bmp", {}), narrow);
    // ...unless the command line says otherwise.
    EXPECT_EQ(Picture("given.bmp", {"--fov", "45"}), standard);
    // A near clipping plane beyond the model (the camera is 8 away) leaves nothing.
    EXPECT_EQ(RedPixels(Picture("clipped.bmp", {"--clip", "9,20"})), 0);
    EXPECT_EQ(Picture("unclipped.bmp", {"--clip", "0.5,1500", "--fov", "45"}), standard);
    WriteSettings("[GLSettings]\nfront=9\nback=20\n");
    EXPECT_EQ(RedPixels(Picture("storedclip.bmp", {})), 0);
}

TEST_F(CameraOptionTest, CameraFitFramesTheRun)
{
    const std::string standard = Picture("standard.bmp", {});
    const std::string fitted = Picture("fit.bmp", {"--camera", "fit"});
    EXPECT_GT(RedPixels(fitted), 4 * RedPixels(standard)) << "View All brings the pendulum near";
    // Other angles look at the same model from elsewhere: another picture, also framed.
    const std::string turned = Picture("turned.bmp", {"--camera", "fit,2.5,0.5"});
    EXPECT_NE(turned, fitted);
    EXPECT_GT(RedPixels(turned), 4 * RedPixels(standard));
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
