/*
 * Checks how sweep options become a list of runs, without running a model. Axis, shard and table
 * texts each go through their own parser, which returns an empty optional and fills an error
 * string when it refuses the text. MakeSweepPlan combines the parsed parts into a grid whose runs
 * carry an index and their values, and the output patterns are then expanded from such a plan. The
 * tests share no state, so they can run in any order.
 */
#include "cli/SweepPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace kinovo::cli;

TEST(SweepPlan, AxesAreReadOrRefusedWithAReason)
{
    // The zeros in the refused rows are placeholders that are not compared: the numbers are
    // checked only when an axis came back, and a refused text is judged by its message.
    const struct {
        const char* text;
        bool accepted;
        double from, to;
        long count;
    } cases[] = {
        {"l=0.5:2:4", true, 0.5, 2, 4},
        {"disc. state=0:3:4", true, 0, 3, 4},
        {"x=-1e-3:1e3:1", true, -1e-3, 1e3, 1},
        {"k=2:1:3", true, 2, 1, 3},  // a falling range is a range too
        {"l=0.5:2", false, 0, 0, 0},
        {"l=0.5:2:4:5", false, 0, 0, 0},
        {"=0:1:2", false, 0, 0, 0},
        {"l", false, 0, 0, 0},
        {"l=a:2:4", false, 0, 0, 0},
        {"l=0:2:0", false, 0, 0, 0},
        {"l=0:2:-3", false, 0, 0, 0},
        {"l=0:2:2.5", false, 0, 0, 0},
        {"l=0:inf:2", false, 0, 0, 0},
        {"l=nan:1:2", false, 0, 0, 0},
        {"l=-1e309:1:2", false, 0, 0, 0},  // beyond the largest double
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<SweepAxis> axis = ParseSweepAxis(c.text, error);
        ASSERT_EQ(axis.has_value(), c.accepted) << c.text;
        if (axis) {
            EXPECT_DOUBLE_EQ(axis->from, c.from) << c.text;
            EXPECT_DOUBLE_EQ(axis->to, c.to) << c.text;
            EXPECT_EQ(axis->count, c.count) << c.text;
        } else {
            // The message has to quote the refused text, so that among several axes it is clear
            // which one is meant.
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
    }
}

TEST(SweepPlan, AxisValuesIncludeBothEnds)
{
    // Seven values over a width of 0.6 are 0.1 apart, so index 3 is 0.4. The two ends are compared
    // exactly, and only the value between them gets a tolerance.
    const SweepAxis axis{"l", 0.1, 0.7, 7};
    EXPECT_EQ(axis.Value(0), 0.1);
    EXPECT_EQ(axis.Value(6), 0.7);  // the given end exactly, not 0.1 + 6 * 0.1
    EXPECT_NEAR(axis.Value(3), 0.4, 1e-15);
    // A count of 1 leaves no interval to divide, as count - 1 is 0. The single value is FROM, and
    // the 9 is not reached.
    EXPECT_EQ((SweepAxis{"l", 3, 9, 1}.Value(0)), 3);
}

TEST(SweepPlan, RangesNearTheLargestDoubleGiveFiniteEvenlyOrderedValues)
{
    // Twice this value is 3.4e308, above the largest double of about 1.8e308, so for -big to big
    // the plain difference TO - FROM is already infinite.
    constexpr double big = 1.7e308;
    constexpr double max = std::numeric_limits<double>::max();
    const struct {
        double from, to;
        long count;
        double middle;  // the value at count / 2
    } cases[] = {
        {-big, big, 5, 0},
        {big, -big, 5, 0},
        {-max, max, 3, 0},
        {max, max, 4, max},
        {1e308, big, 3, 1.35e308},
        {0, max, 5, max / 2},  // (TO - FROM) * i alone overflows
        {-big, -1e308, 3, -1.35e308},
        {-max, max, 1'000'001, 0},
    };
    for (const auto& c : cases) {
        const SweepAxis axis{"l", c.from, c.to, c.count};
        double previous = axis.Value(0);
        EXPECT_EQ(previous, c.from);
        // Short axes are checked at each index, as 5 / 1000 is 0 and the stride becomes 1. The
        // axis of 1'000'001 values is sampled at 1, 1001, 2001 and so on, which makes 1000 checks.
        // The last index may be stepped over, so it is checked after the loop.
        for (long i = 1; i < c.count; i += std::max(1L, c.count / 1000)) {
            const double value = axis.Value(i);
            ASSERT_TRUE(std::isfinite(value)) << c.from << ":" << c.to << " at " << i;
            // Equal neighbours must pass, because the axis from max to max gives the same value
            // four times.
            EXPECT_TRUE(c.from <= c.to ? value >= previous : value <= previous) << i;
            previous = value;
        }
        EXPECT_EQ(axis.Value(c.count - 1), c.to);
        // The relative part of the tolerance vanishes when the middle is 0; the 1e-300 keeps a
        // little room there.
        EXPECT_NEAR(axis.Value(c.count / 2), c.middle, std::fabs(c.middle) * 1e-15 + 1e-300) << c.from << ":" << c.to;
    }
}

TEST(SweepPlan, ShardsAreKOfM)
{
    // The index counts from 0 and must stay below the count: 2/2 is refused, while 3/8 is the
    // fourth of eight shards.
    for (const char* bad : {"2/2", "1/0", "-1/3", "a/3", "3", "1/2/3", ""}) {
        std::string error;
        EXPECT_FALSE(ParseShard(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    const std::optional<Shard> shard = ParseShard("3/8", error);
    ASSERT_TRUE(shard);
    EXPECT_EQ(shard->index, 3);
    EXPECT_EQ(shard->count, 8);
}

TEST(SweepPlan, TheGridVariesTheTableSlowestAndTheLastAxisFastest)
{
    std::string error;
    // The blank line between the two rows and the space after the comma must change nothing: the
    // table has two rows of two values.
    const std::optional<SweepTable> table = ParseSweepTable("k, m\n1, 10\n\n2, 20\n", "runs.csv", error);
    ASSERT_TRUE(table) << error;
    const std::optional<SweepPlan> plan =
        MakeSweepPlan(table, {SweepAxis{"a", 0, 1, 2}, SweepAxis{"b", 5, 7, 3}}, std::nullopt, error);
    ASSERT_TRUE(plan) << error;
    EXPECT_EQ(plan->names, (std::vector<std::string>{"k", "m", "a", "b"}));
    // Two table rows times 2 values of a times 3 values of b make 12 runs. An index is row * 6 + a
    // * 3 + b, so run 3 is the first with the second value of a, and run 11 is 6 + 3 + 2, the last
    // value of everything.
    ASSERT_EQ(plan->gridSize, 12);
    ASSERT_EQ(plan->runs.size(), 12u);
    EXPECT_EQ(plan->runs[0].values, (std::vector<double>{1, 10, 0, 5}));
    EXPECT_EQ(plan->runs[1].values, (std::vector<double>{1, 10, 0, 6}));
    EXPECT_EQ(plan->runs[3].values, (std::vector<double>{1, 10, 1, 5}));
    EXPECT_EQ(plan->runs[11].values, (std::vector<double>{2, 20, 1, 7}));
    for (std::size_t i = 0; i < plan->runs.size(); ++i) {
        EXPECT_EQ(plan->runs[i].index, static_cast<long>(i));
    }
    const auto assignments = plan->Assignments(plan->runs[11]);
    ASSERT_EQ(assignments.size(), 4u);
    EXPECT_EQ(assignments[3], (std::pair<std::string, double>{"b", 7}));
}

TEST(SweepPlan, ShardsSplitTheGridIntoDisjointPartsThatCoverIt)
{
    std::string error;
    const std::vector<SweepAxis> axes = {SweepAxis{"a", 0, 1, 7}, SweepAxis{"b", 0, 1, 5}};
    const std::optional<SweepPlan> whole = MakeSweepPlan(std::nullopt, axes, std::nullopt, error);
    ASSERT_TRUE(whole);
    std::set<long> seen;
    for (long k = 0; k < 4; ++k) {
        const std::optional<SweepPlan> part = MakeSweepPlan(std::nullopt, axes, Shard{k, 4}, error);
        ASSERT_TRUE(part);
        // A shard still reports the size of the whole grid, not the number of its own runs.
        EXPECT_EQ(part->gridSize, 35);
        for (const SweepRun& run : part->runs) {
            // Runs are dealt out by the remainder of their index, so shards 0 to 2 get 9 of the 35
            // runs and shard 3 gets 8. The index stays that of the whole grid, which is why it can
            // look up the same run in the unsharded plan.
            EXPECT_EQ(run.index % 4, k);
            // insert reports false for an index already in the set, which would mean that two
            // shards hold the same run.
            EXPECT_TRUE(seen.insert(run.index).second) << run.index;
            EXPECT_EQ(run.values, whole->runs[static_cast<std::size_t>(run.index)].values);
        }
    }
    EXPECT_EQ(seen.size(), 35u);
    // More shards than runs: the last ones are empty, not an error.
    const std::optional<SweepPlan> empty = MakeSweepPlan(std::nullopt, {SweepAxis{"a", 0, 1, 2}}, Shard{5, 8}, error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->runs.empty());
}

TEST(SweepPlan, PlansThatCannotBeMadeSayWhy)
{
    std::string error;
    EXPECT_FALSE(MakeSweepPlan(std::nullopt, {SweepAxis{"a", 0, 1, 2}, SweepAxis{"a", 0, 1, 3}}, std::nullopt, error));
    EXPECT_NE(error.find("\"a\" is swept twice"), std::string::npos) << error;
    // The two counts multiply to 10,000,000,000 runs, and the refusal has to mention a limit.
    EXPECT_FALSE(MakeSweepPlan(std::nullopt, {SweepAxis{"a", 0, 1, 100000}, SweepAxis{"b", 0, 1, 100000}},
                               std::nullopt, error));
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
}

TEST(SweepPlan, SweepFilesAreCheckedLineByLine)
{
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "runs.csv: no header line"},
        {"k,m\n", "runs.csv: no runs below the header"},
        {"k,,m\n1,2,3\n", "runs.csv:1: the header has an empty column name"},
        {"k,m\n1,2\n3\n", "runs.csv:3: 1 values for 2 columns"},
        {"k,m\n\n1,x\n", "runs.csv:3: \"x\" in column m is not a number"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseSweepTable(c.text, "runs.csv", error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    // Blanks around fields and the carriage return before the line feed must be stripped, or the
    // second column would be called "m\r".
    const std::optional<SweepTable> table = ParseSweepTable(" k ,m\r\n 1.5 , -2 \r\n", "runs.csv", error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->names, (std::vector<std::string>{"k", "m"}));
    EXPECT_EQ(table->rows, (std::vector<std::vector<double>>{{1.5, -2}}));
    EXPECT_FALSE(ReadSweepTable("/no/such/runs.csv", error));
    EXPECT_NE(error.find("/no/such/runs.csv"), std::string::npos);
}

TEST(SweepPlan, OutputPatternsNameEachRun)
{
    std::string error;
    const std::optional<SweepPlan> plan =
        MakeSweepPlan(std::nullopt, {SweepAxis{"l", 0.5, 2, 4}, SweepAxis{"c", 0, 0.25, 2}}, std::nullopt, error);
    ASSERT_TRUE(plan);
    // Index 7 is 3 * 2 + 1: the fourth value of l and the second of c, which varies fastest.
    const SweepRun& run = plan->runs[7];  // l = 2, c = 0.25
    EXPECT_EQ(ExpandOutputPattern("out/run{index}.csv", *plan, run), "out/run7.csv");
    EXPECT_EQ(ExpandOutputPattern("l{l}_c{c}.mat", *plan, run), "l2_c0.25.mat");
    EXPECT_EQ(ExpandOutputPattern("{x}{index", *plan, run), "{x}{index");  // unknown and unclosed stay
    EXPECT_TRUE(PatternNamesEveryRun("run{index}.csv", *plan));
    // Both axes appear in the pattern and its eight names would differ, yet it does not count as
    // naming every run, while {index} does.
    EXPECT_FALSE(PatternNamesEveryRun("l{l}_c{c}.csv", *plan));
    EXPECT_FALSE(PatternNamesEveryRun("run.csv", *plan));
    const std::optional<SweepPlan> single = MakeSweepPlan(std::nullopt, {SweepAxis{"l", 1, 1, 1}}, std::nullopt, error);
    ASSERT_TRUE(single);
    // With a single run no second one can overwrite the file, so a fixed name is enough.
    EXPECT_TRUE(PatternNamesEveryRun("run.csv", *single));
}

} // namespace
