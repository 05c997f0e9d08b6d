/*
 * Encodes small one-colour videos into a temporary folder and checks both the result, by decoding
 * it again, and what is left on disk. A video goes through Open, AddFrame and Finish; until Finish
 * its data sits under another name in the target's folder. The tests therefore count the folder's
 * files after success, refusal, abandonment, destruction and a fatal signal, to see that neither a
 * partial video nor a damaged older one remains.
 */
#include "video/VideoEncoder.h"

#include "common/VideoDecoding.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kinovo::video::SVideoEncoder;
using kinovo::video::VideoSettings;

struct Colour {
    int r, g, b;
};

// A frame of one colour, in the encoder's B, G, R, A byte order.
std::vector<std::uint8_t> FilledFrame(int width, int height, Colour colour)
{
    // The rows are packed without padding, so callers pass width * 4 as the stride: 64 x 48 gives
    // 12288 bytes in rows of 256. The cast comes first so that the whole product is computed in
    // size_t.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<std::uint8_t>(colour.b);
        pixels[i + 1] = static_cast<std::uint8_t>(colour.g);
        pixels[i + 2] = static_cast<std::uint8_t>(colour.r);
        pixels[i + 3] = 255;
    }
    return pixels;
}

// Samples one pixel far from the borders, (80, 60) in a 160 x 120 frame; with frames of a single
// colour it stands for the whole picture.
Colour CentreColour(const kinovo::test::RgbFrame& frame)
{
    const std::uint8_t* pixel = frame.At(frame.width / 2, frame.height / 2);
    return Colour{pixel[0], pixel[1], pixel[2]};
}

void ExpectColourNear(Colour actual, Colour expected, const std::string& what)
{
    constexpr int tolerance = 12;  // the codec's chroma subsampling and quantisation
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
}

