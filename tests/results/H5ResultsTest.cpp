// Result files in HDF5 as other programs read them (h5py), and merging the files of a
// sharded sweep.

#include "common/PythonScript.h"
#include "equations/SimulationDyn.h"
#include "results/H5Merge.h"
#include "results/H5Results.h"
#include "simulation/DataSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kinovo::results;

// With k = 2 and m = 0.5 the acceleration is -k*x/m = -4x, so from x = 1, v = 0 the exact solution
// is x = cos(2t), v = -2 sin(2t). Rows() fills its data sets from these formulas instead of
// running a solver, so changing a value here means changing them too.
constexpr const char* kModel = "time t;\nparameters k = 2, m = 0.5;\nstates x = 1, v = 0;\n"
                               "insignals { force = -k*x; }\nanims { height = 2*x; }\n"
                               "ode { rhs[x] = v; rhs[v] = force/m; }\n";

// Gives a test its own temporary folder with the model in it and a loaded simulation. WriteRuns()
// turns Rows() and Record() into a real result file there, which the tests then read back, merge
// or hand to Python.
class H5ResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp needs the name to end in six X and overwrites them in place, so the pattern is a
        // writable string and holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "kinovo-h5-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // The stream is a temporary that closes at the end of the statement, so the model is
        // completely on disk before Load reads it.
        std::ofstream(folder / "model.dyn") << kModel;
        testing::internal::CaptureStdout();
        const bool loaded = simulation.Load((folder / "model.dyn").string());
        // The capture ends before the assertion, because a failing ASSERT returns at once and
        // would leave stdout captured.
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string File(const std::string& name) const { return (folder / name).string(); }

    // Rows of x = cos(2t) at odd times, with a mode change half way, and awkward values.
    std::unique_ptr<SDataSet> Rows(int count) const
    {
        // Two parameters, k and m, and three columns: t, x and v.
        auto dataSet = std::make_unique<SDataSet>(2, 3);
        dataSet->params = {2, 0.5};
        for (int j = 0; j < count; ++j) {
            // The tiny term pushes times off their usual values. At j = 1 it exceeds half the
            // spacing of doubles near 0.1 (about 1.4e-17), so t becomes the next double above 0.1,
            // and a file that rounds its times is found out.
            const double t = 0.1 * j + 1e-17 * j;
            // Row 3 gets a negative zero as its speed, which only a check of the sign bit tells
            // from 0. Row 0 has one as well, since -2 * sin(0) is -0.0.
            const double row[3] = {t, std::cos(2 * t), j == 3 ? -0.0 : -2 * std::sin(2 * t)};
            // With 7 rows, count / 2 is 3: rows 0 to 2 are in mode 0 and rows 3 to 6 in mode 1.
            dataSet->AppendRow(row, j < count / 2 ? 0 : 1);
        }
        return dataSet;
    }

    // Two records made with the same run count are equal, as shards of one sweep must be. The
    // count also ends the sweep text, for example k=1:2:6.
    static FileRecord Record(long runs)
    {
        FileRecord record;
        record.simulation = "model.dyn";
        record.simulationSha256 = std::string(64, 'a');
        record.version = "0.1.0";
        record.runCount = runs;
        record.sweptNames = {"k"};
        record.sweep = "k=1:2:" + std::to_string(runs);
        return record;
    }

    // Writes the runs in the order of the indices given, then the summary in that same order, then
    // closes the file. A failed ASSERT in here leaves only this function, and the calling test
    // goes on.
    void WriteRuns(const std::string& path, const std::vector<long>& indices, long runCount, int rows = 7)
    {
        H5ResultFile file(path, Record(runCount));
        ASSERT_TRUE(file.Valid());
        std::string error;
        RunRecord run{"ode45", 1e-8, 1e-6, 0.1, 0.6, "finished", 12, 1, 80, 0, 0.002};
        for (long index : indices) {
            // The run's outputs are computed from the simulation's current DataSet.
            simulation.dataSets.clear();
            // The row count grows with the index, so a run can be recognised by its length: with
            // the default of 7, run 3 has 10 rows.
            simulation.dataSets.push_back(Rows(rows + static_cast<int>(index)));
            simulation.SetCurrentDataSet(0);
            ASSERT_TRUE(file.WriteRun(index, simulation, *simulation.dataSets[0], run, index == 0, error)) << error;
        }
        std::vector<std::vector<std::string>> summary;
        for (long index : indices) {
            // The k of a run is 1 + index, so index 4 gives the row 4, 5, finished, 12.
            summary.push_back({std::to_string(index), std::to_string(1 + index), "finished", "12"});
        }
        ASSERT_TRUE(file.WriteSummary({"index", "k", "end", "steps"}, summary, error)) << error;
        ASSERT_TRUE(file.Close(error)) << error;
    }

    std::string Python(const std::string& script) const { return kinovo::test::PythonOutput(script, folder.string()); }

    fs::path folder;
    SSimulationDyn simulation;
};

