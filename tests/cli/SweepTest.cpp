// Sweeps through kinovo-run, end to end: the runs of a sweep give what single runs give,
// shards add up to the whole, model libraries run in worker processes, a failed run
// stops no other.

#include "cli/RunnerHarness.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using namespace kinovo::test;

// The summary as lines of fields, the header dropped, the run_time column left out (it
// differs from run to run).
std::vector<std::vector<std::string>> SummaryRows(const std::string& text, std::vector<std::string>& header)
{
    // The caller must pass an empty header, because emptiness is how the first line is recognised.
    // With a filled one the header line would be returned as a row, and run_time would stay in the
    // rows.
    std::vector<std::vector<std::string>> rows;
    std::size_t timeColumn = std::string::npos;
    for (const std::string& line : Lines(text)) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        // Reading up to each comma keeps empty fields in the middle of a line, but drops an empty
        // one after the last comma.
        for (std::string field; std::getline(in, field, ',');) {
            fields.push_back(field);
        }
        if (header.empty()) {
            header = fields;
            // If there is no run_time column, find gives the end and timeColumn equals the
            // header's length, so rows no longer than the header lose nothing below.
            timeColumn = static_cast<std::size_t>(std::find(header.begin(), header.end(), "run_time") - header.begin());
            continue;
        }
        // Only the rows lose the column; the header keeps it. A column to the right of run_time is
        // therefore one place further left in a row than its header index says, and the tests
        // subtract 1 for it.
        if (timeColumn < fields.size()) {
            fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(timeColumn));
        }
        rows.push_back(fields);
    }
    return rows;
}

// Gives a column's place in the full header. An unknown name is recorded as a failure and yields
// header.size(); the check is an EXPECT because ASSERT needs a function that returns void.
std::size_t Column(const std::vector<std::string>& header, const std::string& name)
{
    const auto found = std::find(header.begin(), header.end(), name);
    EXPECT_NE(found, header.end()) << name;
    return static_cast<std::size_t>(found - header.begin());
}

// Counts how often a file is opened, by anyone, while it lives. The system merges an
// opening into the one before when no closing came between them, so openings that
// overlap may count as one; a file opened again after it was read counts twice.
class FileOpenings {
public:
    // Non-blocking, so that the read in Count fails once the queue is empty and ends the loop
    // there instead of waiting for the next opening.
    explicit FileOpenings(const std::string& path) : watch(::inotify_init1(IN_NONBLOCK))
    {
        // Closings are watched although Count skips them: a closing queued between two openings
        // keeps these from being identical neighbours, which the system would merge.
        EXPECT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_CLOSE), 0) << path;
    }
    ~FileOpenings() { ::close(watch); }
    // A copy would share the descriptor, and the two destructors would close it twice.
    FileOpenings(const FileOpenings&) = delete;
    FileOpenings& operator=(const FileOpenings&) = delete;

    // The openings since the last call.
    int Count() const
    {
        // Reading takes the events out of the queue, which is why a second call starts again from
        // zero.
        int count = 0;
        // The bytes are read as inotify_event structures below, so the buffer needs the alignment
        // of that type.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                // Events differ in length: a name of len bytes may follow the fixed part, and both
                // must be stepped over to reach the next event.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    // The descriptor of the inotify instance, not of the single watch. Closing it removes the
    // watch as well.
    int watch;
};

// Adds reading a summary to the runner fixture. Summary refills the shared header on each call, so
// Column answers for the file read last, and a header needed later must be copied first.
class SweepTest : public RunnerTest {
protected:
    std::vector<std::vector<std::string>> Summary(const std::string& name)
    {
        // Without this a second summary would find the old header and take its own header line for
        // a run.
        header.clear();
        return SummaryRows(ReadFile(File(name)), header);
    }
    std::vector<std::string> header;
};