// Sorted because a directory is iterated in no specified order, and callers compare the result
// with a fixed list. Every entry counts, including links and unfinished files.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class VideoEncoderTest : public ::testing::Test {
protected:
    VideoEncoderTest()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string. Each test
        // gets a folder of its own, which makes exact file counts meaningful.
        std::string pattern = (fs::temp_directory_path() / "kinovo-video-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
    }
    ~VideoEncoderTest() override { fs::remove_all(folder); }
    std::string File(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

TEST_F(VideoEncoderTest, EachContainerDecodesToTheFramesSizeAndDurationWritten)
{
    const Colour red{200, 30, 30};
    const Colour blue{20, 40, 210};
    for (const char* name : {"clip.mp4", "clip.mkv", "clip.webm"}) {
        SVideoEncoder encoder;
        std::string error;
        // 161 x 121 is odd both ways: it is encoded at 160 x 120.
        ASSERT_TRUE(encoder.Open(File(name), VideoSettings{161, 121, 25}, error)) << name << ": " << error;
        EXPECT_EQ(encoder.Width(), 160);
        EXPECT_EQ(encoder.Height(), 120);
        const std::vector<std::uint8_t> first = FilledFrame(161, 121, red);
        const std::vector<std::uint8_t> later = FilledFrame(161, 121, blue);
        // 50 frames at 25 per second make the 2.0 s checked below; the margin of 0.05 s is a
        // little over one frame (0.04 s). Frames 0 to 24 are red and 25 to 49 blue, so the first
        // and last decoded frames also show the order. Each frame is handed over at its full 161 x
        // 121, with a stride of 644 bytes, not at the encoded size.
        for (int i = 0; i < 50; ++i) {
            const std::vector<std::uint8_t>& pixels = i < 25 ? first : later;
            ASSERT_TRUE(encoder.AddFrame(pixels.data(), 161, 121, 161 * 4, error)) << name << ": " << error;
        }
        EXPECT_EQ(encoder.FramesWritten(), 50);
        ASSERT_TRUE(encoder.Finish(error)) << name << ": " << error;

        const kinovo::test::DecodedVideo video = kinovo::test::DecodeVideo(File(name));
        EXPECT_EQ(video.width, 160) << name;
        EXPECT_EQ(video.height, 120) << name;
        EXPECT_EQ(video.frames, 50) << name;
        EXPECT_NEAR(video.seconds, 2.0, 0.05) << name;
        ExpectColourNear(CentreColour(video.first), red, std::string(name) + " first frame");
        ExpectColourNear(CentreColour(video.last), blue, std::string(name) + " last frame");
    }
}

TEST_F(VideoEncoderTest, ThePreferredEncoderIsChosenForEachContainer)
{
    // The upper-case extension must choose the same encoder as its lower-case form would.
    const struct {
        const char* name;
        const char* encoder;
        const char* fallback;
    } cases[] = {
        {"a.mp4", "libx264", "mpeg4"},
        {"a.MKV", "libx264", "mpeg4"},
        {"a.webm", "libvpx-vp9", "libvpx"},
    };
    for (const auto& c : cases) {
        SVideoEncoder encoder;
        std::string error;
        ASSERT_TRUE(encoder.Open(File(c.name), VideoSettings{64, 48, 30}, error)) << error;
        // Which encoders exist depends on the installed libavcodec, so the expected name is looked
        // up at run time; the fallback counts only where the preferred one is absent.
        const char* expected = avcodec_find_encoder_by_name(c.encoder) != nullptr ? c.encoder : c.fallback;
        EXPECT_EQ(encoder.CodecName(), expected) << c.name;
    }
}

TEST_F(VideoEncoderTest, RefusedVideosSayWhyAndLeaveNoFile)
{
    // One case for each reason to refuse: the extension, a folder that does not exist, a width
    // with no even size below it but 0, and a frame rate of 0.
    const struct {
        std::string path;
        VideoSettings settings;
        const char* says;
    } cases[] = {
        {File("clip.avi"), {64, 48, 30}, "no video file name"},
        {File("no/such/folder/clip.mp4"), {64, 48, 30}, "cannot write the video file"},
        {File("tiny.mp4"), {1, 48, 30}, "cannot be encoded"},
        {File("slow.mp4"), {64, 48, 0}, "frame rate"},
    };
    for (const auto& c : cases) {
        SVideoEncoder encoder;
        std::string error;
        EXPECT_FALSE(encoder.Open(c.path, c.settings, error)) << c.path;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(c.path)) << c.path;
    }
}

TEST_F(VideoEncoderTest, AnAbandonedVideoIsRemoved)
{
    const std::vector<std::uint8_t> pixels = FilledFrame(64, 48, Colour{0, 128, 0});
    std::string error;
    {
        SVideoEncoder encoder;
        ASSERT_TRUE(encoder.Open(File("cancelled.mp4"), VideoSettings{64, 48, 30}, error)) << error;
        ASSERT_TRUE(encoder.AddFrame(pixels.data(), 64, 48, 64 * 4, error)) << error;
        EXPECT_EQ(FilesIn(folder).size(), 1u) << "the video is written beside its file";
        EXPECT_FALSE(fs::exists(File("cancelled.mp4"))) << "and takes its place only when finished";
        encoder.Abandon();
        EXPECT_TRUE(FilesIn(folder).empty());
    }
    {
        // The inner block ends the encoder's life before the folder is checked, so the destructor
        // alone has to remove the file.
        SVideoEncoder encoder;  // destroyed unfinished, as when the export is cancelled
        ASSERT_TRUE(encoder.Open(File("dropped.webm"), VideoSettings{64, 48, 30}, error)) << error;
        ASSERT_TRUE(encoder.AddFrame(pixels.data(), 64, 48, 64 * 4, error)) << error;
    }
    EXPECT_TRUE(FilesIn(folder).empty());
    // An encoder that was never opened must report failure from both calls.
    SVideoEncoder closed;
    EXPECT_FALSE(closed.AddFrame(pixels.data(), 64, 48, 64 * 4, error));
    EXPECT_FALSE(closed.Finish(error));
}

