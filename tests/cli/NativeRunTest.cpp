// kinovo-run with equations compiled to native code: the same rows to the bit as the
// interpreter, with every solver, for every equation file of the tests, the fuzz corpus
// and the examples; and the interpreter, with one log line, wherever no native code can
// be had.

#include "RunnerHarness.h"

#include <sys/stat.h>

#include <algorithm>
#include <regex>

namespace kinovo::test {
namespace {

// Every equation file of the tests' fixtures, of the fuzz corpus and of the examples.
std::vector<std::string> EquationFiles()
{
    std::vector<std::string> files;
    const std::string source = KINOVO_SOURCE_DIR;
    // A folder that is missing or cannot be read sets `error` instead of throwing, so it only
    // makes the list shorter; EveryFileOfTheTestsIsCovered is what notices that.
    for (const char* folder : {"/tests/fixtures", "/fuzz/equations", "/examples"}) {
        std::error_code error;
        for (auto entry = fs::recursive_directory_iterator(source + folder, error);
             !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
            if (entry->path().extension() == ".dyn") {
                files.push_back(entry->path().string());
            }
        }
    }
    // Directory iteration has no defined order. Sorting gives the parameterized tests the same
    // order and indices on every run.
    std::sort(files.begin(), files.end());
    return files;
}

// The native evaluations that --stats reports, or -1 when the equations ran interpreted.
long long NativeEvaluations(const std::string& statistics)
{
    std::smatch match;
    // A report of "compiled (0 native evaluations)" yields 0, not -1, so the tests can tell
    // compiled equations that were never called from interpreted ones, and ask for more than 0.
    static const std::regex compiled("equations: compiled \\(([0-9]+) native evaluations\\)");
    if (std::regex_search(statistics, match, compiled)) {
        return std::stoll(match[1]);
    }
    return -1;
}

// The tests steer each run through `environment`, so a cache or compiler has to be added there
// before the Run or Start that should see it.
class NativeRun : public RunnerTest {
protected:
    // A cache of this test's own, empty at the start.
    void UseFreshCache()
    {
        fs::create_directories(File("cache"));
        environment.emplace_back("XDG_CACHE_HOME", File("cache"));
    }

