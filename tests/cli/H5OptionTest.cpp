// kinovo-run --h5 and --merge end to end: the files as h5py reads them, equal to the CSV
// of the same run bit for bit, sweeps in one file from threads and from worker processes,
// and shards merged into what one machine writes.

#include "cli/RunnerHarness.h"
#include "common/PythonScript.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace kinovo::test;

// Judges the HDF5 output from outside: Run writes the files, then short h5py scripts open them and
// print text, which is compared with the CSV or event table of the same run or with an expected
// line. Runs sit in groups named run_ and a six-digit index, and a sweep's file adds a summary
// table; the scripts find the runs by those names. The status of a run is checked before a script
// reads its file. The refused command lines need no script, only the status and the message.
class H5OptionTest : public RunnerTest {
protected:
    // The scripts open files by bare names such as 'run.h5', so they rely on being given the
    // folder that Run writes to.
    std::string Python(const std::string& script) const { return PythonOutput(script, folder); }
};

TEST_F(H5OptionTest, ARunInHdf5HoldsTheCsvsValuesBitForBitWithItsOutputs)
{
    const std::string model = Fixture("oscillator.dyn");
    // One run writes both files, so a difference between them comes from the writing and not from
    // a second integration.
    const Outcome outcome = Run({"--quiet", "--total", "2", "--h5", "run.h5", "--csv", "run.csv", "--outputs", model});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // float.hex prints the exact binary value and strtod reads it back without rounding, so the
    // comparison needs no tolerance. The datasets are joined in the CSV's column order.
    const std::string printed = Python(
        "import h5py\n"
        "g = h5py.File('run.h5', 'r')['run_000000']\n"
        "for j in range(len(g['t'])):\n"
        "    print(','.join(float(v).hex() for v in [g['t'][j], *g['y'][j], *g['insignals'][j], *g['anims'][j]]))\n");
    std::vector<std::string> header;
    const std::vector<std::vector<double>> csv = CsvRows(ReadFile(File("run.csv")), header);
    const std::vector<std::string> lines = Lines(printed);
    ASSERT_EQ(lines.size(), csv.size()) << printed;
    for (std::size_t j = 0; j < csv.size(); ++j) {
        std::istringstream fields(lines[j]);
        // Counts the fields: an extra one stops the test before csv is indexed, and the check
        // after the loop catches a missing one.
        std::size_t c = 0;
        for (std::string field; std::getline(fields, field, ','); ++c) {
            ASSERT_LT(c, csv[j].size());
            EXPECT_EQ(std::strtod(field.c_str(), nullptr), csv[j][c]) << "row " << j << " column " << header[c];
        }
        EXPECT_EQ(c, csv[j].size());
    }
    const std::string attributes = Python(
        "import h5py\nf = h5py.File('run.h5', 'r')\ng = f['run_000000']\n"
        "print(g.attrs['solver'], g.attrs['end'], g.attrs['total_time'], f.attrs['simulation'], "
        "len(f.attrs['simulation_sha256']))\n"
        "print([n.decode() for n in g['names'][:]], [n.decode() for n in g['param_names'][:]])\n");
    EXPECT_NE(attributes.find("ode45 finished 2.0 oscillator.dyn 64"), std::string::npos) << attributes;
    EXPECT_NE(attributes.find("['x', 'v'] ['k', 'm']"), std::string::npos) << attributes;
}