TEST_F(SweepTest, EveryRunOfAGridEndsWhereTheSameSingleRunEnds)
{
    const std::string model = Fixture("oscillator.dyn");  // x'' = -k/m x, x(0) = 1
    // Four values of k times two of m make 8 runs. Three jobs finish them in no fixed order, yet
    // the summary must list them by index, which the loop checks in column 0.
    const Outcome sweep = Run({"--jobs", "3", "--total", "2", "--sweep", "k=1:4:4", "--sweep", "m=1:2:2",
                               "--summary", "summary.csv", "--csv", "run{index}_k{k}.csv", model});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    const auto rows = Summary("summary.csv");
    ASSERT_EQ(rows.size(), 8u);
    const std::size_t k = Column(header, "k"), m = Column(header, "m"), end = Column(header, "end");
    const std::size_t x = Column(header, "final_x") - 1;  // run_time was left out before it
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(row[0], std::to_string(i));
        EXPECT_EQ(row[end], "finished");
        // The values are passed on as the text that the summary shows, so the single run gets the
        // numbers that a reader of the summary would type.
        const Outcome single = Run({"--total", "2", "--set", "k=" + row[k], "--set", "m=" + row[m], "--csv",
                                    "single.csv", model});
        ASSERT_EQ(single.status, 0) << single.err;
        std::vector<std::string> csvHeader;
        const auto singleRows = CsvRows(ReadFile(File("single.csv")), csvHeader);
        const auto sweptRows = CsvRows(ReadFile(File("run" + row[0] + "_k" + row[k] + ".csv")), csvHeader);
        ASSERT_FALSE(singleRows.empty());
        // Compared without a tolerance: running beside other jobs must not change a single written
        // digit.
        EXPECT_EQ(sweptRows, singleRows) << "run " << i;
        EXPECT_EQ(std::strtod(row[x].c_str(), nullptr), singleRows.back()[1]) << "run " << i;
        // From x = 1 at rest the solution is cos(omega t) with omega = sqrt(k / m). For k = 4 and
        // m = 1, omega is 2 and x ends at cos 4, about -0.654.
        const double omega = std::sqrt(std::strtod(row[k].c_str(), nullptr) / std::strtod(row[m].c_str(), nullptr));
        EXPECT_NEAR(singleRows.back()[1], std::cos(omega * 2.0), 1e-4) << "run " << i;
    }
}

// The jobs run copies of what the first session read and checked: a file changed during
// the sweep cannot give some runs another model, or none at all.
TEST_F(SweepTest, TheEquationFileIsReadOnceForAllJobs)
{
    // The test watches a copy of its own, so another test that reads the fixture at the same time
    // adds nothing to the count.
    WriteFile("model.dyn", ReadFile(Fixture("oscillator.dyn")));
    const Outcome saved = Run({"--no-run", "--save-project", "model.qvp", "model.dyn"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const struct {
        const char* loads;
        std::vector<std::string> args;
    } cases[] = {
        {"the equation file", {"model.dyn"}},
        {"a project", {"--project", "model.qvp"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--jobs", "4", "--total", "1", "--sweep", "k=1:4:12", "--summary", "s.csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Created anew for each case and just before the run, so writing the model and saving the
        // project above are not counted.
        const FileOpenings openings(File("model.dyn"));
        const Outcome sweep = Run(args);
        ASSERT_EQ(sweep.status, 0) << c.loads << "\n" << sweep.err;
        // Twelve runs on four jobs still make one opening. The project case expects 1 as well, not
        // 0, because loading the project reads the equation file it was made from.
        EXPECT_EQ(openings.Count(), 1) << c.loads;
        const auto rows = Summary("s.csv");
        ASSERT_EQ(rows.size(), 12u) << c.loads;
        const std::size_t end = Column(header, "end");
        EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [&](const auto& row) { return row[end] == "finished"; }))
            << c.loads;
    }
}

TEST_F(SweepTest, ShardsRunDisjointPartsThatMakeUpTheWholeSweep)
{
    const std::vector<std::string> sweep = {"--total", "1", "--sweep", "k=1:3:5", "--sweep", "m=1:2:3",
                                            Fixture("oscillator.dyn")};
    // Puts the differing options before the shared ones, which end with the model. The argument is
    // a copy, so the shared list stays unchanged for the next call.
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), sweep.begin(), sweep.end());
        return extra;
    };
    ASSERT_EQ(Run(with({"--jobs", "1", "--summary", "whole.csv"})).status, 0);
    ASSERT_EQ(Run(with({"--shard", "0/2", "--summary", "part0.csv"})).status, 0);
    ASSERT_EQ(Run(with({"--shard", "1/2", "--summary", "part1.csv"})).status, 0);
    const auto whole = Summary("whole.csv");
    // Reading the parts overwrites the header member, so the one of the whole sweep is kept here
    // for comparison.
    const auto wholeHeader = header;
    auto parts = Summary("part0.csv");
    EXPECT_EQ(header, wholeHeader);
    const auto second = Summary("part1.csv");
    // Of the 15 runs, shard 0 has the even indices 0 to 14, which are 8, and shard 1 has the 7 odd
    // ones.
    EXPECT_EQ(parts.size(), 8u);
    EXPECT_EQ(second.size(), 7u);
    parts.insert(parts.end(), second.begin(), second.end());
    // Sorted by the index as a number; as text, 10 would come before 2 and the order would differ
    // from the whole summary.
    std::sort(parts.begin(), parts.end(),
              [](const auto& a, const auto& b) { return std::stol(a[0]) < std::stol(b[0]); });
    EXPECT_EQ(parts, whole);
}

