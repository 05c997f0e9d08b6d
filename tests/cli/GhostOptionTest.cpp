// kinovo-run's --ghost N: another DataSet of the project drawn as wireframe ghosts in
// --image, end to end, and its usage errors.

#include "PictureRunHarness.h"

#ifdef KINOVO_WITH_VIDEO
#include "common/VideoDecoding.h"
#endif

#include <cmath>

namespace {

using namespace kinovo::picturetest;
namespace fs = std::filesystem;

// DataSet 0 of the saved project: the oscillator's run x = cos t with the red cart of
// cart.geo riding x; the run of each test then starts from x = -3 (DataSet 1).
class GhostOptionTest : public PictureRunTest {
protected:
    void SetUp() override
    {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "needs a display (the test suite runs under xvfb-run)";
        }
        const std::string fixtures = KINOVO_FIXTURES;
        const Outcome saved = Run({"--quiet", "--geometry", fixtures + "/render/cart.geo", "--save-project", "two.qvp",
                                   fixtures + "/document/oscillator.dyn"},
                                  false, false);
        ASSERT_EQ(saved.status, 0) << saved.err;
    }

    // The picture of the second run's first row, with `args`.
    std::string Picture(const std::string& name, std::vector<std::string> args)
    {
        args.insert(args.end(), {"--project", "two.qvp", "--set", "x=-3", "--total", "1", "--row", "0", "--image", name,
                                 "--size", "320x200"});
        const Outcome outcome = Run(args, false, false);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const std::string picture = ReadBytes(folder / name);
        EXPECT_GT(picture.size(), 54u) << name;
        return picture.size() > 54 ? picture : std::string(54, '\0');
    }
};

TEST_F(GhostOptionTest, TheFirstRunsCartIsDrawnBesideTheSecondsAsAWireframe)
{
    const std::string plain = Picture("plain.bmp", {});
    const std::string ghosted = Picture("ghosted.bmp", {"--ghost", "0"});
    // The current DataSet (1) as its own ghost draws nothing more.
    EXPECT_TRUE(Picture("itself.bmp", {"--ghost", "1"}) == plain);
    ASSERT_FALSE(ghosted == plain);
    // The ghost's outline adds red where the first run's cart stands at t = 0 (x = 1), on
    // the other side of the picture's middle from the live cart (x = -3), and fewer
    // pixels than a solid cart.
    const int added = RedPixels(ghosted) - RedPixels(plain);
    EXPECT_GT(added, 10);
    EXPECT_LT(added, RedPixels(plain));
    const double live = RedCentre(plain).first;
    const double both = RedCentre(ghosted).first;
    const double ghost = (both * RedPixels(ghosted) - live * RedPixels(plain)) / added;
    EXPECT_LT((live - 160) * (ghost - 160), 0) << "live " << live << ", ghost " << ghost;
    EXPECT_GT(std::abs(ghost - live), 60);
}

#ifdef KINOVO_WITH_VIDEO
// The video's first frame (t = 0) holds the ghost as the picture does.
TEST_F(GhostOptionTest, AVideoDrawsTheGhostsToo)
{
    auto firstFrameRed = [&](const std::string& name, std::vector<std::string> args) {
        args.insert(args.end(), {"--project", "two.qvp", "--set", "x=-3", "--total", "1", "--video", name, "--fps",
                                 "10", "--size", "320x200"});
        const Outcome outcome = Run(args, false, false);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const kinovo::test::RgbFrame frame = kinovo::test::DecodeVideo((folder / name).string()).first;
        int red = 0;
        for (std::size_t at = 0; at + 2 < frame.rgb.size(); at += 3) {
            red += frame.rgb[at] > 60 && frame.rgb[at + 1] * 3 < frame.rgb[at] && frame.rgb[at + 2] * 3 < frame.rgb[at];
        }
        return red;
    };
    const int plain = firstFrameRed("plain.mp4", {});
    EXPECT_GT(plain, 50);
    EXPECT_GT(firstFrameRed("ghosted.mp4", {"--ghost", "0"}), plain + 10);
}
#endif

TEST_F(GhostOptionTest, ABadDataSetNumberExitsWith2)
{
    struct Case {
        std::string ghost;
        const char* message;
    };
    for (const Case& c : {Case{"2", "--ghost: there are 2 DataSets (0 to 1)"},
                          Case{"-1", "--ghost needs N, a DataSet number from 0, got \"-1\""},
                          Case{"first", "--ghost needs N"}}) {
        const Outcome outcome = Run({"--project", "two.qvp", "--ghost", c.ghost, "--image", "view.bmp"}, false, false);
        EXPECT_EQ(outcome.status, 2) << c.ghost;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(folder / "view.bmp")) << c.ghost;
    }
}

} // namespace