TEST_F(H5OptionTest, ASweepWritesEveryRunAndTheSummaryIntoOneFileFromThreadsAndFromWorkers)
{
    const std::string ball = std::string(KINOVO_FIXTURE_LIBS) + "/../examples/bouncing_ball.so";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int runs;
    } cases[] = {
        {"equation file, threads", {"--jobs", "4", "--total", "1", "--sweep", "k=0.5:2:200", Fixture("oscillator.dyn")}, 200},
        {"library, worker processes",
         {"--jobs", "3", "--total", "1", "--set", "h=1", "--set", "g=9.81", "--sweep", "e=0.8:1:6", ball}, 6},
    };
    // Both cases write sweep.h5 in the same folder and the smaller sweep comes second, so groups
    // left over from the 200 runs would show in its count of 6.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--quiet", "--h5", "sweep.h5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 0) << c.what << ": " << outcome.err;
        // The last line printed asks that column 0 of the summary counts 0, 1, 2 and on, although
        // parallel runs may finish in another order.
        const std::string printed = Python(
            "import h5py\nf = h5py.File('sweep.h5', 'r')\n"
            "runs = sorted(k for k in f.keys() if k.startswith('run_'))\n"
            "print(len(runs), runs[0], runs[-1], f['summary'].shape[0], f.attrs['run_count'])\n"
            "print(all(f[r].attrs['end'] == 'finished' and len(f[r]['t']) == f[r].attrs['rows'] for r in runs))\n"
            "print([int(v) for v in f['summary'][:, 0]] == list(range(len(runs))))\n");
        // Zeros pad the index to six digits: 200 runs end at run_000199, 6 runs at run_000005. The
        // fixed width also makes the script's text sort follow the run order.
        const std::string last = "run_" + std::string(6 - std::to_string(c.runs - 1).size(), '0') +
                                 std::to_string(c.runs - 1);
        EXPECT_EQ(printed, std::to_string(c.runs) + " run_000000 " + last + " " + std::to_string(c.runs) + " " +
                               std::to_string(c.runs) + "\nTrue\nTrue\n")
            << c.what;
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename().string().rfind(".kinovo-h5-", 0), std::string::npos)
                << c.what << ": the runs' own files are removed";
        }
    }
}

TEST_F(H5OptionTest, ShardsMergeIntoWhatOneMachineWrites)
{
    const std::vector<std::string> sweep = {"--quiet", "--total", "1", "--sweep", "k=0.5:2:7", Fixture("oscillator.dyn")};
    // Puts the given options before the shared sweep, so the whole run and the shards differ only
    // in their shard and output names.
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), sweep.begin(), sweep.end());
        return extra;
    };
    ASSERT_EQ(Run(with({"--h5", "whole.h5", "--summary", "whole.csv"})).status, 0);
    // Runs are dealt out in turn: shard 0 takes 0, 3 and 6, shard 1 takes 1 and 4, shard 2 takes 2
    // and 5.
    for (int k = 0; k < 3; ++k) {
        const std::string shard = std::to_string(k);
        ASSERT_EQ(Run(with({"--shard", shard + "/3", "--h5", "part" + shard + ".h5", "--summary", "part" + shard + ".csv"}))
                      .status,
                  0);
    }
    // The parts are given out of order, so the merge has to order the runs itself.
    Outcome merged = Run({"--merge", "merged.h5", "part2.h5", "part0.h5", "part1.h5"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    // run_time is left out because the time a run takes differs between executions, and equal_nan
    // is needed because NaN does not equal itself.
    const std::string same = Python(
        "import h5py, numpy\na = h5py.File('whole.h5', 'r')\nb = h5py.File('merged.h5', 'r')\n"
        "keys = sorted(k for k in a.keys() if k.startswith('run_'))\n"
        "print(keys == sorted(k for k in b.keys() if k.startswith('run_')), len(keys))\n"
        "print(all(numpy.array_equal(a[k][d][:], b[k][d][:]) for k in keys for d in ['t', 'y', 'disc_state']))\n"
        "keep = [i for i, c in enumerate(a['summary_columns'][:]) if c != b'run_time']\n"
        "print(numpy.array_equal(a['summary'][:, keep], b['summary'][:, keep], equal_nan=True))\n");
    EXPECT_EQ(same, "True 7\nTrue\nTrue\n");
    merged = Run({"--merge", "merged.csv", "part1.csv", "part0.csv", "part2.csv"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(Lines(ReadFile(File("merged.csv"))).size(), 8u);

    // Status 3 is for inputs of the right kind whose runs do not make one whole sweep, 2 for file
    // names of the wrong kind. Neighbouring numbers print as a range: part0 alone lacks 1, 2, 4
    // and 5, hence 1-2, 4-5. The inputs are the files written above.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } refused[] = {
        {{"--merge", "out.h5", "part0.h5", "part2.h5"}, 3, "runs missing: 1, 4"},
        {{"--merge", "out.h5", "part0.h5", "part1.h5", "part2.h5", "part1.h5"}, 3, "in more than one input: 1, 4"},
        {{"--merge", "out.csv", "part0.csv"}, 3, "runs missing: 1-2, 4-5"},
        {{"--merge", "out.h5", "part0.h5", "whole.csv"}, 2, "not of the output's kind"},
        {{"--merge", "out.txt", "part0.h5"}, 2, "ending in .h5"},
    };
    for (const auto& c : refused) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, c.status) << c.args[1];
        EXPECT_TRUE(outcome.ErrHas(c.message)) << outcome.err;
        EXPECT_FALSE(fs::exists(File(c.args[1]))) << "nothing written";
    }
}

