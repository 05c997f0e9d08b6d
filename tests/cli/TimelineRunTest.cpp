// kinovo-run's views of a run's timeline: the event table.

#include "RunnerHarness.h"

#include <cmath>
#include <string>
#include <vector>

using namespace kinovo::test;

namespace {

std::string Ball()
{
    return std::string(KINOVO_FIXTURE_LIBS) + "/../examples/bouncing_ball.so";
}

// Splits a line at its commas, without regard to quotes. An empty field after the last comma is
// dropped, so a check for the full number of fields also shows that the last one is filled.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

} // namespace

TEST_F(RunnerTest, TheEventTableListsEveryBounceAtItsRowAndTheGuardsEnd)
{
    const double g = 9.81;
    // With e = 0.9 the ball is still bouncing at 3 s and the run ends normally. With 0.5 the
    // bounces pile up at about 1.35 s, and the step-size guard ends the run with status 1.
    const struct {
        const char* restitution;
        int status;
        bool guardEnd;
    } cases[] = {{"0.9", 0, false}, {"0.5", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.restitution);
        const Outcome outcome = Run({"--total", "3", "--set", "h=1", "--set", "g=9.81", "--set",
                                     std::string("e=") + c.restitution, "--csv", "run.csv", "--events", "events.csv",
                                     Ball()});
        ASSERT_EQ(outcome.status, c.status) << outcome.err;
        const std::vector<std::string> lines = Lines(ReadFile(File("events.csv")));
        // A header and at least two rows; this also keeps the unsigned subtraction for the number
        // of bounces from wrapping below zero.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "row,time,event,mode_before,mode_after");
        std::vector<std::string> header;
        const auto rows = CsvRows(ReadFile(File("run.csv")), header);

        // The closed form: the first bounce after sqrt(2 h / g), then 2 v / g apart.
        const double restitution = std::stod(c.restitution);
        // For h = 1 the ball lands after sqrt(2 / 9.81) = 0.45 s at a speed of sqrt(2 g) = 4.43
        // m/s.
        double bounce = std::sqrt(2.0 / g);
        double speed = std::sqrt(2.0 * g);
        // The header is not a bounce, and neither is the last line when the guard ended the run.
        const std::size_t bounces = lines.size() - 1 - (c.guardEnd ? 1 : 0);
        for (std::size_t i = 1; i <= bounces; ++i) {
            SCOPED_TRACE(lines[i]);
            const std::vector<std::string> fields = Fields(lines[i]);
            ASSERT_EQ(fields.size(), 5u);
            // The row counts the data rows of run.csv from 0, without its header, so it can index
            // the parsed rows directly.
            const std::size_t row = std::stoul(fields[0]);
            const double time = std::stod(fields[1]);
            EXPECT_NEAR(time, bounce, 1e-5);
            EXPECT_EQ(fields[2], "1");
            EXPECT_EQ(fields[3], i == 1 ? "0" : "1");  // the first bounce leaves mode 0
            EXPECT_EQ(fields[4], "1");
            ASSERT_LT(row, rows.size());
            // Exact, because the event must point at the row written for that very moment, not at
            // one close to it.
            EXPECT_EQ(rows[row][0], time);
            // The speed is reduced before the flight time is added, since the ball leaves with the
            // lower speed. For e = 0.9 it leaves at 3.99 m/s and flies 0.81 s, so the second
            // bounce comes at 1.26 s.
            speed *= restitution;
            bounce += 2.0 * speed / g;
        }
        if (c.guardEnd) {
            const std::vector<std::string> last = Fields(lines.back());
            ASSERT_EQ(last.size(), 5u);
            EXPECT_EQ(last[2], "guard");
            // The guard's entry points at the last row of the run, the place where it stopped.
            EXPECT_EQ(std::stoul(last[0]), rows.size() - 1);
            EXPECT_GT(bounces, 10u);
        } else {
            EXPECT_EQ(bounces, 4u);  // 0.45, 1.26, 1.99, 2.64 s
        }
    }
}

