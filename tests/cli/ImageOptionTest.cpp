// kinovo-run --image end to end: the picture of the pendulum, with and without a display.

#include "PictureRunHarness.h"
#include "common/CubeMeshFiles.h"

#include <fstream>

namespace {

using namespace kinovo::picturetest;
namespace fs = std::filesystem;

// Runs kinovo-run with --image in a scratch folder and judges the pictures by their bytes: header
// fields for format and size, counts of coloured pixels for what was drawn. Each test passes
// arguments to Run(), checks the exit status in the Outcome, then reads the file back from the
// folder. Tests that need a drawn picture skip themselves when HaveDisplay() is false, while the
// checks on bad arguments run everywhere. Pictures are compared with each other or with loose
// colour limits, so no reference image is needed.
class ImageOptionTest : public PictureRunTest {};

TEST_F(ImageOptionTest, WritesTheGeometryAtTheTimeCursorAsBmpOrPng)
{
    if (!HaveDisplay()) {
        GTEST_SKIP() << "needs a display (the test suite runs under xvfb-run)";
    }
    Outcome outcome = Run({"--image", "last.bmp", "--size", "320x200"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string last = ReadBytes(folder / "last.bmp");
    // A BMP here is 54 bytes of headers and 4 bytes per pixel, so 320x200 gives 54 + 256000 =
    // 256054 bytes. The check is fatal because the reads below use fixed offsets into the file.
    ASSERT_EQ(last.size(), 54u + 320 * 200 * 4);
    EXPECT_EQ(last.substr(0, 2), "BM");
    EXPECT_EQ(LittleEndian32(last, 18), 320u);
    EXPECT_EQ(LittleEndian32(last, 22), 200u);
    EXPECT_GT(RedPixels(last), 20) << "the bob shows";

    outcome = Run({"--image", "first.bmp", "--size", "320x200", "--row", "0"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string first = ReadBytes(folder / "first.bmp");
    // Equal sizes mean that the difference found next lies in the content and not in the picture's
    // dimensions.
    EXPECT_EQ(first.size(), last.size());
    EXPECT_NE(first, last) << "another row poses the pendulum otherwise";

    outcome = Run({"--image", "far.bmp", "--size", "320x200", "--camera", "30,3.141592,0"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_LT(RedPixels(ReadBytes(folder / "far.bmp")), RedPixels(last)) << "a farther camera shows the bob smaller";

    outcome = Run({"--image", "view.png"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string png = ReadBytes(folder / "view.png");
    ASSERT_GT(png.size(), 24u);
    // A PNG starts with one non-text byte, so its letters stand at 1 to 3. Width and height follow
    // the 8-byte signature and the 8 bytes of chunk length and type, at 16 and 20, high byte
    // first. The size check above covers the last byte read, number 23.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian32(png, 16), 640u) << "the default size";
    EXPECT_EQ(BigEndian32(png, 20), 480u);
}

TEST_F(ImageOptionTest, WithoutADisplayFailsClearlyBeforeTheRun)
{
    // The second argument sets this run apart from the others, so the test needs no HaveDisplay()
    // check and holds on machines with a display too.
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
        // False for cases refused on their arguments alone: they must give their own message even
        // where there is no display. The unwritable path is noticed only once there is a picture
        // to write.
        bool needsDisplay;
    };
    const std::vector<Case> cases = {
        {{"--image", "view.jpg"}, "ending in .bmp or .png", false},
        {{"--image", "view.png", "--size", "0x10"}, "--size needs", false},
        {{"--image", "view.png", "--size", "640"}, "--size needs", false},
        {{"--image", "view.png", "--camera", "0.05,0,0"}, "--camera needs", false},
        {{"--image", "view.png", "--camera", "8,1"}, "--camera needs", false},
        // A folder that exists but takes no files (missing folders are created).
        {{"--image", "/proc/kinovo-view.png"}, "cannot write the image file", true},
    };
    for (const Case& c : cases) {
        // Leaves out this one case; GTEST_SKIP() would return from the test and drop the remaining
        // checks as well.
        if (c.needsDisplay && !HaveDisplay()) {
            continue;
        }
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 2) << c.args.back();
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    if (HaveDisplay()) {
        const Outcome outcome =
            Run({"--image", "view.png", std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.dyn"}, false, false);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("--image: no geometry is loaded"), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(folder / "view.png"));
    }
}

// A mesh read by kinovo-run and the offscreen renderer's own unit meshes meet in one
// context: each must draw as itself (a cube is a square seen face on, not a disc).
TEST_F(ImageOptionTest, MeshFilesAndCurvedShapesDrawAsThemselves)
{
    if (!HaveDisplay()) {
        GTEST_SKIP() << "needs a display (the test suite runs under xvfb-run)";
    }
    kinovo::test::WriteCubeStlBinary((folder / "cube.stl").string(), 1.0f);
    // The single state has a zero derivative and --no-run is given below, so the picture depends
    // on the geometry alone.
    std::ofstream(folder / "still.dyn") << "time t;\nstates x = 0;\node { rhs[x] = 0; }\n";
    std::ofstream(folder / "parts.geo")
        << "module parts { body b {\n"
        << "  component c { sphere { radius 0.3 point { 2, 0, 0 } color { 0, 1, 0 } }\n"
        << "                xof { file cube.stl color { 1, 0, 0 } } } } }\n";
    const Outcome outcome =
        Run({"--no-run", "--geometry", "parts.geo", "--image", "parts.bmp", "--size", "320x240", "still.dyn"}, false,
            false);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string bmp = ReadBytes(folder / "parts.bmp");
    ASSERT_EQ(bmp.size(), 54u + 320 * 240 * 4);
    // The box starts inside out, so the first matching pixel sets all four sides. With no match
    // right stays -1, below left, and the assertion after the loop fails.
    int left = 320, right = -1, top = 240, bottom = -1;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Pixels are stored as blue, green, red and a fourth byte, row after row. For x = 10,
            // y = 2 the offset is 54 + 4 * 650 = 2654, with green at 2655 and red at 2656. Here y
            // counts stored rows; which end is up does not matter for the size of the box.
            const std::size_t at = 54 + 4 * static_cast<std::size_t>(y * 320 + x);
            const auto g = static_cast<unsigned char>(bmp[at + 1]);
            const auto r = static_cast<unsigned char>(bmp[at + 2]);
            // Red must be more than three times green, which shuts out the green sphere and any
            // grey: 200 with green 60 passes (180 < 200), 200 with green 200 does not.
            if (r > 60 && g * 3 < r) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GT(right, left);
    const int box = (right - left + 1) * (bottom - top + 1);
    // A disc covers only about 78% of its bounding square. In a box of 100 by 100 the cube must
    // colour more than 9500 pixels, where a disc would reach some 7850.
    EXPECT_GT(RedPixels(bmp), box * 95 / 100) << "the cube fills its square";
    EXPECT_NEAR(right - left + 1, bottom - top + 1, 2);
}

TEST_F(ImageOptionTest, TheCrankSliderExampleDrawsItsThreeStlParts)
{
    if (!HaveDisplay()) {
        GTEST_SKIP() << "needs a display (the test suite runs under xvfb-run)";
    }
    const std::string project = std::string(KINOVO_EXAMPLES) + "/crank_slider/crank_slider.qvp";
    const Outcome outcome = Run({"--project", project, "--row", "40", "--image", "crank.bmp"}, false, false);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Tested apart from the exit status, so a message about a part that was not read fails the
    // test even if the run ends with 0.
    EXPECT_EQ(outcome.err.find("not read"), std::string::npos) << outcome.err;
    const std::string bmp = ReadBytes(folder / "crank.bmp");
    // The parts' colours: the crank orange, the rod blue, the slider red.
    int orange = 0, blue = 0, red = 0;
    // The header's field at byte 10 tells where the pixels begin. The bound keeps the whole 4-byte
    // pixel inside the file.
    for (std::size_t at = LittleEndian32(bmp, 10); at + 3 < bmp.size(); at += 4) {
        const int b = static_cast<unsigned char>(bmp[at]);
        const int g = static_cast<unsigned char>(bmp[at + 1]);
        const int r = static_cast<unsigned char>(bmp[at + 2]);
        // Each condition adds 0 or 1. Orange needs green above half of red, and red needs it below
        // a third, so no pixel counts as both: red 200, green 120, blue 30 is orange only.
        orange += r > 120 && g > r / 2 && g < r && b < g / 2;
        blue += b > 120 && b > 2 * r && b > g;
        red += r > 120 && g * 3 < r && b * 3 < r;
    }
    EXPECT_GT(orange, 100);
    EXPECT_GT(blue, 200);
    EXPECT_GT(red, 200);
}

} // namespace