TEST_F(VideoEncoderTest, AFileAlreadyThereIsKeptUntilTheNewVideoIsFinished)
{
    const std::vector<std::uint8_t> pixels = FilledFrame(64, 48, Colour{0, 128, 0});
    const std::string old = "the video of yesterday";
    std::ofstream(File("clip.mkv"), std::ios::binary) << old;
    // Mode 0640 differs from what a newly created file usually gets (0644 or 0600), so the check
    // at the end can tell a preserved mode from a default one.
    fs::permissions(File("clip.mkv"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    {
        SVideoEncoder encoder;
        ASSERT_TRUE(encoder.Open(File("clip.mkv"), VideoSettings{64, 48, 30}, error)) << error;
        ASSERT_TRUE(encoder.AddFrame(pixels.data(), 64, 48, 64 * 4, error)) << error;
        encoder.Abandon();  // cancelled: the old file stays whole
    }
    EXPECT_EQ(ReadAll(File("clip.mkv")), old);
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"clip.mkv"});

    // Finished through a link: the file the link names is replaced, with its mode.
    fs::create_symlink(File("clip.mkv"), File("link.mkv"));
    // Finishing must follow the link: link.mkv stays a link, while clip.mkv gets the new content,
    // shown by its one decoded frame, and keeps 0640. The final list of exactly two names shows
    // that no working file is left over.
    SVideoEncoder encoder;
    ASSERT_TRUE(encoder.Open(File("link.mkv"), VideoSettings{64, 48, 30}, error)) << error;
    ASSERT_TRUE(encoder.AddFrame(pixels.data(), 64, 48, 64 * 4, error)) << error;
    ASSERT_TRUE(encoder.Finish(error)) << error;
    EXPECT_TRUE(fs::is_symlink(File("link.mkv")));
    EXPECT_EQ(kinovo::test::DecodeVideo(File("clip.mkv")).frames, 1);
    EXPECT_EQ(fs::status(File("clip.mkv")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"clip.mkv", "link.mkv"}));
}

} // namespace

// A forked child opens a video, adds a frame and waits to be killed, while the parent watches the
// folder. The pipe keeps the order: the signal is sent only after the child has reported that its
// video is under way. Each signal gets a new child and a new pipe.
TEST_F(VideoEncoderTest, AProgramEndedBySignalWhileWritingAVideoLeavesNoFile)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            const std::vector<std::uint8_t> pixels = FilledFrame(64, 48, Colour{0, 0, 128});
            std::string error;
            SVideoEncoder encoder;
            // On failure the child leaves through _exit, which skips destructors, so its copy of
            // the fixture can't delete the folder the parent still uses. The pipe then closes
            // without a byte and the parent's read returns 0.
            if (!encoder.Open(File("ended.mp4"), VideoSettings{64, 48, 30}, error) ||
                !encoder.AddFrame(pixels.data(), 64, 48, 64 * 4, error)) {
                ::_exit(3);
            }
            (void)!::write(ready[1], "w", 1);
            // The loop keeps the child from ever returning into the test framework, even if pause
            // comes back after a handled signal.
            for (;;) {
                ::pause();  // until the signal ends the program
            }
        }
        ::close(ready[1]);
        char mark = 0;
        // Blocks until the child's byte arrives. The parent has closed its own write end first;
        // otherwise a child that died early would leave this read waiting forever.
        ASSERT_EQ(::read(ready[0], &mark, 1), 1) << "the child could not start its video";
        ::close(ready[0]);
        EXPECT_EQ(FilesIn(folder).size(), 1u) << "the video is being written";
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must die of the signal itself, not exit normally after cleaning up, so that
        // whoever started the program still sees the true cause.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_TRUE(FilesIn(folder).empty()) << signal;
    }
}