TEST_F(RunnerTest, TheEventTableGoesToStandardOutputAndHasOnlyTheHeaderWithoutEvents)
{
    const Outcome outcome = Run({"--events", "-", Fixture("oscillator.dyn")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The whole output is compared, so anything else printed to standard output would fail the
    // test; a table piped onwards must not be mixed with messages.
    EXPECT_EQ(ReadFile(File(".stdout")), "row,time,event,mode_before,mode_after\n");
    // Two tables on one stream could not be told apart, so the second request for standard output
    // is refused.
    const Outcome twice = Run({"--events", "-", "--csv", "-", Fixture("oscillator.dyn")});
    EXPECT_EQ(twice.status, 2);
    EXPECT_TRUE(twice.ErrHas("only one of --csv, --qvd and --events")) << twice.err;
}

TEST_F(RunnerTest, CompareTwoDatasetFilesPrintsTheLargestAndRmsDifferencePerState)
{
    // x'' = -x from 1 and from 1.5: the difference is 0.5 cos t, its RMS 0.5 / sqrt 2.
    for (const auto& [name, start] : {std::pair{"a.qvd", "x=1.5"}, std::pair{"b.qvd", "x=1"}}) {
        // The end time is 20 pi, ten full periods of the oscillation. Only over whole or half
        // periods is the RMS of a cosine 1 / sqrt 2, so another end time would shift the expected
        // value.
        const Outcome run = Run({"--set", start, "--total", "62.83185307179586", "--dt", "0.01", "--abstol", "1e-10",
                                 "--reltol", "1e-10", "--qvd", name, Fixture("oscillator.dyn")});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const Outcome outcome = Run({"--compare", "a.qvd,b.qvd", Fixture("oscillator.dyn")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(ReadFile(File(".stdout")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "name,max_abs_difference,time_of_max,rms_difference");
    // The fields follow the header: name, largest difference, its time, RMS. The time is not
    // checked, as the difference reaches 0.5 again at each half period.
    const std::vector<std::string> x = Fields(lines[1]);
    ASSERT_EQ(x.size(), 4u);
    EXPECT_EQ(x[0], "x");
    EXPECT_NEAR(std::stod(x[1]), 0.5, 1e-5);  // the file keeps 6 digits
    EXPECT_NEAR(std::stod(x[3]), 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_EQ(Fields(lines[2])[0], "v");

    // a.qvd exists from the runs above, so the second case can fail only on the missing file.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } refused[] = {
        {{"--compare", "a.qvd", Fixture("oscillator.dyn")}, "--compare needs A.qvd,B.qvd"},
        {{"--compare", "a.qvd,missing.qvd", Fixture("oscillator.dyn")}, "cannot read the dataset file 'missing.qvd'"},
        {{"--compare-datasets", "0,x", Fixture("oscillator.dyn")}, "--compare-datasets needs I,J"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.says);
        const Outcome bad = Run(c.args);
        EXPECT_EQ(bad.status, 2);
        EXPECT_TRUE(bad.ErrHas(c.says)) << bad.err;
    }
}

TEST_F(RunnerTest, CompareDatasetsOfAProjectAndTheAccuracyCheckExitStatus)
{
    // A run and its accuracy check go into one project; the check's DataSet is number 1.
    const Outcome checked = Run({"--check-accuracy", "--save-project", "checked.qvp", "--quiet",
                                 Fixture("oscillator.dyn")});
    ASSERT_EQ(checked.status, 0) << checked.err;
    EXPECT_TRUE(checked.ErrHas("name,max_abs_deviation,time_of_max,of_allowed")) << checked.err;
    // The line break is part of the search: "not resolved: " contains "resolved: " too, and only
    // the start of a line tells the two verdicts apart.
    EXPECT_TRUE(checked.ErrHas("\nresolved: ")) << checked.err;
    const Outcome compared = Run({"--project", "checked.qvp", "--compare-datasets", "0,1"});
    ASSERT_EQ(compared.status, 0) << compared.err;
    const std::vector<std::string> lines = Lines(ReadFile(File(".stdout")));
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        // Field 1 is the largest difference of a state. The run and its check must nearly agree,
        // but need not be equal.
        EXPECT_LT(std::stod(Fields(lines[i])[1]), 1e-4) << lines[i];
    }
    // Numbers start at 0, so with two DataSets 2 is the first one outside.
    const Outcome outside = Run({"--project", "checked.qvp", "--compare-datasets", "0,2"});
    EXPECT_EQ(outside.status, 2);
    EXPECT_TRUE(outside.ErrHas("the project has 2 DataSets (0 to 1)")) << outside.err;

    // Tolerances of 1e-2 and steps of up to 1 s leave errors that the check must notice. It
    // reports them with status 3, apart from the 2 of a refused request.
    const Outcome loose = Run({"--check-accuracy", "--solver", "ode23", "--abstol", "1e-2", "--reltol", "1e-2", "--dt", "1", "--total", "20",
                               Fixture("oscillator.dyn")});
    EXPECT_EQ(loose.status, 3) << loose.err;
    EXPECT_TRUE(loose.ErrHas("not resolved: ")) << loose.err;
    EXPECT_TRUE(loose.ErrHas("tighten the tolerances or reduce the maximum step")) << loose.err;
}

TEST_F(RunnerTest, DiagnosticsFollowEachRowOfTheCsvAndAStiffRunOfOde45GetsAHint)
{
    const struct {
        const char* solver;
        bool hint;
    } cases[] = {{"ode45", true}, {"ode15s", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.solver);
        const Outcome outcome = Run({"--solver", c.solver, "--total", "5", "--dt", "0.1", "--csv", "run.csv",
                                     "--diagnostics", "--stats", Fixture("stiff_decay.dyn")});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        // Compared with the flag, so this also requires that the hint stays away for ode15s, the
        // kind of solver it recommends.
        EXPECT_EQ(outcome.ErrHas("The run looks stiff: ode45's steps"), c.hint) << outcome.err;
        if (c.hint) {
            EXPECT_TRUE(outcome.ErrHas("a stiff solver, ode15s or ode23s, takes far fewer steps")) << outcome.err;
        }
        const std::vector<std::string> lines = Lines(ReadFile(File("run.csv")));
        // Five seconds in steps of 0.1 give 50 rows, and the start row and the header make 52
        // lines.
        ASSERT_EQ(lines.size(), 52u);
        EXPECT_EQ(lines[0], "t,x,y,step_size,order,accepted_steps,rejected_steps,rhs_evaluations");
        EXPECT_EQ(lines[1], "0,0,1,,,,,");  // the start row was not stepped to
        long accepted = 0;
        // Starts at the third line, because the start row has empty diagnostics that could not be
        // read as numbers.
        for (std::size_t i = 2; i < lines.size(); ++i) {
            const std::vector<std::string> fields = Fields(lines[i]);
            ASSERT_EQ(fields.size(), 8u) << lines[i];
            EXPECT_GT(std::stod(fields[3]), 0.0);
            // Each row counts the steps since the row before, so the sum over the rows must be the
            // total that --stats prints.
            accepted += std::stol(fields[5]);
        }
        // ode45 works at its stability limit, ~3 / 10000; ode15s takes long steps.
        const std::string stats = ReadFile(File(".stdout"));
        EXPECT_NE(stats.find("steps: " + std::to_string(accepted)), std::string::npos) << stats;
        // Steps of about 0.0003 over 5 s come to some 16,700 for ode45, well above the bound;
        // ode15s has to stay at or below it.
        EXPECT_EQ(accepted > 5000, c.hint) << accepted;
    }
    // A smooth run of tight tolerances takes many small steps too, but is not stiff.
    const Outcome smooth = Run({"--abstol", "1e-12", "--reltol", "1e-12", "--dt", "1", "--total", "20",
                                std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.dyn"});
    ASSERT_EQ(smooth.status, 0) << smooth.err;
    EXPECT_FALSE(smooth.ErrHas("looks stiff")) << smooth.err;
    // Diagnostics are extra columns of the CSV, so without --csv there is nothing to add them to
    // and the request is refused.
    EXPECT_EQ(Run({"--diagnostics", Fixture("oscillator.dyn")}).status, 2);
}
