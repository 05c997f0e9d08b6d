// A project that names a model library runs it in kinovo-run only as the window's trust
// record allows (the same path and content), or with --trust-library.

#include "cli/RunnerHarness.h"
#include "document/LibraryTrust.h"
#include "document/Sha256.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace kinovo::test;

class ProjectLibraryTrustTest : public RunnerTest {
protected:
    void SetUp() override
    {
        // The window's settings of this test alone.
        ::setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
        fs::create_directories(File("config/Kolvrig"));
        fs::copy_file(std::string(KINOVO_FIXTURE_LIBS) + "/doc_spring.so", File("spring.so"));
        // Naming the library itself is consent; the project saved then names it.
        ASSERT_EQ(Run({"--total", "0.5", "--quiet", "--save-project", "p.qvp", "spring.so"}).status, 0);
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    // The window's answer for the library as QSettings stores it.
    void WindowAnswers(const std::string& answer, const std::string& contentHash) const
    {
        const std::string library = File("spring.so");
        std::ofstream(File("config/Kolvrig/Kinovo.conf"))
            << "[Settings]\nPrecision=3\n\n[" << kinovo::libraryAnswersSection << "]\n"
            << kinovo::Sha256::HexOf(library) << "=" << answer << " " << contentHash << " " << library << "\n";
    }
    std::string LibraryHash() const { return *kinovo::Sha256OfFile(File("spring.so")); }
};

} // namespace

TEST_F(ProjectLibraryTrustTest, OnlyALibraryAllowedAsItIsRunsUnlessTrustedOnTheCommandLine)
{
    const struct {
        const char* name;
        std::string answer;  // "" for no record
        bool sameContent;
        bool trustOption;
        int status;
    } cases[] = {
        {"no record", "", true, false, 2},
        {"allowed", "yes", true, false, 0},
        {"refused", "no", true, false, 2},
        {"allowed before it was rebuilt", "yes", false, false, 2},
        {"no record, trusted", "", true, true, 0},
        {"refused, trusted", "no", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(File("config/Kolvrig/Kinovo.conf"));
        if (!c.answer.empty()) {
            WindowAnswers(c.answer, c.sameContent ? LibraryHash() : std::string(64, '0'));
        }
        std::vector<std::string> args = {"--project", "p.qvp", "--total", "0.5", "--csv", "run.csv"};
        if (c.trustOption) {
            args.insert(args.begin(), "--trust-library");
        }
        fs::remove(File("run.csv"));
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_EQ(fs::exists(File("run.csv")), c.status == 0);
        if (c.status == 2) {
            EXPECT_TRUE(outcome.ErrHas("kinovo-run: the project runs the model library '" + File("spring.so") +
                                       "', which has not been allowed as it is now"))
                << outcome.err;
            EXPECT_TRUE(outcome.ErrHas("--trust-library")) << outcome.err;
        }
    }
    // The runner never writes the window's settings.
    WindowAnswers("no", LibraryHash());
    const std::string before = ReadFile(File("config/Kolvrig/Kinovo.conf"));
    EXPECT_EQ(Run({"--trust-library", "--project", "p.qvp", "--no-run"}).status, 0);
    EXPECT_EQ(ReadFile(File("config/Kolvrig/Kinovo.conf")), before);
}

TEST_F(ProjectLibraryTrustTest, ALibraryNamedOnTheCommandLineNeedsNoTrust)
{
    const Outcome outcome = Run({"--total", "0.5", "--csv", "run.csv", "spring.so"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
}
