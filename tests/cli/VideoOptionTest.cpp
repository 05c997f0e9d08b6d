// kinovo-run --video end to end: a video of the pendulum, read back with FFmpeg's
// libraries and held against the pictures --image draws at the same moments.

#include "PictureRunHarness.h"

#ifdef KINOVO_WITH_VIDEO
#include "common/VideoDecoding.h"
#endif

#include <algorithm>
#include <cmath>

namespace {

using namespace kinovo::picturetest;
namespace fs = std::filesystem;

class VideoOptionTest : public PictureRunTest {
protected:
    // Files the runs left in the scratch folder, besides the captured standard error.
    std::vector<std::string> FilesLeft() const
    {
        // The folder is listed in no particular order. The tests compare only with an empty list;
        // to expect several names, sort them first.
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() != ".stderr") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }
};

#ifdef KINOVO_WITH_VIDEO

using kinovo::test::DecodedVideo;
using kinovo::test::DecodeVideo;
using kinovo::test::BobCentre;
using kinovo::test::Centroid;
using kinovo::test::RgbFrame;

// A 32-bit BMP as --image writes it (rows bottom first, B G R A) as RGB, top row first.
RgbFrame BmpFrame(const std::string& bmp)
{
    // The BMP header holds the start of the pixels at byte 10, the width at 18 and the height at
    // 22, in little-endian order. Four bytes per pixel mean that rows need no padding, so a row is
    // exactly width * 4 bytes long.
    RgbFrame frame;
    frame.width = static_cast<int>(LittleEndian32(bmp, 18));
    frame.height = static_cast<int>(LittleEndian32(bmp, 22));
    frame.rgb.resize(static_cast<std::size_t>(frame.width) * frame.height * 3);
    const std::size_t start = LittleEndian32(bmp, 10);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // Turns the picture the right way up: in a picture 480 high, row 0 of the frame comes
            // from row 479 of the file.
            const std::size_t at = start + (static_cast<std::size_t>(frame.height - 1 - y) * frame.width + x) * 4;
            std::uint8_t* out = frame.rgb.data() + (static_cast<std::size_t>(y) * frame.width + x) * 3;
            // Swaps blue and red and leaves out the fourth byte. at() throws if the file is
            // shorter than its header says, which fails the test instead of reading past the end.
            out[0] = static_cast<std::uint8_t>(bmp.at(at + 2));
            out[1] = static_cast<std::uint8_t>(bmp.at(at + 1));
            out[2] = static_cast<std::uint8_t>(bmp.at(at));
        }
    }
    return frame;
}

double MeanDifference(const RgbFrame& a, const RgbFrame& b)
{
    // Pictures of different sizes count as entirely different, 255 being the largest difference a
    // byte can have. The same branch keeps two empty pictures from dividing by zero.
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) {
        return 255.0;
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        sum += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
    }
    return sum / static_cast<double>(a.rgb.size());
}

// The codec's chroma subsampling and quantisation blur edges a little; a pendulum
// posed otherwise moves the bob by tens of pixels.
void ExpectSamePicture(const RgbFrame& video, const RgbFrame& image, const std::string& what)
{
    // ASSERT leaves only this helper, not the test that called it, so the caller goes on to its
    // next comparison.
    ASSERT_EQ(video.width, image.width) << what;
    ASSERT_EQ(video.height, image.height) << what;
    // The mean covers all pixels, so a small bob in the wrong place would hardly raise it. The
    // comparison of the bob's centre below catches that.
    EXPECT_LT(MeanDifference(video, image), 3.0) << what;
    const Centroid drawn = BobCentre(image);
    const Centroid seen = BobCentre(video, &drawn);
    // The centre means little if hardly any of the bob was found, so the drawn picture has to show
    // enough of it before the two centres are compared.
    ASSERT_GT(drawn.weight, 1000) << what << ": the bob shows in the picture";
    EXPECT_NEAR(seen.weight, drawn.weight, drawn.weight * 0.25) << what;
    EXPECT_NEAR(seen.x, drawn.x, 1.0) << what;
    EXPECT_NEAR(seen.y, drawn.y, 1.0) << what;
}