TEST_F(SweepTest, ASweepFileGivesOneRunPerLine)
{
    WriteFile("runs.csv", "k,m\n4,1\n1,4\n");
    const Outcome outcome = Run({"--total", "1", "--sweep-file", "runs.csv", "--summary", "summary.csv",
                                 Fixture("oscillator.dyn")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto rows = Summary("summary.csv");
    ASSERT_EQ(rows.size(), 2u);
    // The first four columns are the index, the swept k and m, and how the run ended.
    EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 4),
              (std::vector<std::string>{"1", "1", "4", "finished"}));
    const std::size_t x = Column(header, "final_x") - 1;
    // The first line has omega = sqrt(4 / 1) = 2 and the second sqrt(1 / 4) = 0.5, so after 1 s x
    // is cos 2 and cos 0.5. Swapped columns or lines would show here.
    EXPECT_NEAR(std::strtod(rows[0][x].c_str(), nullptr), std::cos(2.0), 1e-4);
    EXPECT_NEAR(std::strtod(rows[1][x].c_str(), nullptr), std::cos(0.5), 1e-4);
}

TEST_F(SweepTest, LibraryRunsInWorkerProcessesAgreeWithOneProcessAndFailuresStopNoOtherRun)
{
    const std::string ball = std::string(KINOVO_FIXTURE_LIBS) + "/../examples/bouncing_ball.so";
    // Bounces pile up at sqrt(2 h / g) * (1 + e) / (1 - e): 1.35 s for e = 0.5 and 2.56 s for 0.7,
    // but 4.06 s for 0.8. The six values from 0.5 to 1 therefore include both runs cut short and
    // runs that reach 3 s.
    const std::vector<std::string> sweep = {"--total", "3", "--set", "h=1", "--set", "g=9.81",
                                            "--sweep", "e=0.5:1:6", ball};
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), sweep.begin(), sweep.end());
        return extra;
    };
    const Outcome parallel = Run(with({"--jobs", "3", "--summary", "parallel.csv"}));
    const Outcome serial = Run(with({"--jobs", "1", "--summary", "serial.csv"}));
    // The low restitutions pile their bounces up before t = 3: the guard ends those runs.
    EXPECT_EQ(parallel.status, 1) << parallel.err;
    EXPECT_EQ(serial.status, 1) << serial.err;
    EXPECT_TRUE(parallel.ErrHas("(e=0.5): step-size guard")) << parallel.err;
    const auto rows = Summary("parallel.csv");
    // Whole rows are compared as text, so neither the number of jobs nor a neighbour that ended
    // early may change a value or the order.
    EXPECT_EQ(rows, Summary("serial.csv"));
    ASSERT_EQ(rows.size(), 6u);
    const std::size_t end = Column(header, "end");
    EXPECT_EQ(rows.front()[end], "step-size guard");
    EXPECT_EQ(rows.back()[end], "finished");  // e = 1 bounces on to the end time
}

TEST_F(SweepTest, RunsWithEventsAllEndAtTheEndTimeSoTheirFinalValuesCompare)
{
    const std::string ball = std::string(KINOVO_FIXTURE_LIBS) + "/../examples/bouncing_ball.so";
    const Outcome outcome = Run({"--total", "3", "--jobs", "1", "--sweep", "e=0.85:1:4", "--summary", "summary.csv", ball});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto rows = Summary("summary.csv");
    ASSERT_EQ(rows.size(), 4u);
    const std::size_t finalT = Column(header, "final_t") - 1;  // run_time is left out
    for (const auto& row : rows) {
        // Compared as text, so a run that stopped a rounding error before the end time and printed
        // 2.9999999 would fail.
        EXPECT_EQ(row[finalT], "3");  // each bounced a different number of times
    }
}

TEST_F(SweepTest, SweepsThatCannotRunAreRefusedBeforeAnyRun)
{
    const std::string model = Fixture("oscillator.dyn");
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--summary", "s.csv", model}, "need --sweep or --sweep-file"},
        {{"--jobs", "2", model}, "need --sweep or --sweep-file"},
        {{"--sweep", "k=1:2:2", "--tree", model}, "--tree cannot be used with a sweep"},
        {{"--sweep", "k=1:2:2", "--plot", "p.png", "x", model}, "--plot cannot be used with a sweep"},
        {{"--sweep", "k=1:2:2", "--csv", "-", model}, "standard output"},
        {{"--sweep", "k=1:2:2", "--csv", "out.csv", model}, "must contain {index}"},
        {{"--sweep", "q=1:2:2", model}, "\"q\", which is no parameter or state"},
        {{"--sweep", "k=1:2", model}, "NAME=FROM:TO:COUNT"},
        {{"--sweep-file", "missing.csv", model}, "missing.csv"},
        {{"--sweep", "k=1:2:2", "--jobs", "0", model}, "--jobs needs"},
        {{"--sweep", "k=1:2:2", "--shard", "2/2", model}, "--shard needs K/M"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        // Status 2 stands for a request that was refused, unlike the 1 of a sweep in which the
        // guard ended a run.
        EXPECT_EQ(outcome.status, 2) << c.says << "\n" << outcome.err;
        EXPECT_TRUE(outcome.ErrHas(c.says)) << c.says << "\n" << outcome.err;
        // The first case asks for this summary; the refusal has to come before the file is
        // created.
        EXPECT_FALSE(fs::exists(File("s.csv")));
    }
}

} // namespace
