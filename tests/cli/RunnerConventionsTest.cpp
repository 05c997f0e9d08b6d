// kinovo-run's conventions: one table of exit codes, reports off standard output while
// data goes there, and the GNU forms of the command line.

#include "cli/RunnerHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace kinovo::test;

// Status 1 stands for a run that did not get to its end, status 2 for a request that could not be
// understood or carried out. Where `says` is null only the status is checked.
TEST_F(RunnerTest, EveryOutcomeHasItsExitCode)
{
    const std::string model = Fixture("oscillator.dyn");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--total", "0.2", model}, 0, nullptr},
        {{"--total", "-1", model}, 1, "Nothing to integrate"},             // nothing of the run was done
        {{"--total", "0.01", model}, 1, "shorter than one output step"},
        {{"--total", "2", Fixture("blowup.dyn")}, 1, "too small integration step"},
        {{"--no-run", "--tree", model}, 2, "--tree: no geometry is loaded"},  // asked for, not made
        {{"--frobnicate", model}, 2, "unknown option --frobnicate"},
        {{File("missing.dyn")}, 2, "cannot load the simulation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        if (c.says != nullptr) {
            EXPECT_TRUE(outcome.ErrHas(c.says)) << outcome.err;
        }
    }
}

TEST_F(RunnerTest, ANonFiniteRightHandSideStopsTheRunUnlessASmallerStepAvoidsIt)
{
    // sqrt(1 - t) is no number after t = 1, whatever the step.
    WriteFile("edge.dyn", "time t;\nstates x = 0;\node { rhs[x] = sqrt(1 - t); }\n");
    // The run has to stop with status 1 and still write its CSV, so the file is read back although
    // the run failed.
    const Outcome stopped = Run({"--quiet", "--total", "2", "--csv", "run.csv", "edge.dyn"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_TRUE(stopped.ErrHas("Non-finite value in rhs[x] at t = 1")) << stopped.err;
    std::vector<std::string> header;
    const auto rows = CsvRows(ReadFile(File("run.csv")), header);
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(rows.back()[0], 1.0, 1e-6);  // the rows up to the edge are kept
    // The exact solution is x = 2/3 * (1 - (1 - t)^1.5), which reaches 2/3 at t = 1.
    EXPECT_NEAR(rows.back()[1], 2.0 / 3.0, 1e-4);

    // Full steps of this fast decay overshoot below 0, where sqrt gives no number;
    // smaller ones do not, and the run goes to its end.
    WriteFile("fast.dyn", "states x = 1;\node { rhs[x] = -40*x + 0*sqrt(x); }\n");
    const Outcome avoided = Run({"--quiet", "--total", "1", "--csv", "fast.csv", "fast.dyn"});
    EXPECT_EQ(avoided.status, 0) << avoided.err;
    const auto fast = CsvRows(ReadFile(File("fast.csv")), header);
    // The start row and 20 output steps of 0.05 make 21 rows, so none is lost or added by the
    // steps that were tried again.
    ASSERT_EQ(fast.size(), 21u);
    // exp(-40) is about 4e-18, far below the tolerance, so this really asks that x has decayed to
    // within 1e-6 of 0.
    EXPECT_NEAR(fast.back()[1], std::exp(-40.0), 1e-6);
}

TEST_F(RunnerTest, TheExitCodeTableIsInTheUsage)
{
    const Outcome help = Run({"--help"});
    ASSERT_EQ(help.status, 0);
    // The newline and two spaces in front pin each code to the start of its own line in the table.
    // Where the text has no newline at its end, the line may go on, but the wording given here
    // must stay.
    for (const char* line : {"Exit status:\n", "\n  0  everything asked for was done\n", "\n  1  a run did not reach its end",
                             "\n  2  bad usage, or a file that could not be read or written",
                             "\n  3  a check that was asked for failed"}) {
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    }
    // The short options are listed.
    EXPECT_NE(help.out.find("-h, --help"), std::string::npos);
    EXPECT_NE(help.out.find("-q, --quiet"), std::string::npos);
}

TEST_F(RunnerTest, TextsThatCannotReachStandardOutputAreErrors)
{
    // /dev/full can be opened, but every write to it fails as on a full disk. For short buffered
    // output the failure may show only at the flush, so the runner has to check that too before it
    // chooses its exit code.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::string model = Fixture("oscillator.dyn");
    // In the last case the simulation itself can finish; the lost statistics alone must turn the
    // status into 2.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--version"}, {"--help"}, {"--total", "0.2", "--stats", model}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome outcome = RunWithStdout(args, "/dev/full");
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.ErrHas("could not be written")) << outcome.err;
    }
}

