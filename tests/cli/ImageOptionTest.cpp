// kinovo-run --image end to end: the picture of the pendulum, with and without a display.

#include "PictureRunHarness.h"

namespace {

using namespace kinovo::picturetest;
namespace fs = std::filesystem;

// Adds nothing to the harness; it gives these tests a suite name of their own.
class ImageOptionTest : public PictureRunTest {};

TEST_F(ImageOptionTest, WritesTheGeometryAtTheTimeCursorAsBmpOrPng)
{
    if (!HaveDisplay()) {
        GTEST_SKIP() << "needs a display (the test suite runs under xvfb-run)";
    }
    Outcome outcome = Run({"--image", "last.bmp", "--size", "320x200"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string last = ReadBytes(folder / "last.bmp");
    // A 14-byte file header and a 40-byte info header come before the pixels, and four bytes per
    // pixel need no row padding: 54 + 256000 = 256054 bytes.
    ASSERT_EQ(last.size(), 54u + 320 * 200 * 4);
    EXPECT_EQ(last.substr(0, 2), "BM");
    // The info header holds the width at byte 18 and the height at byte 22, low byte first.
    EXPECT_EQ(LittleEndian32(last, 18), 320u);
    EXPECT_EQ(LittleEndian32(last, 22), 200u);
    EXPECT_GT(RedPixels(last), 20) << "the bob shows";

    outcome = Run({"--image", "first.bmp", "--size", "320x200", "--row", "0"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string first = ReadBytes(folder / "first.bmp");
    // Equal sizes mean that the difference found next lies in the pixels and not in the format or
    // the frame.
    EXPECT_EQ(first.size(), last.size());
    EXPECT_NE(first, last) << "another row poses the pendulum otherwise";

    // The first camera number is the distance. The red pixel count stands in for the bob's size on
    // the picture.
    outcome = Run({"--image", "far.bmp", "--size", "320x200", "--camera", "30,3.141592,0"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_LT(RedPixels(ReadBytes(folder / "far.bmp")), RedPixels(last)) << "a farther camera shows the bob smaller";

    outcome = Run({"--image", "view.png"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string png = ReadBytes(folder / "view.png");
    ASSERT_GT(png.size(), 24u);
    // Byte 0 of a PNG is not a letter, so the name starts at byte 1. Width and height follow at 16
    // and 20, high byte first.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian32(png, 16), 640u) << "the default size";
    EXPECT_EQ(BigEndian32(png, 20), 480u);
}

TEST_F(ImageOptionTest, WithoutADisplayFailsClearlyBeforeTheRun)
{
    // The second argument strips the display variables from the child's environment, so this test
    // needs no skip on a machine that has a display.
    const Outcome outcome = Run({"--image", "view.png"}, true);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("--image needs a display"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("xvfb-run"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(folder / "view.png"));
}

TEST_F(ImageOptionTest, FailuresAreReportedWithExitStatus2)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
        // Bad arguments are reported with or without a display. The unwritable path shows up only
        // once there is a picture to write, so that case needs one.
        bool needsDisplay;
    };
    const std::vector<Case> cases = {
        {{"--image", "view.jpg"}, "ending in .bmp or .png", false},
        {{"--image", "view.png", "--size", "0x10"}, "--size needs", false},
        {{"--image", "view.png", "--size", "640"}, "--size needs", false},
        {{"--image", "view.png", "--camera", "0.05,0,0"}, "--camera needs", false},
        {{"--image", "view.png", "--camera", "8,1"}, "--camera needs", false},
        {{"--image", "no-such-folder/view.png"}, "cannot write the image file", true},
    };
    for (const Case& c : cases) {
        // Skips this one case; GTEST_SKIP would end the whole test and drop the others.
        if (c.needsDisplay && !HaveDisplay()) {
            continue;
        }
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 2) << c.args.back();
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    if (HaveDisplay()) {
        // The last argument leaves out --project, so the model is loaded by itself and there is no
        // geometry to draw.
        const Outcome outcome =
            Run({"--image", "view.png", std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.dyn"}, false, false);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("--image: no geometry is loaded"), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(folder / "view.png"));
    }
}

} // namespace
