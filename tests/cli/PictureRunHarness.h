#pragma once
// Runs kinovo-run on the pendulum project in a scratch folder, with or without the display
// variables, for the tests of the pictures and videos it draws offscreen.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kinovo::picturetest {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

inline std::uint32_t BigEndian32(const std::string& bytes, std::size_t at)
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

class PictureRunTest : public ::testing::Test {
protected:
    PictureRunTest()
    {
        std::string pattern = (fs::temp_directory_path() / "kinovo-image-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
    }
    ~PictureRunTest() override { fs::remove_all(folder); }

    static bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

    // Runs kinovo-run on the pendulum project with `args`; `withoutDisplay` takes the
    // display variables out of its environment. `project` false: args name what to run.
    Outcome Run(const std::vector<std::string>& args, bool withoutDisplay = false, bool project = true) const
    {
        // On a heavily loaded machine the virtual X server now and then refuses
        // connections for a moment, and Qt then gives up on its platform: that run is
        // tried again a little later.
        Outcome outcome;
        for (int attempt = 0; attempt < 5; ++attempt) {
            outcome = RunOnce(args, withoutDisplay, project);
            const bool refused = outcome.err.find("no Qt platform plugin could be initialized") != std::string::npos ||
                                 outcome.err.find("cannot connect to the X display") != std::string::npos;
            if (!refused) {
                break;
            }
            ::usleep(200000u << attempt);
        }
        return outcome;
    }

    Outcome RunOnce(const std::vector<std::string>& args, bool withoutDisplay, bool project) const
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
            const bool cache = std::strncmp(*entry, "XDG_CACHE_HOME=", 15) == 0;
            const bool settings = std::strncmp(*entry, "XDG_CONFIG_HOME=", 16) == 0;
            if (!(withoutDisplay && display) && !cache && !settings) {
                environment.push_back(*entry);
            }
        }
        // Mesa's GL driver is unloaded at exit and leaves allocations that LeakSanitizer (in
        // the sanitizer build) reports without a module; kinovo-run's own allocations are
        // checked by the runs without pictures.
        std::string noLeakCheck = "LSAN_OPTIONS=detect_leaks=0";
        environment.push_back(noLeakCheck.data());
        // Compiled equations go to the tests' own cache, never the user's.
        std::string cacheFolder = std::string("XDG_CACHE_HOME=") + KINOVO_TEST_NATIVE_CACHE;
        environment.push_back(cacheFolder.data());
        // The desktop program's settings of this test alone (WriteSettings writes them).
        std::string settingsHome = "XDG_CONFIG_HOME=" + (folder / "config").string();
        environment.push_back(settingsHome.data());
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

    // Writes the desktop program's settings file that the runs of this test read.
    void WriteSettings(const std::string& content) const
    {
        fs::create_directories(folder / "config" / "Kolvrig");
        std::ofstream(folder / "config" / "Kolvrig" / "Kinovo.conf") << content;
    }

    fs::path folder;
};

// The bob is red: how many pixels of a 32-bit BMP are clearly red.
inline int RedPixels(const std::string& bmp)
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

// The centre of the clearly red pixels of a 32-bit BMP, in image coordinates (top row
// first); (-1, -1) without any.
inline std::pair<double, double> RedCentre(const std::string& bmp)
{
    const std::size_t start = LittleEndian32(bmp, 10);
    const long width = static_cast<long>(LittleEndian32(bmp, 18));
    const long height = static_cast<long>(LittleEndian32(bmp, 22));
    double sumX = 0;
    double sumY = 0;
    long count = 0;
    for (long row = 0; row < height; ++row) {
        for (long x = 0; x < width; ++x) {
            const std::size_t at = start + static_cast<std::size_t>((row * width + x) * 4);
            const auto b = static_cast<unsigned char>(bmp.at(at));
            const auto g = static_cast<unsigned char>(bmp.at(at + 1));
            const auto r = static_cast<unsigned char>(bmp.at(at + 2));
            if (r > 60 && g * 3 < r && b * 3 < r) {
                sumX += x + 0.5;
                sumY += (height - 1 - row) + 0.5;  // rows are stored bottom first
                ++count;
            }
        }
    }
    return count == 0 ? std::pair{-1.0, -1.0} : std::pair{sumX / count, sumY / count};
}

} // namespace kinovo::picturetest
