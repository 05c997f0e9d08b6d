// kinovo-run with FMUs: what --describe prints, --set by the FMU's own names, projects,
// sweeps, and the exit status of an FMU that fails.

#include "cli/RunnerHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace kinovo::test;

// Drives kinovo-run on FMUs, a plain equation file and a bundled example project, and judges it by
// exit status, standard output, error text and the files left behind. A typical test hands Run a
// whole command line, asserts the status first so that a failed run stops there with its error
// text, and then takes the output apart with Lines or CsvRows. TestFmu turns a bare name, without
// extension, into the path of a fixture FMU.
std::string TestFmu(const std::string& name)
{
    return std::string(KINOVO_FIXTURE_LIBS) + "/" + name + ".fmu";
}

TEST_F(RunnerTest, DescribePrintsWhatAnFmuOffersAndRunsNothing)
{
    // The absence of run.csv at the end shows that --describe stops before any run. --set still
    // takes effect, which is why F_start is expected as 2.
    const Outcome outcome = Run({"--describe", "--set", "F=2", "--csv", "run.csv", TestFmu("oscillator")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> expected = {
        "FMU \"Oscillator\", FMI 2.0, model exchange",
        "  default experiment: from 0 to 5, step 0.02",
        "States (2)",
        "  body.frame_a.r_0_1 = 1    [body.frame_a.r_0[1]]",
        "  disc. state = 1",
        "Parameters (5)",
        "  F_start = 2    [F]",
        "Input signals (1)",
        "Animation variables (5)",
        "  spring_c_2    [spring_c]",
        "Events (1): 0 event indicators and, as event 1, the FMU's time events",
    };
    const std::vector<std::string> lines = Lines(outcome.out);
    for (const std::string& line : expected) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << outcome.out;
    }
    EXPECT_FALSE(fs::exists(File("run.csv")));
}

TEST_F(RunnerTest, DescribeWorksForEverySimulation)
{
    const Outcome outcome = Run({"--describe", Fixture("oscillator.dyn")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // One string with its line breaks pins the order of the states and that nothing stands between
    // them.
    EXPECT_NE(outcome.out.find("States (2)\n  x = 1\n  v = 0\n  disc. state = 0\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Parameters (2)\n"), std::string::npos) << outcome.out;
}

TEST_F(RunnerTest, SetTakesTheFmusOwnNamesAndTheRunMatchesTheClosedForm)
{
    // These settings give x0 = 2, F = 1, m = 4 and c = 1, so x(3) = 1 + cos(1.5), about 1.0707.
    const Outcome outcome = Run({"--set", "body.frame_a.r_0[1]=2", "--set", "F=1", "--set", "2mass=4", "--set",
                                 "spring.c=1", "--total", "3", "--dt", "0.1", "--abstol", "1e-10", "--reltol", "1e-10",
                                 "--csv", "run.csv", TestFmu("oscillator")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> header;
    const auto rows = CsvRows(ReadFile(File("run.csv")), header);
    ASSERT_EQ(header, (std::vector<std::string>{"t", "body.frame_a.r_0_1", "body.v", "disc_state"}));
    // 3 s in steps of 0.1 is 30 steps, plus the row at t = 0.
    ASSERT_EQ(rows.size(), 31u);
    // x = F/c + (x0 - F/c) cos(w t), w = sqrt(c/m) = 1/2.
    EXPECT_NEAR(rows.back()[1], 1.0 + std::cos(0.5 * 3.0), 1e-7);
    EXPECT_TRUE(Run({"--set", "nothing=1", TestFmu("oscillator")}).ErrHas("no parameter or state \"nothing\""));
}

TEST_F(RunnerTest, AnFmuProjectSavesAndReopens)
{
    fs::copy_file(TestFmu("bouncing_ball"), File("ball.fmu"));
    // (With e = 0.5 the bounces pile up before 3 s.)
    ASSERT_EQ(Run({"--quiet", "--set", "e=0.8", "--save-project", "ball.qvp", "ball.fmu"}).status, 0);
    // With --no-run the rows have to come from the saved project, and --csv - puts them on
    // standard output.
    const Outcome outcome = Run({"--trust-library", "--project", "ball.qvp", "--no-run", "--csv", "-"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The default experiment: 3 s in steps of 0.01, and a row at each bounce.
    EXPECT_GT(Lines(outcome.out).size(), 301u);
    EXPECT_EQ(Lines(outcome.out).front(), "t,h,v,disc_state");
}

TEST_F(RunnerTest, AnFmuSweepsByItsOwnNames)
{
    const Outcome outcome = Run({"--sweep", "2mass=1:4:2", "--jobs", "2", "--total", "1", "--summary", "summary.csv",
                                 TestFmu("oscillator")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(ReadFile(File("summary.csv")));
    // The header and one row for each of the two masses. The last field of each row, cut from its
    // final comma on, is compared below.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find(",finished,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(",finished,"), std::string::npos) << lines[2];
    // The heavier mass swings slower: the final positions differ.
    EXPECT_NE(lines[1].substr(lines[1].rfind(',')), lines[2].substr(lines[2].rfind(',')));
}

TEST_F(RunnerTest, AnFmuThatFailsOrCannotLoadSaysSo)
{
    // Status 1 is a run that started and then failed, 2 an FMU that could not be loaded at all.
    const Outcome failed = Run({"--total", "1", TestFmu("failing")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.ErrHas("fmi2GetDerivatives returned fmi2Error")) << failed.err;
    const Outcome missing = Run({TestFmu("missing_binary")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.ErrHas("no binary for this platform")) << missing.err;
}

TEST_F(RunnerTest, TheBundledCartPendulumRunsItsProject)
{
    const std::string example = std::string(KINOVO_FIXTURE_LIBS) + "/../examples/cart_pendulum";
    const Outcome outcome = Run({"--trust-library", "--project", example + "/cart_pendulum.qvp", "--stats", "--csv", File("run.csv")}, example);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("events: 7\n"), std::string::npos) << outcome.out;
    std::vector<std::string> header;
    const auto rows = CsvRows(ReadFile(File("run.csv")), header);
    // Asserted before the rows are indexed: column 1 must be the cart's position and column 5 the
    // discrete state, which goes from 1 to 1 + 7 = 8.
    ASSERT_EQ(header,
              (std::vector<std::string>{"t", "cart.x", "cart.v", "pendulum.phi", "pendulum.omega", "disc_state"}));
    EXPECT_EQ(rows.front()[5], 1.0);
    EXPECT_EQ(rows.back()[5], 8.0);  // the discrete state counts the seven bumps
    EXPECT_GT(rows.back()[0], 10.0 - 0.02);  // the output grid restarts at each event
    for (const auto& row : rows) {
        ASSERT_LE(std::fabs(row[1]), 1.0 + 1e-9) << "t = " << row[0];  // the bumpers hold the cart
    }
}

} // namespace
