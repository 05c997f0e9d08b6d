// A run with mode transitions saved to every result file and read back: every row, the
// mode of every row and the names come back.

#include "cli/RunnerHarness.h"
#include "document/MatFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kinovo::test;

// What a result file gives back: the names of the states (time first), and per row the
// time, the states and the mode.
struct ReadBack {
    // The three lists go together by index: names[c] labels column c of each row, and modes[i]
    // belongs to rows[i]. The mode is kept out of `rows` and `names`, whichever file it was read
    // from.
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    std::vector<int> modes;
};

ReadBack FromCsv(const std::string& text)
{
    ReadBack back;
    back.rows = CsvRows(text, back.names);
    EXPECT_EQ(back.names.back(), "disc_state");
    // The mode is the last CSV column. It is taken off the header and off each row, so that both
    // keep only the time and the states.
    back.names.pop_back();
    for (auto& row : back.rows) {
        back.modes.push_back(static_cast<int>(row.back()));
        row.pop_back();
    }
    return back;
}

ReadBack FromQvd(const std::string& text)
{
    ReadBack back;
    const std::vector<std::string> lines = Lines(text);
    EXPECT_GE(lines.size(), 3u);
    // The names are on the third line and the rows follow from the fourth. With fewer lines at()
    // throws, which ends the test as a failure.
    std::istringstream names(lines.at(2));
    for (std::string name; names >> name;) {
        back.names.push_back(name);
    }
    EXPECT_EQ(back.names.back(), "disc_state");
    back.names.pop_back();
    // The rows end where the file's sections (the event records) begin.
    for (std::size_t i = 3; i < lines.size() && lines[i].rfind('#', 0) != 0; ++i) {
        std::istringstream fields(lines[i]);
        std::vector<double> row;
        for (double value; fields >> value;) {
            row.push_back(value);
        }
        back.modes.push_back(static_cast<int>(row.back()));
        row.pop_back();
        back.rows.push_back(row);
    }
    return back;
}

ReadBack FromMat(const std::string& path)
{
    ReadBack back;
    kinovo::MatResult mat;
    EXPECT_TRUE(kinovo::ReadMatFile(path, mat));
    back.names = mat.names;
    // The MAT file keeps the time apart from the states, so its name and values are put in front
    // here to match the CSV layout.
    back.names.insert(back.names.begin(), "t");
    for (std::size_t i = 0; i < mat.t.size(); ++i) {
        std::vector<double> row{mat.t[i]};
        // `y` holds the states row after row in one flat list. With the ball's two states, row 1
        // is y[2] and y[3].
        row.insert(row.end(), mat.y.begin() + static_cast<long>(i * mat.stateCount),
                   mat.y.begin() + static_cast<long>((i + 1) * mat.stateCount));
        back.rows.push_back(row);
        back.modes.push_back(static_cast<int>(mat.discState[i]));
    }
    EXPECT_EQ(mat.paramNames, (std::vector<std::string>{"g", "e", "r"}));
    EXPECT_EQ(mat.params, (std::vector<double>{9.81, 0.9, 0.1}));  // r from the library's defaults
    return back;
}

class ResultFilesTest : public RunnerTest {
protected:
    const std::string ball = std::string(KINOVO_FIXTURE_LIBS) + "/../examples/bouncing_ball.so";
};

TEST_F(ResultFilesTest, ABouncingBallsRunReadsBackFromEveryFileWithItsModes)
{
    // One run writes all the files, so any difference found below comes from writing or reading
    // them and not from a second integration.
    const Outcome run = Run({"--set", "h=1", "--set", "g=9.81", "--set", "e=0.9", "--total", "3", "--csv", "run.csv",
                             "--qvd", "run.qvd", "--mat", "run.mat", "--save-project", "run.qvp", ball});
    ASSERT_EQ(run.status, 0) << run.err;
    const ReadBack reference = FromCsv(ReadFile(File("run.csv")));
    ASSERT_GT(reference.rows.size(), 60u);
    // Dropped at mode 0, in mode 1 from the first bounce on.
    EXPECT_EQ(reference.modes.front(), 0);
    EXPECT_EQ(reference.modes.back(), 1);

    const struct {
        const char* name;
        // Each reader runs only when the loop calls it, inside that file's trace. A tolerance of 0
        // demands equal values. Rounding to 6 digits is off by at most 5e-6 of the value, for
        // example 0.00005 at 12.3456, which 1e-5 leaves room for.
        std::function<ReadBack()> read;
        double tolerance;  // the dataset file keeps 6 significant digits
    } files[] = {
        {"MAT file", [&] { return FromMat(File("run.mat")); }, 0.0},
        {"dataset file", [&] { return FromQvd(ReadFile(File("run.qvd"))); }, 1e-5},
        {"project reopened",
         [&] {
             // With --no-run nothing is integrated, so the CSV holds the rows stored in the
             // project. The project names the ball's library, which needs --trust-library to be
             // run without a recorded answer.
             const Outcome reopened = Run({"--trust-library", "--project", "run.qvp", "--no-run", "--csv", "again.csv"});
             EXPECT_EQ(reopened.status, 0) << reopened.err;
             return FromCsv(ReadFile(File("again.csv")));
         },
         0.0},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const ReadBack back = file.read();
        EXPECT_EQ(back.names, (std::vector<std::string>{"t", "h", "v"}));
        // A fatal check, because the loops below index both lists by the same row.
        ASSERT_EQ(back.rows.size(), reference.rows.size());
        EXPECT_EQ(back.modes, reference.modes);
        for (std::size_t j = 0; j < back.rows.size(); ++j) {
            ASSERT_EQ(back.rows[j].size(), 3u) << j;
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_NEAR(back.rows[j][c], reference.rows[j][c],
                            file.tolerance * std::max(1.0, std::abs(reference.rows[j][c])))
                    << "row " << j << " column " << c;
            }
        }
    }
}

} // namespace