TEST_F(VideoOptionTest, APendulumVideoHasItsFramesSizeAndDurationAndShowsWhatImageShows)
{
    if (!HaveDisplay()) {
        GTEST_SKIP() << "needs a display (the test suite runs under xvfb-run)";
    }
    // 10 s of rows every 0.05 s at the Realtime speed of the project: a frame every 0.1 s.
    // The picture at the cursor (the last row) comes from the same run.
    Outcome outcome = Run({"--video", "swing.mp4", "--fps", "10", "--image", "last.bmp"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const DecodedVideo video = DecodeVideo((folder / "swing.mp4").string());
    EXPECT_EQ(video.width, 640) << "the default size";
    EXPECT_EQ(video.height, 480);
    // Ten seconds at 10 frames a second are 100 intervals, and the frame at time 0 makes 101. Each
    // frame is shown for 0.1 s, the last one too, so the video lasts 10.1 s.
    EXPECT_EQ(video.frames, 101);
    EXPECT_NEAR(video.seconds, 10.1, 0.15);

    // The video run wrote the picture of the last row only; the first row needs a run of its own.
    ASSERT_EQ(Run({"--image", "first.bmp", "--row", "0"}).status, 0);
    const RgbFrame first = BmpFrame(ReadBytes(folder / "first.bmp"));
    const RgbFrame last = BmpFrame(ReadBytes(folder / "last.bmp"));
    if (const char* keep = std::getenv("KINOVO_KEEP_FRAMES")) {  // a folder to look at the frames in
        kinovo::test::WritePpm(video.first, std::string(keep) + "/video-first.ppm");
        kinovo::test::WritePpm(video.last, std::string(keep) + "/video-last.ppm");
        kinovo::test::WritePpm(first, std::string(keep) + "/image-first.ppm");
        kinovo::test::WritePpm(last, std::string(keep) + "/image-last.ppm");
    }
    ExpectSamePicture(video.first, first, "first frame");
    ExpectSamePicture(video.last, last, "last frame");
    const Centroid bobFirst = BobCentre(first);
    const Centroid bobLast = BobCentre(last);
    // Guards the test itself: if the bob stood in the same place at both ends, a video with a
    // frozen picture would pass the comparisons above.
    EXPECT_GT(std::hypot(bobFirst.x - bobLast.x, bobFirst.y - bobLast.y), 10.0)
        << "the pendulum swings between the first and the last frame, so the comparison tells them apart";
}

TEST_F(VideoOptionTest, EachContainerTakesTheRateAndAnEvenSize)
{
    if (!HaveDisplay()) {
        GTEST_SKIP() << "needs a display (the test suite runs under xvfb-run)";
    }
    // The file ending chooses the container, and Clip.MP4 shows that its case does not matter.
    const struct {
        const char* name;
        const char* size;
        int width;
        int height;
    } cases[] = {
        {"clip.mkv", "160x120", 160, 120},
        {"clip.webm", "161x121", 160, 120},  // odd sizes are rounded down to even
        {"Clip.MP4", "200x100", 200, 100},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run({"--video", c.name, "--fps", "5", "--size", c.size});
        ASSERT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
        const DecodedVideo video = DecodeVideo((folder / c.name).string());
        EXPECT_EQ(video.width, c.width) << c.name;
        EXPECT_EQ(video.height, c.height) << c.name;
        // Ten seconds at 5 frames a second give 50 intervals and 51 frames, which at 0.2 s each
        // last 10.2 s.
        EXPECT_EQ(video.frames, 51) << c.name;
        EXPECT_NEAR(video.seconds, 10.2, 0.25) << c.name;
    }
}

TEST_F(VideoOptionTest, FailuresSayWhyExitWithStatus2AndLeaveNoFile)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
        // Set where the failure is met only after the display has been opened. Without a display
        // such a case would stop earlier with another message, so it is left out there.
        bool needsDisplay;
        // Runs the case as if there were no display, even where one exists, so the message about
        // the missing display can be checked on every machine.
        bool withoutDisplay = false;
    };
    const std::string bareModel = std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.dyn";
    const std::vector<Case> cases = {
        {{"--video", "clip.avi"}, "ending in .mp4, .mkv or .webm", false},
        {{"--video", "clip.mp4", "--fps", "0"}, "--fps needs a whole number", false},
        {{"--video", "clip.mp4", "--fps", "2.5"}, "--fps needs a whole number", false},
        {{"--fps", "25"}, "--fps needs --video", false},
        {{"--video", "clip.mp4", "--sweep", "l=1:2:2"}, "--video cannot be used with a sweep", false},
        {{"--video", "clip.mp4"}, "--video needs a display", false, true},
        // A folder that exists but takes no files (missing folders are created).
        {{"--video", "/proc/kinovo-clip.mp4"}, "cannot write the video file", true},
        {{"--video", "clip.mp4", "--size", "1x1"}, "cannot be encoded", true},
        {{"--video", "clip.mp4", "--no-run"}, "the current DataSet has no rows", true},
    };
    for (const Case& c : cases) {
        if (c.needsDisplay && !HaveDisplay()) {
            continue;
        }
        const Outcome outcome = Run(c.args, c.withoutDisplay);
        EXPECT_EQ(outcome.status, 2) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        // A video that fails halfway must not leave a partial file. The cases share the folder, so
        // a file left by one would also fail those after it.
        EXPECT_EQ(FilesLeft(), std::vector<std::string>{}) << c.message;
    }
    if (HaveDisplay()) {
        // Uses the bare equation file, which brings no geometry, so there is nothing to draw
        // although a display is there.
        const Outcome outcome = Run({"--video", "clip.mp4", bareModel}, false, false);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("--video: no geometry is loaded"), std::string::npos) << outcome.err;
        EXPECT_EQ(FilesLeft(), std::vector<std::string>{});
    }
}

#else

TEST_F(VideoOptionTest, SaysThatThisBuildHasNoVideoExport)
{
    // The option is still known without video support: it is refused with its own reason and the
    // usual status 2, and writes no file.
    const Outcome outcome = Run({"--video", "clip.mp4"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("video export is not in this build"), std::string::npos) << outcome.err;
    EXPECT_EQ(FilesLeft(), std::vector<std::string>{});
}

#endif

} // namespace