TEST_F(H5ResultsTest, H5pyReadsTheRowsBitForBitWithNamesModesAndAttributes)
{
    WriteRuns(File("run.h5"), {0}, 1);
    std::ostringstream expected;
    const std::unique_ptr<SDataSet> rows = Rows(7);
    for (int j = 0; j < 7; ++j) {
        const double* row = rows->rows[static_cast<std::size_t>(j)];
        char line[200];
        // %a prints a double exactly in hexadecimal, so nothing is lost on the way through text.
        // The mode repeats the rule of Rows(7), which changes at row 3.
        std::snprintf(line, sizeof line, "%a %a %a %d\n", row[0], row[1], row[2], j < 3 ? 0 : 1);
        expected << line;
    }
    const std::string output = Python(
        "import h5py\n"
        "f = h5py.File(\"" + File("run.h5") + "\", \"r\")\n"
        "g = f[\"run_000000\"]\n"
        "for t, y, m in zip(g[\"t\"][:], g[\"y\"][:], g[\"disc_state\"][:]):\n"
        "    print(float(t).hex(), float(y[0]).hex(), float(y[1]).hex(), int(m))\n"
        "print([n.decode() if isinstance(n, bytes) else n for n in g[\"names\"][:]])\n"
        "print(list(g[\"params\"][:]), list(g[\"initial_states\"][:]))\n"
        "print(g.attrs[\"solver\"], g.attrs[\"end\"], g.attrs[\"rows\"], g.attrs[\"steps\"], g.attrs[\"reltol\"])\n"
        "print(f.attrs[\"simulation\"], f.attrs[\"run_count\"], list(g[\"anims\"][:2, 0]))\n");
    // Python prints hex floats as 0x1.8p+0 and C as 0x1.8p+0: compare by value.
    std::istringstream lines(output);
    std::istringstream want(expected.str());
    for (int j = 0; j < 7; ++j) {
        std::string got, wanted;
        std::getline(lines, got);
        std::getline(want, wanted);
        double a[3], b[3];
        // The two start values differ, so modes that were not read could not pass as equal.
        int modeA = -1, modeB = -2;
        ASSERT_EQ(std::sscanf(got.c_str(), "%la %la %la %d", &a[0], &a[1], &a[2], &modeA), 4) << output;
        ASSERT_EQ(std::sscanf(wanted.c_str(), "%la %la %la %d", &b[0], &b[1], &b[2], &modeB), 4);
        for (int c = 0; c < 3; ++c) {
            // Needed beside the comparison of values, because -0.0 == 0.0 holds.
            EXPECT_EQ(std::signbit(a[c]), std::signbit(b[c]));
            EXPECT_EQ(a[c], b[c]) << "row " << j;
        }
        EXPECT_EQ(modeA, modeB);
    }
    // The seven row lines are used up by now, so this takes what the script printed after its
    // loop.
    std::string rest((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    EXPECT_NE(rest.find("['x', 'v']"), std::string::npos) << rest;
    // The initial speed is expected as -0.0, which is the speed in row 0 of the data set; the
    // model's own start value is plain 0.
    EXPECT_NE(rest.find("[2.0, 0.5] [1.0, -0.0]"), std::string::npos) << rest;
    EXPECT_NE(rest.find("ode45 finished 7 12 1e-06"), std::string::npos) << rest;
    // The height is 2*x, so the first two rows give 2 * cos(0) = 2 and 2 * cos(0.2) = 1.9601...
    EXPECT_NE(rest.find("model.dyn 1 [2.0, 1.9601"), std::string::npos) << "anims computed per row: " << rest;
}

TEST_F(H5ResultsTest, AResultFileReadsBackItsRunsAndSummary)
{
    // The indices are out of order on purpose: the runs come back sorted as 1, 2, 4, while the
    // summary keeps the order of writing and still begins with run 4. The run count 6 is that of
    // the whole sweep, so a file holding three runs of it is readable.
    WriteRuns(File("shard.h5"), {4, 1, 2}, 6);
    ResultFileContents contents;
    std::string error;
    ASSERT_TRUE(ReadResultFile(File("shard.h5"), contents, error)) << error;
    EXPECT_EQ(contents.runs, (std::vector<long>{1, 2, 4}));
    EXPECT_EQ(contents.record.runCount, 6);
    EXPECT_EQ(contents.record.sweptNames, std::vector<std::string>{"k"});
    ASSERT_EQ(contents.summaryRows.size(), 3u);
    EXPECT_EQ(contents.summaryRows[0], (std::vector<std::string>{"4", "5", "finished", "12"}));

    std::ofstream(File("text.h5")) << "not hdf5";
    EXPECT_FALSE(ReadResultFile(File("text.h5"), contents, error));
    EXPECT_NE(error.find("no HDF5 file"), std::string::npos) << error;
}

TEST_F(H5ResultsTest, ShardsMergeIntoOneFileInIndexOrder)
{
    WriteRuns(File("a.h5"), {0, 2}, 4);
    // The second shard is out of order within itself and its runs interleave with the first, so
    // joining the files end to end would not give 0, 1, 2, 3.
    WriteRuns(File("b.h5"), {3, 1}, 4);
    const MergeReport report = MergeResultFiles(File("all.h5"), {File("a.h5"), File("b.h5")});
    ASSERT_TRUE(report.Merged()) << report.error;
    ResultFileContents merged;
    std::string error;
    ASSERT_TRUE(ReadResultFile(File("all.h5"), merged, error)) << error;
    EXPECT_EQ(merged.runs, (std::vector<long>{0, 1, 2, 3}));
    ASSERT_EQ(merged.summaryRows.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(merged.summaryRows[i][0], std::to_string(i));
        // Each row whole, its text column as well as its numbers.
        EXPECT_EQ(merged.summaryRows[i],
                  (std::vector<std::string>{std::to_string(i), std::to_string(1 + i), "finished", "12"}));
    }
    // The lengths 7 + index show that the rows went with their run and were not merely renumbered.
    const std::string rows = Python("import h5py\nf = h5py.File(\"" + File("all.h5") +
                                    "\", \"r\")\nprint([len(f[\"run_%06d\" % i][\"t\"]) for i in range(4)])\n");
    EXPECT_NE(rows.find("[7, 8, 9, 10]"), std::string::npos) << rows;
}

TEST_F(H5ResultsTest, MergingRefusesMissingDoubledAndForeignShards)
{
    WriteRuns(File("a.h5"), {0, 1}, 6);
    // Of the indices 0 to 5, run 1 is now in both shards and 2, 3 and 5 are in neither. Both lists
    // are reported from a single merge, and no output file is left behind.
    WriteRuns(File("b.h5"), {1, 4}, 6);
    MergeReport report = MergeResultFiles(File("out.h5"), {File("a.h5"), File("b.h5")});
    EXPECT_EQ(report.missing, (std::vector<long>{2, 3, 5}));
    EXPECT_EQ(report.doubled, (std::vector<long>{1}));
    EXPECT_EQ(IndexRanges(report.missing), "2-3, 5");
    EXPECT_FALSE(fs::exists(File("out.h5")));

    {
        // This record differs from that of a.h5 in the hash alone, with the same run count and
        // sweep. The block ends before the merge, so the file object is gone by then.
        FileRecord other = Record(6);
        other.simulationSha256 = std::string(64, 'b');
        H5ResultFile file(File("other.h5"), other);
        std::string error;
        ASSERT_TRUE(file.Close(error)) << error;
    }
    report = MergeResultFiles(File("out.h5"), {File("a.h5"), File("other.h5")});
    EXPECT_NE(report.error.find("another simulation or sweep"), std::string::npos) << report.error;
    EXPECT_FALSE(fs::exists(File("out.h5")));
}

TEST_F(H5ResultsTest, SummaryCsvFilesMergeByIndex)
{
    std::ofstream(File("s0.csv")) << "index,k,end\n0,1,finished\n2,3,finished\n";
    std::ofstream(File("s1.csv")) << "index,k,end\n1,2,finished\n3,4,step too small\n";
    // The later shard is named first, so the sorted output cannot come from the order of the
    // arguments.
    MergeReport report = MergeSummaryFiles(File("all.csv"), {File("s1.csv"), File("s0.csv")});
    ASSERT_TRUE(report.Merged()) << report.error;
    std::ifstream in(File("all.csv"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "index,k,end\n0,1,finished\n1,2,finished\n2,3,finished\n3,4,step too small\n");

    std::ofstream(File("gap.csv")) << "index,k,end\n5,6,finished\n";
    report = MergeSummaryFiles(File("out.csv"), {File("s0.csv"), File("gap.csv")});
    // These CSV files carry no run count. With indices 0, 2 and 5 present, the gaps below the
    // highest one are reported: 1, 3 and 4.
    EXPECT_EQ(report.missing, (std::vector<long>{1, 3, 4}));
    std::ofstream(File("wide.csv")) << "index,k,m,end\n1,2,3,finished\n";
    report = MergeSummaryFiles(File("out.csv"), {File("s0.csv"), File("wide.csv")});
    EXPECT_NE(report.error.find("other columns"), std::string::npos) << report.error;
    EXPECT_FALSE(fs::exists(File("out.csv")));
}

} // namespace