TEST_F(RunnerTest, ReportsGoToStandardErrorWhileDataGoesToStandardOutput)
{
    const std::string model = Fixture("oscillator.dyn");
    const std::vector<std::string> reports = {"--stats", "--tree", "--geometry", Fixture("mass.geo")};
    for (const char* option : {"--csv", "--qvd"}) {
        SCOPED_TRACE(option);
        // The reference is written to a file and without any reports, so the comparison below
        // fails if even one line of a report slips into standard output.
        const Outcome toFile = Run({"--total", "0.5", "--quiet", option, "run.out", model});
        ASSERT_EQ(toFile.status, 0) << toFile.err;
        std::vector<std::string> args = {"--total", "0.5", option, "-", model};
        // The reports go in front of the other arguments, which leaves the model as the last one.
        args.insert(args.begin(), reports.begin(), reports.end());
        const Outcome outcome = Run(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, ReadFile(File("run.out")));  // nothing but the data
        EXPECT_TRUE(outcome.ErrHas("\nsteps: ")) << outcome.err;
        EXPECT_TRUE(outcome.ErrHas("MODULE spring")) << outcome.err;
    }
    // Without a data file there, the reports stay on standard output.
    std::vector<std::string> args = {"--total", "0.5", model};
    args.insert(args.begin(), reports.begin(), reports.end());
    const Outcome outcome = Run(args);
    EXPECT_NE(outcome.out.find("MODULE spring"), std::string::npos);
    EXPECT_NE(outcome.out.find("steps: "), std::string::npos);

    // A sweep's summary on standard output, its statistics beside it on standard error.
    const Outcome sweep = Run({"--quiet", "--total", "0.2", "--sweep", "k=1:2:2", "--summary", "-", "--stats", model});
    // Two values of `k` give two runs, so the summary is a header and two rows; a line of
    // statistics among them would break the count of 3.
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    const std::vector<std::string> lines = Lines(sweep.out);
    ASSERT_EQ(lines.size(), 3u) << sweep.out;
    EXPECT_EQ(lines[0].rfind("index,k,end,", 0), 0u) << lines[0];
    EXPECT_TRUE(sweep.ErrHas("runs: 2")) << sweep.err;
}

TEST_F(RunnerTest, TheGnuFormsOfTheCommandLineAreUnderstood)
{
    const std::string model = Fixture("oscillator.dyn");
    // Long options with separate values set the reference; the accepted cases below must reproduce
    // its CSV to the byte.
    const Outcome reference = Run({"--solver", "ode23", "--total", "0.5", "--quiet", "--csv", "ref.csv", model});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;  // on standard error
    } cases[] = {
        {{"--solver=ode23", "--total=0.5", "--csv=run.csv", "-q", model}, 0, nullptr},
        {{"--solver", "ode23", "--total", "0.5", "--csv", "run.csv", "-q", "--", model}, 0, nullptr},
        {{"--stats=yes", model}, 2, "option --stats takes no value"},
        {{"-qx", model}, 2, "unknown option -qx"},
        {{"--total=0.5", "--", "--csv", model}, 2, "more than one SIMULATION given"},  // "--csv" is a name here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Without this, a case that writes no file would be compared with the CSV left by the case
        // before it and pass.
        fs::remove(File("run.csv"));
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        if (c.says != nullptr) {
            EXPECT_TRUE(outcome.ErrHas(c.says)) << outcome.err;
        } else {
            // The accepted cases all contain -q, so standard error must stay empty; this also
            // shows that the short form was understood.
            EXPECT_EQ(outcome.err, "");
            EXPECT_EQ(ReadFile(File("run.csv")), ReadFile(File("ref.csv")));
        }
    }
    // Combined short options: -qh is -q -h.
    const Outcome help = Run({"-qh"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: kinovo-run"), std::string::npos);
}

} // namespace
