// kinovo-run --image end to end: the picture of the pendulum, with and without a display.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

struct Outcome {
    int status = -1;
    std::string err;
};

class ImageOptionTest : public ::testing::Test {
protected:
    ImageOptionTest()
    {
        std::string pattern = (fs::temp_directory_path() / "kinovo-image-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
    }
    ~ImageOptionTest() override { fs::remove_all(folder); }

    static bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

    // Runs kinovo-run on the pendulum project with `args`; `withoutDisplay` takes the
    // display variables out of its environment. `project` false: args name what to run.
    Outcome Run(const std::vector<std::string>& args, bool withoutDisplay = false, bool project = true) const
    {
        const std::string errPath = (folder / ".stderr").string();
        std::vector<std::string> all = {KINOVO_RUN, "--quiet"};
        if (project) {
            all.insert(all.end(), {"--project", std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.qvp"});
        }
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const bool display = std::strncmp(*entry, "DISPLAY=", 8) == 0 || std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) == 0;
            if (!(withoutDisplay && display)) {
                environment.push_back(*entry);
            }
        }
        // Mesa's GL driver is unloaded at exit and leaves allocations that LeakSanitizer (in
        // the sanitizer build) reports without a module; kinovo-run's own allocations are
        // checked by the runs without pictures.
        std::string noLeakCheck = "LSAN_OPTIONS=detect_leaks=0";
        environment.push_back(noLeakCheck.data());
        environment.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(folder.c_str()) != 0 || !std::freopen(errPath.c_str(), "w", stderr) ||
                !std::freopen("/dev/null", "w", stdout)) {
                ::_exit(127);
            }
            ::execve(KINOVO_RUN, argv.data(), environment.data());
            ::_exit(126);
        }
        Outcome outcome;
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            outcome.status = WEXITSTATUS(status);
        }
        outcome.err = ReadBytes(errPath);
        return outcome;
    }

    fs::path folder;
};

// The bob is red: how many pixels of a 32-bit BMP are clearly red.
int RedPixels(const std::string& bmp)
{
    int red = 0;
    for (std::size_t at = LittleEndian32(bmp, 10); at + 3 < bmp.size(); at += 4) {
        const auto b = static_cast<unsigned char>(bmp[at]);
        const auto g = static_cast<unsigned char>(bmp[at + 1]);
        const auto r = static_cast<unsigned char>(bmp[at + 2]);
        red += r > 60 && g * 3 < r && b * 3 < r;
    }
    return red;
}

TEST_F(ImageOptionTest, WritesTheGeometryAtTheTimeCursorAsBmpOrPng)
{
    if (!HaveDisplay()) {
        GTEST_SKIP() << "needs a display (the test suite runs under xvfb-run)";
    }
    Outcome outcome = Run({"--image", "last.bmp", "--size", "320x200"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string last = ReadBytes(folder / "last.bmp");
    ASSERT_EQ(last.size(), 54u + 320 * 200 * 4);
    EXPECT_EQ(last.substr(0, 2), "BM");
    EXPECT_EQ(LittleEndian32(last, 18), 320u);
    EXPECT_EQ(LittleEndian32(last, 22), 200u);
    EXPECT_GT(RedPixels(last), 20) << "the bob shows";

    outcome = Run({"--image", "first.bmp", "--size", "320x200", "--row", "0"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string first = ReadBytes(folder / "first.bmp");
    EXPECT_EQ(first.size(), last.size());
    EXPECT_NE(first, last) << "another row poses the pendulum otherwise";

    outcome = Run({"--image", "far.bmp", "--size", "320x200", "--camera", "30,3.141592,0"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_LT(RedPixels(ReadBytes(folder / "far.bmp")), RedPixels(last)) << "a farther camera shows the bob smaller";

    outcome = Run({"--image", "view.png"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string png = ReadBytes(folder / "view.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian32(png, 16), 640u) << "the default size";
    EXPECT_EQ(BigEndian32(png, 20), 480u);
}

TEST_F(ImageOptionTest, WithoutADisplayFailsClearlyBeforeTheRun)
{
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

} // namespace
