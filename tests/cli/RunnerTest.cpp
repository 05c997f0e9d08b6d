/*
 * Runs kinovo-run as a child process and judges it from outside, by its exit status, its two
 * output streams and the files it leaves. The RunnerTest fixture gives each test a scratch folder
 * that is also the default working folder, so a relative name in the arguments and File() with
 * that name mean the same file. Runs within one test share that folder, and some depend on the
 * order, as when one saves a project that the next opens. The statuses expected are 0 for success,
 * 1 for a run that ended early and 2 for bad usage, failed loading or output that could not be
 * made. Numbers are checked by reading the CSV back and comparing it with the exact solution or
 * with other outputs.
 */
#include "cli/RunnerHarness.h"
#include "document/MatFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace kinovo::test;

TEST_F(RunnerTest, HelpPrintsTheUsage)
{
    const Outcome outcome = Run({"--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("Usage: kinovo-run [options] SIMULATION"), std::string::npos);
    EXPECT_NE(outcome.out.find("--save-project"), std::string::npos);
}

TEST_F(RunnerTest, VersionPrintsTheProjectVersion)
{
    const Outcome outcome = Run({"--version"});
    EXPECT_EQ(outcome.status, 0);
    // The whole output is compared, so an extra line or a missing newline fails.
    EXPECT_EQ(outcome.out, std::string("kinovo-run ") + KINOVO_VERSION + "\n");
    EXPECT_EQ(outcome.err, "");
}

TEST_F(RunnerTest, BadUsageSaysWhatWasWrongInOneLineAndExitsWith2)
{
    const std::string model = Fixture("oscillator.dyn");
    // Where a case has a valid model, the option is what is wrong with it. Zero is a number and so
    // is reported as out of range, whereas "inf" is not accepted as a number. In {model,
    // "--total"} the option comes last, so no word is left to be its value.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "no SIMULATION given"},
        {{"--frobnicate", model}, "unknown option --frobnicate"},
        {{"--solver", "rk4", model}, "unknown solver \"rk4\""},
        {{"--abstol", "tiny", model}, "\"tiny\" is not a number"},
        {{"--dt", "0", model}, "option --dt: 0 is out of range"},
        {{"--reltol", "0", model}, "option --reltol: 0 is out of range"},
        {{"--abstol", "-1e-30", model}, "option --abstol: -1e-30 is out of range"},
        {{"--abstol", "inf", model}, "option --abstol: \"inf\" is not a number"},
        {{"--set", "k", model}, "--set needs NAME=VALUE"},
        {{"--set", "k=abc", model}, "the value is not a number"},
        {{"--row", "-1", model}, "--row needs a row number"},
        {{"--outputs", model}, "--outputs needs --csv"},
        {{"--continue", "--no-run", model}, "exclude each other"},
        {{model, model}, "more than one SIMULATION given"},
        {{"--project", "p.qvp", model}, "not both"},
        {{model, "--total"}, "option --total needs a value"},
        {{"--mat", "-", model}, "option --mat: this file cannot go to standard output"},
        {{"--save-project", "-", model}, "option --save-project: this file cannot go to standard output"},
        {{"--csv", "-", "--qvd", "-", model}, "only one of --csv and --qvd can write to standard output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 2);
        const std::vector<std::string> lines = Lines(outcome.err);
        // The lines are indexed below, so a wrong count must end the test here.
        ASSERT_EQ(lines.size(), 2u) << outcome.err;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the line begins with the program's name.
        EXPECT_EQ(lines[0].rfind("kinovo-run: ", 0), 0u);
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], "Try 'kinovo-run --help'.");
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(RunnerTest, ADashWritesTheDatasetOrCsvToStandardOutput)
{
    const std::string model = Fixture("oscillator.dyn");
    for (const char* option : {"--csv", "--qvd"}) {
        SCOPED_TRACE(option);
        // The file run supplies the reference for the run to standard output. The second pass of
        // the loop overwrites run.out, which is fine because the comparison is made within the
        // pass.
        const Outcome toFile = Run({"--total", "0.5", option, "run.out", model});
        ASSERT_EQ(toFile.status, 0) << toFile.err;
        // Without --quiet the log would go to standard error, which is expected to be empty below.
        const Outcome toStdout = Run({"--total", "0.5", "--quiet", option, "-", model});
        ASSERT_EQ(toStdout.status, 0) << toStdout.err;
        EXPECT_EQ(toStdout.out, ReadFile(File("run.out")));
        // Two empty outputs would also be equal, so the comparison alone does not show that data
        // was written.
        EXPECT_FALSE(toStdout.out.empty());
        // The dash must not be taken as the name of a file in the working folder.
        EXPECT_FALSE(fs::exists(File("-")));
        EXPECT_EQ(toStdout.err, "");
    }
    // The log stays on standard error, whatever goes to standard output.
    const Outcome logged = Run({"--total", "0.1", "--csv", "-", model});
    ASSERT_EQ(logged.status, 0) << logged.err;
    EXPECT_EQ(Lines(logged.out).front(), "t,x,v");
    EXPECT_TRUE(logged.ErrHas("Loading Simulation "));
    EXPECT_EQ(logged.out.find("Loading Simulation"), std::string::npos);
}

TEST_F(RunnerTest, AProjectNamingAModelLibraryLoadsItWhenTrusted)
{
    // --trust-library: the user says that the project's library may run.
    fs::copy_file(std::string(KINOVO_FIXTURE_LIBS) + "/doc_spring.so", File("spring.so"));
    // The library was copied into the scratch folder, so the project can be saved and reopened
    // with a plain relative name.
    ASSERT_EQ(Run({"--total", "0.5", "--quiet", "--save-project", "p.qvp", "spring.so"}).status, 0);
    // With --no-run the rows can come only from the DataSet stored in the project, so this also
    // checks that it was saved.
    const Outcome outcome = Run({"--trust-library", "--project", "p.qvp", "--no-run", "--csv", "-"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // A length of 0.5 in steps of 0.05 gives 10 rows after the one at the start.
    EXPECT_EQ(Lines(outcome.out).size(), 12u);  // the header and 11 rows
    EXPECT_FALSE(outcome.ErrHas("was not loaded"));
}

TEST_F(RunnerTest, ALibrarysDefaultsAreTheValuesItStartsWith)
{
    // The bundled ball gives h = 1, v = 0 and g, e, r: it runs without a single --set.
    const std::string ball = std::string(KINOVO_FIXTURE_LIBS) + "/../examples/bouncing_ball.so";
    const Outcome outcome = Run({"--total", "0.3", "--csv", "-", ball});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "0,1,0,0");
    // The height after 0.05 is 1 - 9.81 * 0.05 * 0.05 / 2 = 0.98774. Comparing just the beginning
    // leaves room for the solver's last digits.
    EXPECT_EQ(lines[2].rfind("0.05,0.987", 0), 0u) << lines[2];  // falling with g = 9.81
}

TEST_F(RunnerTest, ADashWithoutASimulationIsRefused)
{
    // The length must be given because the content holds zero bytes, at which a plain C string
    // would end. It is 1 + 6 + 6 = 13: the first byte, the six characters QVP1.0 and six zeros.
    WriteFile("empty.qvp", std::string("\x06QVP1.0\x00\x00\x00\x00\x00\x00", 13));
    for (const char* option : {"--csv", "--qvd"}) {
        const Outcome outcome = Run({"--project", "empty.qvp", "--no-run", option, "-"});
        EXPECT_EQ(outcome.status, 2) << option;
        EXPECT_TRUE(outcome.ErrHas("no simulation is loaded")) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(RunnerTest, AClosedStandardOutputIsAnError)
{
    // /dev/full takes no bytes: the write must fail and say so.
    if (!fs::exists("/dev/full")) {
        // The device is not present on every system, so its absence skips the test instead of
        // failing it.
        GTEST_SKIP() << "no /dev/full";
    }
    // The child's standard output is opened on the device itself. Finish does not read it back,
    // since it is not a regular file, so the evidence is the status and standard error.
    const Outcome outcome = RunWithStdout({"--total", "0.1", "--csv", "-", Fixture("oscillator.dyn")}, "/dev/full");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.ErrHas("standard output could not be written")) << outcome.err;
}

TEST_F(RunnerTest, FilesThatFailToLoadExitWith2)
{
    // The paths built with File() name things that were never created. For model.txt the complaint
    // is still about the file type, so the type is judged before anyone asks whether the file
    // exists. A freshly loaded model has no rows, which is why --continue has nothing to start
    // from.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{File("missing.dyn")}, "cannot load the simulation"},
        {{File("model.txt")}, "Unknown Simulation file type "},
        {{Fixture("broken.dyn")}, "Unable to load simulation library (dyn)"},
        {{"--geometry", Fixture("unknown_variable.geo"), Fixture("oscillator.dyn")}, "cannot load the geometry"},
        {{"--project", File("missing.qvp")}, "Unable to open the project"},
        {{"--set", "nosuch=1", Fixture("oscillator.dyn")}, "no parameter or state \"nosuch\""},
        {{"--continue", Fixture("oscillator.dyn")}, "no rows to continue"},
        // A library with events in part is refused, never run; even --quiet says why.
        {{"--quiet", std::string(KINOVO_FIXTURE_LIBS) + "/dll_no_state_matrix.so"}, "events only in part, missing StateMatrix"},
        {{"--quiet", std::string(KINOVO_FIXTURE_LIBS) + "/dll_missing_names.so"}, "missing the name table 'InsigNames'"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 2) << c.says;
        EXPECT_TRUE(outcome.ErrHas(c.says)) << outcome.err;
    }
}

TEST_F(RunnerTest, CsvHoldsExactValuesThatMatchTheMatFile)
{
    // No --total is given, so this also fixes the default length of 10 for this model.
    const Outcome outcome = Run({"--csv", "run.csv", "--mat", "run.mat", "--qvd", "run.qvd", Fixture("oscillator.dyn")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> header;
    const auto rows = CsvRows(ReadFile(File("run.csv")), header);
    EXPECT_EQ(header, (std::vector<std::string>{"t", "x", "v"}));
    // 10 / 0.05 = 200 steps, and the start adds one row.
    ASSERT_EQ(rows.size(), 201u);
    EXPECT_NEAR(rows.back()[0], 10.0, 1e-9);
    // With k = m = 1 and a start at x = 1, v = 0 the exact solution is x = cos t. The tolerance
    // allows for the solver's error.
    EXPECT_NEAR(rows.back()[1], std::cos(10.0), 1e-3);

    kinovo::MatResult mat;
    ASSERT_TRUE(kinovo::ReadMatFile(File("run.mat"), mat));
    const std::vector<double>& t = mat.t;
    const std::vector<double>& y = mat.y;
    ASSERT_EQ(mat.stateCount, 2u);
    // The loop indexes both files by the CSV's row number, so the lengths must agree first.
    ASSERT_EQ(t.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Exact equality is meant: the CSV must carry enough digits for strtod to give back the
        // same double.
        ASSERT_EQ(rows[i][0], t[i]) << i;  // bit for bit
        // The MAT states lie row after row, two to a row: row 3 has x at index 6 and v at index 7.
        ASSERT_EQ(rows[i][1], y[2 * i]) << i;
        ASSERT_EQ(rows[i][2], y[2 * i + 1]) << i;
    }
    // The text dataset has three lines ahead of its 201 rows.
    EXPECT_EQ(Lines(ReadFile(File("run.qvd"))).size(), 3u + 201u);
    EXPECT_TRUE(outcome.ErrHas("Loading Simulation "));
    // The two messages must follow each other directly. The second gives the full path although
    // the argument was a relative name.
    EXPECT_TRUE(outcome.ErrHas("matlab binary file successfully saved\nSaved the current DataSet (201 rows) as the MAT file " +
                               File("run.mat") + "\n"))
        << outcome.err;
}

TEST_F(RunnerTest, OutputsAddInputSignalsAndAnimationVariablesPerRow)
{
    const Outcome outcome = Run({"--total", "1", "--csv", "run.csv", "--outputs", Fixture("oscillator.dyn")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> header;
    const auto rows = CsvRows(ReadFile(File("run.csv")), header);
    // The input signal and the animation variable come after the states, in that order.
    EXPECT_EQ(header, (std::vector<std::string>{"t", "x", "v", "force", "height"}));
    ASSERT_EQ(rows.size(), 21u);
    for (const auto& row : rows) {
        // The columns are indexed next, so a short row must stop the test.
        ASSERT_EQ(row.size(), 5u);
        // Multiplying by 1 or 2 and changing the sign are exact in binary floating point, so these
        // two checks need no tolerance.
        EXPECT_EQ(row[3], -row[1]);       // force = -k x with k = 1
        EXPECT_EQ(row[4], 2.0 * row[1]);  // height = 2 x
    }
}

TEST_F(RunnerTest, SetChangesParametersStatesAndTheTimeBeforeTheRun)
{
    // Each --set adds to the ones before it, and setting t moves the start of the run.
    const Outcome outcome = Run({"--set", "k=4", "--set", "x=2", "--set", "t=5", "--total", "1", "--csv", "run.csv",
                                 Fixture("oscillator.dyn")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> header;
    const auto rows = CsvRows(ReadFile(File("run.csv")), header);
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows.front()[0], 5.0);
    EXPECT_EQ(rows.front()[1], 2.0);
    // --total is a duration, not an end time: the run goes from 5 to 5 + 1 = 6.
    EXPECT_NEAR(rows.back()[0], 6.0, 1e-9);
    // The phase counts from the start of the run, not from t = 0, so after 1 time unit x = 2 cos(2
    // * 1), about -0.832.
    EXPECT_NEAR(rows.back()[1], 2.0 * std::cos(2.0), 1e-3);  // omega = sqrt(k/m) = 2
}

TEST_F(RunnerTest, SolverOptionsReachTheRunAndStatsReportIt)
{
    const Outcome outcome =
        Run({"--solver", "ode15s", "--abstol", "1e-9", "--reltol", "1e-9", "--dt", "0.1", "--total", "2", "--stats",
             Fixture("oscillator.dyn")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.out);
    // No data goes to standard output here, so the statistics are all of it. The count also
    // protects the indexing below.
    ASSERT_EQ(lines.size(), 7u) << outcome.out;
    EXPECT_EQ(lines[0], "solver: ode15s");
    EXPECT_EQ(lines[1].rfind("steps: ", 0), 0u);
    // The offset 7 skips "steps: " and leaves the number.
    EXPECT_GT(std::atol(lines[1].c_str() + 7), 0);
    EXPECT_EQ(lines[2].rfind("rhs evaluations: ", 0), 0u);
    EXPECT_EQ(lines[3], "events: 0");
    // The --dt of 0.1 shows in the row count: 2 / 0.1 + 1 = 21, where steps of 0.05 would give 41.
    EXPECT_EQ(lines[4], "rows: 21");
    EXPECT_EQ(lines[5].rfind("run time: ", 0), 0u);
    // An equation file says how its equations ran.
    EXPECT_EQ(lines[6].rfind("equations: compiled (", 0), 0u) << lines[6];
}

TEST_F(RunnerTest, AnyPositiveToleranceIsTakenAndARelTolBelowRoundingIsRaisedWithALogLine)
{
    const Outcome outcome = Run({"--solver", "ode15s", "--abstol", "1e-30", "--reltol", "1e-20", "--total", "0.2",
                                 "--csv", "run.csv", Fixture("oscillator.dyn")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The raised value is 100 times the machine epsilon of a double, 2.22e-16. The absolute
    // tolerance of 1e-30 in the same run is not part of the message.
    EXPECT_NE(outcome.err.find("RelTol 1e-20 is below what double precision can resolve: the run uses 2.220446049e-14"),
              std::string::npos)
        << outcome.err;
    std::vector<std::string> header;
    // The raised tolerance must not change the output rows: 0.2 / 0.05 + 1 = 5.
    EXPECT_EQ(CsvRows(ReadFile(File("run.csv")), header).size(), 5u);

    // 1e-12 lies above the 2.22e-14 limit, so it is used as given and nothing is logged about it.
    const Outcome ordinary = Run({"--abstol", "1e-30", "--reltol", "1e-12", "--total", "0.2", Fixture("oscillator.dyn")});
    ASSERT_EQ(ordinary.status, 0) << ordinary.err;
    EXPECT_EQ(ordinary.err.find("RelTol"), std::string::npos) << ordinary.err;
}

TEST_F(RunnerTest, ProjectsSaveContinueAndReopen)
{
    ASSERT_EQ(Run({"--total", "1", "--save-project", "p.qvp", Fixture("oscillator.dyn")}).status, 0);
    // No --total is given, yet the run lasts 1 and not the default 10, so the length comes from
    // the project. The project is also saved over the file it was read from, and the next run
    // opens that result.
    const Outcome continued = Run({"--project", "p.qvp", "--continue", "--save-project", "p.qvp", "--csv", "run.csv"});
    ASSERT_EQ(continued.status, 0) << continued.err;
    std::vector<std::string> header;
    auto rows = CsvRows(ReadFile(File("run.csv")), header);
    ASSERT_EQ(rows.size(), 41u);  // 21 rows, then 20 more in the same DataSet
    EXPECT_NEAR(rows.back()[0], 2.0, 1e-9);

    // Without --continue a run goes into a new DataSet, which becomes current.
    const Outcome fresh = Run({"--project", "p.qvp", "--total", "0.5", "--csv", "run.csv", "--quiet"});
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    // CsvRows appends to the header and does not clear it, so after this second call it holds the
    // names twice. It is not checked in this test.
    rows = CsvRows(ReadFile(File("run.csv")), header);
    // Just the new DataSet is written: 0.5 / 0.05 + 1 = 11 rows, without the 41 stored before.
    EXPECT_EQ(rows.size(), 11u);
    EXPECT_EQ(fresh.err, "");  // --quiet
}

TEST_F(RunnerTest, NoRunWritesTheLoadedStateOnly)
{
    const Outcome outcome = Run({"--no-run", "--csv", "run.csv", "--stats", Fixture("oscillator.dyn")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The starting values are not a row until a run begins, so the file holds the header alone.
    EXPECT_EQ(ReadFile(File("run.csv")), "t,x,v\n");
    EXPECT_NE(outcome.out.find("rows: 0"), std::string::npos);
}

TEST_F(RunnerTest, TreePrintsTheModelTreeIndented)
{
    const Outcome outcome =
        Run({"--total", "0.5", "--geometry", Fixture("mass.geo"), "--tree", "--row", "3", Fixture("oscillator.dyn")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Row 3 is t = 0.15, where x = cos t; the values at the cursor follow the varying lines.
    char x[32];
    char height[32];
    // The numbers are formatted just as the tree prints them: cos(0.15) gives 0.989 and twice that
    // gives 1.978.
    std::snprintf(x, sizeof x, "%.3f", std::cos(0.15));
    std::snprintf(height, sizeof height, "%.3f", 2 * std::cos(0.15));
    // Constant expressions appear once, while those that depend on the state are followed by " = "
    // and their value. The shape lines end in a space, which must stay because whole lines are
    // compared.
    const std::vector<std::string> expected = {
        "MODULE spring",
        "  BODY carriage",
        "    Position [x, 0, 0] = [" + std::string(x) + ", 0.000, 0.000]",
        "    Orientation [[1, 0, 0] [0, 1, 0] [0, 0, 1]]",
        "    BLOCK ",
        "      XLength 2",
        "      YLength 1",
        "      ZLength 1",
        "      Position [0, 0, 0]",
        "      Orientation [[1, 0, 0] [0, 1, 0] [0, 0, 1]]",
        "      Color [1, 0, 0]",
        "    SPHERE ",
        "      Radius height = " + std::string(height),
        "      Position [0, 0, 0]",
        "      Orientation [[1, 0, 0] [0, 1, 0] [0, 0, 1]]",
        "      Color [1, 1, 1]",
        "  BODY base",
        "    Position [0, 0, 0]",
        "    Orientation [[1, 0, 0] [0, 1, 0] [0, 0, 1]]",
        "    CYLINDER ",
        "      Radius 0.1",
        "      Length 1",
        "      Position [0, 0, 0]",
        "      Orientation [[1, 0, 0] [0, 1, 0] [0, 0, 1]]",
        "      Color [1, 1, 1]",
    };
    EXPECT_EQ(Lines(outcome.out), expected);
}

TEST_F(RunnerTest, RunsEndedByTheGuardOrASolverFailureExitWith1)
{
    // The solution runs off to infinity before the requested end, so the guard stops the run and
    // not --total.
    const Outcome guard = Run({"--total", "2", "--csv", "run.csv", Fixture("blowup.dyn")});
    EXPECT_EQ(guard.status, 1);
    EXPECT_TRUE(guard.ErrHas("Simulation stopped due to too small integration step. Possible singularity?"));
    EXPECT_TRUE(fs::exists(File("run.csv")));  // the rows up to the singularity are still written

    // This model produces a value that is not finite, which is reported as a solver failure with
    // the derivative and the time. The status is the same as for the guard.
    const Outcome failure = Run({"--total", "2", std::string(KINOVO_FIXTURE_LIBS) + "/doc_nan_model.so"});
    EXPECT_EQ(failure.status, 1);
    EXPECT_TRUE(failure.ErrHas("Non-finite value in rhs[x] at t = 0.5")) << failure.err;

    // --quiet still says why the run ended early, and nothing else.
    const Outcome quiet = Run({"--quiet", "--total", "2", Fixture("blowup.dyn")});
    EXPECT_EQ(quiet.status, 1);
    // Comparing the full list of lines shows both that the reason is there and that nothing else
    // was printed.
    EXPECT_EQ(Lines(quiet.err),
              std::vector<std::string>{"Simulation stopped due to too small integration step. Possible singularity?"});
    const Outcome quietFailure = Run({"--quiet", "--total", "2", std::string(KINOVO_FIXTURE_LIBS) + "/doc_nan_model.so"});
    EXPECT_EQ(quietFailure.status, 1);
    EXPECT_TRUE(quietFailure.ErrHas("Non-finite value in rhs[x] at t = 0.5")) << quietFailure.err;
    EXPECT_FALSE(quietFailure.ErrHas("Loading Simulation ")) << quietFailure.err;
}

TEST_F(RunnerTest, AProjectWithoutASimulationRefusesWhatNeedsOne)
{
    // magic, two empty paths, speed 0: a project saved before any simulation was loaded
    WriteFile("empty.qvp", std::string("\x06QVP1.0\x00\x00\x00\x00\x00\x00", 13));
    // The last case leaves out --no-run, so it is the attempt to run that fails. In the others the
    // requested option is what needs a simulation or a geometry.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--no-run", "--csv", "run.csv"}, 2, "no simulation is loaded"},
        {{"--no-run", "--set", "k=1"}, 2, "no simulation is loaded"},
        {{"--no-run", "--tree"}, 2, "no geometry is loaded"},  // an output asked for and not made
        {{}, 2, "No Simulation Library loaded!"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The project goes in front of each case's own words. The table is const, so the words are
        // copied first.
        args.insert(args.begin(), {"--project", "empty.qvp"});
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, c.status) << c.says << "\n" << outcome.err;
        EXPECT_TRUE(outcome.ErrHas(c.says)) << outcome.err;
    }
    // Statistics and saving do not need a simulation, so these succeed where the cases above were
    // refused.
    const Outcome stats = Run({"--project", "empty.qvp", "--no-run", "--stats", "--save-project", "copy.qvp"});
    EXPECT_EQ(stats.status, 0) << stats.err;
    EXPECT_NE(stats.out.find("rows: 0"), std::string::npos) << stats.out;
    // Loading and saving must give the same bytes back, even for a project with nothing in it.
    EXPECT_EQ(ReadFile(File("copy.qvp")), ReadFile(File("empty.qvp")));
}

TEST_F(RunnerTest, QuietShowsTheReasonOfAFailure)
{
    const Outcome outcome = Run({"--quiet", Fixture("broken.dyn")});
    EXPECT_EQ(outcome.status, 2);
    // The general message must be followed at once by the line that names the file, so the reader
    // learns which one failed.
    EXPECT_TRUE(outcome.ErrHas("Unable to load simulation library (dyn)\nThe equation file \"" +
                               Fixture("broken.dyn") + "\" was not loaded"))
        << outcome.err;
    EXPECT_TRUE(outcome.ErrHas("broken.dyn("));  // the parser's line
}

TEST_F(RunnerTest, OutputsThatCannotBeWrittenExitWith2)
{
    // A folder cannot be made where a file is.
    WriteFile("file", "not a folder");
    for (const char* option : {"--csv", "--qvd", "--mat", "--save-project"}) {
        // The parent of the output folder is the plain file written above, so creating the folder
        // fails whatever the user's rights are.
        const Outcome outcome = Run({"--total", "0.2", option, File("file/folder/out"), Fixture("oscillator.dyn")});
        EXPECT_EQ(outcome.status, 2) << option;
        // Even without --quiet there is a single line: the outputs are checked before the model is
        // loaded, so no log has started.
        EXPECT_EQ(Lines(outcome.err).size(), 1u) << option << "\n" << outcome.err;
        EXPECT_TRUE(outcome.ErrHas("cannot create the folder")) << outcome.err;
        EXPECT_FALSE(outcome.ErrHas("Loading Simulation")) << "refused before loading anything";
    }
}

TEST_F(RunnerTest, TheFoldersOfOutputFilesAreCreated)
{
    const std::string model = Fixture("oscillator.dyn");
    // The paths are one or two folders deep and none of the folders exist yet. Two outputs share
    // the folder a, so finding it already made must not be an error.
    const Outcome single = Run({"--total", "0.2", "--csv", "a/b/run.csv", "--qvd", "a/c/run.qvd", "--mat", "m/run.mat",
                                "--h5", "h/run.h5", "--save-project", "p/q/run.qvp", model});
    ASSERT_EQ(single.status, 0) << single.err;
    for (const char* file : {"a/b/run.csv", "a/c/run.qvd", "m/run.mat", "h/run.h5", "p/q/run.qvp"}) {
        EXPECT_TRUE(fs::is_regular_file(File(file))) << file;
    }
    // The README's sweep: one folder before the runs, one per run inside it.
    const Outcome sweep = Run({"--total", "0.2", "--sweep", "k=1:2:3", "--csv", "runs/run{index}.csv", "--qvd",
                               "runs/{index}/run.qvd", "--summary", "out/summary.csv", model});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    for (const char* file : {"runs/run0.csv", "runs/run2.csv", "runs/1/run.qvd", "out/summary.csv"}) {
        EXPECT_TRUE(fs::is_regular_file(File(file))) << file;
    }
}

TEST_F(RunnerTest, TheBundledPendulumRuns)
{
    const std::string example = std::string(KINOVO_EXAMPLES) + "/pendulum";
    // The working folder is the example's own, so the CSV needs its full path to land in the
    // scratch folder and leave the examples untouched.
    const Outcome outcome = Run({"--project", example + "/pendulum.qvp", "--tree", "--csv", File("run.csv")}, example);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("MODULE pendulum"), std::string::npos);
    std::vector<std::string> header;
    const auto rows = CsvRows(ReadFile(File("run.csv")), header);
    EXPECT_EQ(header, (std::vector<std::string>{"t", "phi", "omega"}));
    EXPECT_EQ(rows.size(), 201u);
    // The damped pendulum loses energy: its amplitude at the end is below the start.
    double late = 0.0;
    // The last 40 rows, 161 to 200, are searched for the largest angle, because a single row could
    // fall close to a zero crossing and look like a small amplitude.
    for (std::size_t i = rows.size() - 40; i < rows.size(); ++i) {
        late = std::max(late, std::fabs(rows[i][1]));
    }
    EXPECT_LT(late, 1.0);
    // The lower bound shows that the pendulum still swings; a run stuck at zero would pass the
    // upper bound alone.
    EXPECT_GT(late, 0.1);
}

// The width and height in a PNG file's header.
std::pair<int, int> PngSize(const std::string& bytes)
{
    // The header must reach the end of the height: 8 bytes of signature, 4 of length, 4 of type
    // and 4 each for width and height make 24. Anything shorter or different gives 0 by 0, which
    // matches no size asked for here.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return {0, 0};
    }
    auto big = [&](std::size_t at) {
        // The bytes come highest first: 300 is stored as 0, 0, 1, 44, and 256 + 44 = 300. Without
        // the cast a byte above 127, such as the 200 of the height, would turn negative where char
        // is signed.
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {static_cast<int>(big(16)), static_cast<int>(big(20))};
}

TEST_F(RunnerTest, PlotsStatesAndOutputsIntoPngAndSvg)
{
    // --plot takes two words, the file and a list of names. The list mixes a state, an input
    // signal and an animation variable, so the three kinds share one picture.
    const Outcome png = Run({"--total", "1", "--plot", File("run.png"), "x,force,height", "--size", "300x200",
                             Fixture("oscillator.dyn")});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(PngSize(ReadFile(File("run.png"))), std::make_pair(300, 200));
    const Outcome svg = Run({"--total", "1", "--plot", File("run.svg"), "v", Fixture("oscillator.dyn")});
    ASSERT_EQ(svg.status, 0) << svg.err;
    const std::string drawing = ReadFile(File("run.svg"));
    EXPECT_NE(drawing.find("<svg"), std::string::npos);
    // Without --size the picture is 800 by 600.
    EXPECT_NE(drawing.find("viewBox=\"0 0 800 600\""), std::string::npos);
}

TEST_F(RunnerTest, PlotRefusesUnknownNamesAndBadSizes)
{
    // The state x is valid, so one unknown name is enough to refuse the whole picture.
    const Outcome unknown = Run({"--total", "0.2", "--plot", File("run.png"), "x,nope", Fixture("oscillator.dyn")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.ErrHas("--plot: no state, input signal or animation variable is called 'nope'")) << unknown.err;
    // A refused plot must not leave a file behind.
    EXPECT_FALSE(fs::exists(File("run.png")));
    // The format is chosen by the ending of the file name, so an ending that is not supported is
    // refused.
    const Outcome format = Run({"--total", "0.2", "--plot", File("run.gif"), "x", Fixture("oscillator.dyn")});
    EXPECT_EQ(format.status, 2);
    EXPECT_TRUE(format.ErrHas("the file name must end in .png or .svg")) << format.err;
    // In turn: a width of zero, a missing height, a width above the limit, and text that is not a
    // number. They share one message, which gives the expected form.
    for (const char* size : {"0x5", "300", "20001x10", "axb"}) {
        const Outcome outcome = Run({"--size", size, "--plot", File("run.png"), "x", Fixture("oscillator.dyn")});
        EXPECT_EQ(outcome.status, 2) << size;
        EXPECT_TRUE(outcome.ErrHas("--size needs WxH")) << outcome.err;
    }
}

} // namespace