    // A compiler that says `versionLine`, notes every compile in compiles.log and lets cc
    // (or, with `failing`, nobody) do the work.
    std::string WrappedCompiler(const std::string& versionLine, bool failing = false)
    {
        // The answer to --version leaves before the log line, so asking for the version does not
        // count as a compile. `versionLine` lands between single quotes in the script and must not
        // contain one itself. The failing form prints one error line, which
        // AFailingCompileLeavesTheInterpreterAndSaysWhy expects to find again in the runner's log.
        const std::string path = File("wrapped-cc");
        WriteFile("wrapped-cc", "#!/bin/sh\n"
                                "if [ \"$1\" = --version ]; then echo '" + versionLine + "'; exit 0; fi\n"
                                "echo compile >> '" + File("compiles.log") + "'\n" +
                                    (failing ? std::string("echo 'equations.c:1:1: error: the disk is full' >&2\nexit 1\n")
                                             : std::string("exec cc \"$@\"\n")));
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // Each compile appends one line to compiles.log, so the number of lines is the number of
    // compiles, failed ones included. Before the first compile there is no log, which has to count
    // as 0.
    int CompileCount() const { return static_cast<int>(Lines(ReadFile(File("compiles.log"))).size()); }

    std::size_t CacheEntries() const
    {
        std::size_t count = 0;
        std::error_code error;
        // With the error code a cache folder that was never made counts as 0 entries instead of
        // throwing. Only .so files count; other leftovers need a check of their own, as in the
        // test with two processes.
        for (const auto& entry : fs::directory_iterator(File("cache/kinovo/equations"), error)) {
            count += entry.path().extension() == ".so" ? 1 : 0;
        }
        return count;
    }

    // The pendulum run compiled and interpreted: the same CSV, and whether it was native.
    void ExpectInterpretedWith(const std::string& logLine)
    {
        // Only the second run gets --interpret. The first one has to fall back by itself because
        // of the environment the calling test prepared, and still end with status 0.
        const Outcome compiled = Run({"--stats", "--csv", "compiled.csv", Pendulum()});
        const Outcome interpreted = Run({"--interpret", "--csv", "interpreted.csv", Pendulum()});
        EXPECT_EQ(compiled.status, 0) << compiled.err;
        EXPECT_EQ(NativeEvaluations(compiled.out), -1) << compiled.out;
        EXPECT_TRUE(compiled.ErrHas("the equations run interpreted: " + logLine)) << compiled.err;
        EXPECT_EQ(ReadFile(File("compiled.csv")), ReadFile(File("interpreted.csv")));
        // Two missing or empty files would also compare equal, so the comparison above counts only
        // together with this check.
        EXPECT_FALSE(ReadFile(File("compiled.csv")).empty());
    }

    static std::string Pendulum() { return std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.dyn"; }
};

class EveryEquationFile : public NativeRun, public ::testing::WithParamInterface<std::string> {};

// Every .dyn file in the three folders must either fail to load or compile. One that loads but has
// no native form, such as a file that uses RAND, would fail the last checks here.
TEST_P(EveryEquationFile, RunsToTheSameBytesCompiledAndInterpretedWithEverySolver)
{
    for (const char* solver : {"ode45", "ode23", "ode113", "ode15s", "ode23s"}) {
        SCOPED_TRACE(solver);
        const std::vector<std::string> common = {"--solver", solver, "--total", "2", "--stats", "--outputs"};
        std::vector<std::string> compiledArgs = common;
        compiledArgs.insert(compiledArgs.end(), {"--csv", "compiled.csv", GetParam()});
        std::vector<std::string> interpretedArgs = common;
        interpretedArgs.insert(interpretedArgs.end(), {"--interpret", "--csv", "interpreted.csv", GetParam()});
        // Both files go before each solver's runs; otherwise a run that writes nothing would be
        // compared through the rows of the solver before it.
        fs::remove(File("compiled.csv"));
        fs::remove(File("interpreted.csv"));

        const Outcome interpreted = Run(interpretedArgs);
        const Outcome compiled = Run(compiledArgs);
        // Equal statuses are enough here, success is not required: a run that stops early with
        // status 1 still has to give the same rows and log, and still has to have used native
        // code.
        ASSERT_EQ(compiled.status, interpreted.status) << compiled.err << interpreted.err;
        EXPECT_EQ(ReadFile(File("compiled.csv")), ReadFile(File("interpreted.csv")));
        // The same log too: the same expression errors, each reported once.
        EXPECT_EQ(compiled.err, interpreted.err);
        if (interpreted.status == 2) {
            continue; // the file does not load: there is nothing to compile
        }
        EXPECT_EQ(NativeEvaluations(interpreted.out), -1);
        EXPECT_GT(NativeEvaluations(compiled.out), 0) << compiled.out << compiled.err;
        EXPECT_FALSE(compiled.ErrHas("run interpreted")) << compiled.err;
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each one
// unique. The parent folder goes in front of the stem, so examples/pendulum/pendulum.dyn becomes
// pendulum_pendulum. Two files in one folder that differ only in punctuation, such as a-b.dyn and
// a_b.dyn, would collide.
std::string FileTestName(const ::testing::TestParamInfo<std::string>& info)
{
    const fs::path path(info.param);
    std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(TestsCorpusAndExamples, EveryEquationFile, ::testing::ValuesIn(EquationFiles()),
                         FileTestName);

TEST_F(NativeRun, EveryFileOfTheTestsIsCovered)
{
    // The parameterized suite has just as many cases as files were found, so a wrong source path
    // would shrink it without a failing case. This lower bound turns that into a failure.
    EXPECT_GE(EquationFiles().size(), 25u);
}

TEST_F(NativeRun, WithoutACompilerTheInterpreterRuns)
{
    UseFreshCache();
    fs::create_directories(File("empty-path"));
    // Both ways to a compiler are closed: PATH leads to a folder with no programs in it, and
    // KINOVO_CC names none.
    environment.emplace_back("PATH", File("empty-path"));
    environment.emplace_back("KINOVO_CC", "");
    ExpectInterpretedWith("no C compiler");
}

TEST_F(NativeRun, AFailingCompileLeavesTheInterpreterAndSaysWhy)
{
    UseFreshCache();
    // The wrapper still answers --version with success, so the failure comes from the compile
    // itself and its message has to reach the log line.
    environment.emplace_back("KINOVO_CC", WrappedCompiler("cc that fails", true));
    ExpectInterpretedWith("the compile failed: equations.c:1:1: error: the disk is full");
}

TEST_F(NativeRun, ACacheThatCannotBeWrittenLeavesTheInterpreter)
{
    // A cache folder below a plain file cannot be made, whoever runs the test.
    WriteFile("not-a-folder", "");
    // UseFreshCache is left out here, since it would point the same variable at a folder that can
    // be written.
    environment.emplace_back("XDG_CACHE_HOME", File("not-a-folder/cache"));
    ExpectInterpretedWith("the cache cannot be written");
}

TEST_F(NativeRun, TwoProcessesCompilingTheSameFileAtOnceBothRunNative)
{
    UseFreshCache();
    std::vector<pid_t> children;
    for (const char* name : {"first", "second"}) {
        // Both processes start before either is waited for, so their compiles can overlap on the
        // empty cache. They share a working folder, hence separate names for the CSV, output and
        // error files.
        children.push_back(Start({"--stats", "--csv", std::string(name) + ".csv", Pendulum()},
                                 File(std::string(name) + ".out"), File(std::string(name) + ".err")));
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::string name = i == 0 ? "first" : "second";
        const Outcome outcome = Finish(children[i], File(name + ".out"), File(name + ".err"));
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_GT(NativeEvaluations(outcome.out), 0) << outcome.out << outcome.err;
    }
    EXPECT_EQ(ReadFile(File("first.csv")), ReadFile(File("second.csv")));
    // Whichever process finishes last, the two must end up with one shared entry.
    EXPECT_EQ(CacheEntries(), 1u);
    // Nothing half-built stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(File("cache/kinovo/equations")), fs::directory_iterator()), 1);
}

TEST_F(NativeRun, AnEntryOfAnotherCompilerVersionIsNotUsed)
{
    UseFreshCache();
    // This run comes before the wrapper is set, so its compile is not in compiles.log. That is why
    // the second run below brings the count to 1 while the cache grows to 2.
    const Outcome first = Run({"--stats", "--csv", "first.csv", Pendulum()});
    ASSERT_GT(NativeEvaluations(first.out), 0) << first.err;
    ASSERT_EQ(CacheEntries(), 1u);

    environment.emplace_back("KINOVO_CC", WrappedCompiler("cc (another build) 99.1"));
    const Outcome second = Run({"--stats", "--csv", "second.csv", Pendulum()});
    EXPECT_GT(NativeEvaluations(second.out), 0) << second.err;
    EXPECT_EQ(CompileCount(), 1);
    EXPECT_EQ(CacheEntries(), 2u);
    // Again with the same version: the cache has it.
    const Outcome third = Run({"--stats", "--csv", "third.csv", Pendulum()});
    EXPECT_GT(NativeEvaluations(third.out), 0) << third.err;
    EXPECT_EQ(CompileCount(), 1);
    EXPECT_EQ(ReadFile(File("first.csv")), ReadFile(File("second.csv")));
}

TEST_F(NativeRun, ASweepCompilesOnceForAllItsJobs)
{
    UseFreshCache();
    environment.emplace_back("KINOVO_CC", WrappedCompiler("cc for sweeps 1.0"));
    // Six values of `l` are spread over three jobs. A compile for each run would log 6 and one for
    // each job 3, so a count of 1 shows that the code is shared and does not depend on the
    // parameter's value. The summary has 7 lines, a header and six rows.
    const Outcome outcome = Run({"--jobs", "3", "--sweep", "l=0.5:2:6", "--summary", "summary.csv", Pendulum()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(CompileCount(), 1);
    EXPECT_FALSE(outcome.ErrHas("run interpreted")) << outcome.err;
    EXPECT_EQ(Lines(ReadFile(File("summary.csv"))).size(), 7u);
}

TEST_F(NativeRun, InterpretForcesTheInterpreterAndCompilesNothing)
{
    UseFreshCache();
    // The wrapper is there only to be counted: if --interpret still compiled anything, it would
    // show up in compiles.log.
    environment.emplace_back("KINOVO_CC", WrappedCompiler("cc 1.0"));
    const Outcome outcome = Run({"--interpret", "--stats", Pendulum()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("equations: interpreted"), std::string::npos) << outcome.out;
    EXPECT_EQ(CompileCount(), 0);
    EXPECT_EQ(CacheEntries(), 0u);
}

TEST_F(NativeRun, PrintGeneratedWritesTheSourceWithoutTheFilesNames)
{
    WriteFile("named.dyn", "parameters stiffness = 2;\nstates position = 1, speed;\n"
                           "insignals { drive = 0.5*sin(position); }\n"
                           "ode { rhs[position] = speed; rhs[speed] = -stiffness*position + drive; }\n"
                           "anims { tip = 3*position; }\n");
    const Outcome outcome = Run({"--print-generated", "named.dyn"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("void kinovo_eq_rhs("), std::string::npos) << outcome.out;
    // The search also matches inside longer words: "multiply" contains "tip" and "unnamed"
    // contains "named". Wording added to the generated source can therefore fail this test without
    // any name having leaked.
    for (const char* name : {"stiffness", "position", "speed", "drive", "tip", "named"}) {
        EXPECT_EQ(outcome.out.find(name), std::string::npos) << name;
    }

    WriteFile("random.dyn", "states x; ode { rhs[x] = RAND(); }\n");
    const Outcome random = Run({"--print-generated", "random.dyn"});
    // Asking for the source of such a file is an error, because there is none to print; merely
    // loading it is not, as the next test shows.
    EXPECT_EQ(random.status, 2);
    EXPECT_TRUE(random.ErrHas("random-number function")) << random.err;
}

TEST_F(NativeRun, AFileWithRandomNumbersRunsInterpretedWithOneLogLine)
{
    WriteFile("random.dyn", "states x; ode { rhs[x] = RAND(2) - 1; }\n");
    // No run: a random right-hand side keeps the step control busy for long.
    const Outcome outcome = Run({"--no-run", "--stats", "random.dyn"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(NativeEvaluations(outcome.out), -1);
    const std::vector<std::string> lines = Lines(outcome.err);
    // Exactly one line is wanted: none would hide the fallback, and more would repeat it.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("run interpreted") != std::string::npos; }),
              1)
        << outcome.err;
}

} // namespace
} // namespace kinovo::test