TEST_F(H5OptionTest, ASweepsFileTakesNoIndexAndNoRunGoesToStandardOutput)
{
    const std::string model = Fixture("oscillator.dyn");
    Outcome outcome = Run({"--sweep", "k=1:2:3", "--h5", "run{index}.h5", model});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.ErrHas("--h5 names one file")) << outcome.err;
    outcome = Run({"--h5", "-", model});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.ErrHas("cannot go to standard output")) << outcome.err;
}

TEST_F(H5OptionTest, ARunsEventsAreInItsGroupAsTheEventTableHasThem)
{
    const std::string ball = std::string(KINOVO_FIXTURE_LIBS) + "/../examples/bouncing_ball.so";
    const Outcome outcome = Run({"--quiet", "--total", "3", "--set", "e=0.8", "--h5", "ball.h5", "--events",
                                 "events.csv", ball});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> table = Lines(ReadFile(File("events.csv")));
    ASSERT_GT(table.size(), 3u) << "the ball bounces";
    // Rebuilds the event table as text. The kind decides the third field: the event's number for
    // kind event, otherwise the kind's own name.
    const std::string printed = Python(
        "import h5py\ng = h5py.File('ball.h5', 'r')['run_000000']\n"
        "print(','.join(c.decode() for c in g['event_columns'][:]))\n"
        "for r, k in zip(g['events'][:], g['event_kinds'][:]):\n"
        "    e = str(int(r[2])) if k == b'event' else k.decode()\n"
        "    print('%d,%s,%s,%d,%d' % (r[0], repr(float(r[1])), e, r[3], r[4]))\n");
    const std::vector<std::string> lines = Lines(printed);
    ASSERT_EQ(lines.size(), table.size()) << printed;
    EXPECT_EQ(lines[0], table[0]);
    for (std::size_t i = 1; i < table.size(); ++i) {
        // The times are compared as numbers: both texts read back exactly.
        const auto fields = [](const std::string& line) {
            // getline yields no part after a trailing comma, so a line ending in an empty field
            // comes out short and fails the count of five below.
            std::vector<std::string> parts;
            std::istringstream in(line);
            for (std::string part; std::getline(in, part, ',');) {
                parts.push_back(part);
            }
            return parts;
        };
        const std::vector<std::string> got = fields(lines[i]);
        const std::vector<std::string> want = fields(table[i]);
        ASSERT_EQ(got.size(), 5u) << lines[i];
        ASSERT_EQ(want.size(), 5u) << table[i];
        EXPECT_EQ(got[0], want[0]);
        EXPECT_EQ(std::strtod(got[1].c_str(), nullptr), std::strtod(want[1].c_str(), nullptr));
        EXPECT_EQ(got[2], want[2]);
        EXPECT_EQ(got[3], want[3]);
        EXPECT_EQ(got[4], want[4]);
    }
}

} // namespace
