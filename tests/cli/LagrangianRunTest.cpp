// Runs of equation files whose equations come from energies: against the same mechanisms
// written by hand, the energy they keep, and the plain file --print-equations writes.

#include "cli/RunnerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace kinovo::test;

// Runs models whose equations are derived from energies and compares the resulting CSV rows with
// hand-written counterparts, with their own starting energy, or with the plain file that
// --print-equations writes. Mechanism() gives the path of a fixture, and Rows() runs a model and
// returns its numbers together with the column names. The tests look columns up by name or first
// make sure that two headers agree, then compare cell by cell. Faulty equation files and wrong
// usage are checked through the exit status and the error text.
std::string Mechanism(const std::string& name)
{
    return std::string(KINOVO_FIXTURES) + "/equations/lagrangian/" + name + ".dyn";
}

class LagrangianRunTest : public RunnerTest {
protected:
    // The rows of a run of `model` with `options`, written as CSV.
    std::vector<std::vector<double>> Rows(const std::string& model, std::vector<std::string> options,
                                          std::vector<std::string>& header) const
    {
        // Options is a copy, so the caller's list can be reused for a second model. Each call
        // overwrites run.csv; the rows are already in memory by then, so two runs can be compared.
        options.insert(options.end(), {"--quiet", "--csv", File("run.csv"), model});
        const Outcome outcome = Run(options);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return CsvRows(ReadFile(File("run.csv")), header);
    }
};

TEST_F(LagrangianRunTest, RunsFollowTheHandWrittenMassMatrixFiles)
{
    for (const char* name : {"pendulum", "double_pendulum", "cart_pendulum", "rotating_pivot"}) {
        SCOPED_TRACE(name);
        // The tolerances lie far below the 1e-7 allowed further down, so that a larger difference
        // points to the equations rather than to the integration error.
        const std::vector<std::string> options{"--total", "4", "--reltol", "1e-10", "--abstol", "1e-12"};
        std::vector<std::string> header, handHeader;
        const auto rows = Rows(Mechanism(std::string(name) + "_energies"), options, header);
        const auto handRows = Rows(Mechanism(std::string(name) + "_mass"), options, handHeader);
        ASSERT_EQ(header, handHeader);
        // Four seconds in steps of 0.05 make 80 intervals, and the starting row makes 81.
        ASSERT_EQ(rows.size(), 81u);
        ASSERT_EQ(rows.size(), handRows.size());
        // The largest absolute difference over all cells, the time column included.
        double worst = 0.0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = 0; j < rows[i].size(); ++j)
                worst = std::max(worst, std::fabs(rows[i][j] - handRows[i][j]));
        EXPECT_LT(worst, 1e-7);
    }
}

TEST_F(LagrangianRunTest, ConservativeMechanismsKeepTheirEnergy)
{
    // Must match the --reltol text passed to the run below, as the permitted drift is derived from
    // it: a starting energy of -10 allows 100 * 1e-6 * 10 = 0.001.
    constexpr double relTol = 1e-6;
    for (const char* name : {"pendulum_energies", "double_pendulum_energies"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> header;
        const auto rows = Rows(Mechanism(name), {"--total", "10", "--reltol", "1e-6", "--outputs"}, header);
        // If no column is called energy, find() returns the end and the index equals
        // header.size(), which the next assertion catches before the index is used.
        const auto column = std::find(header.begin(), header.end(), "energy") - header.begin();
        ASSERT_LT(static_cast<std::size_t>(column), header.size());
        ASSERT_EQ(rows.size(), 201u);
        const double start = rows.front()[static_cast<std::size_t>(column)];
        double drift = 0.0;
        for (const auto& row : rows)
            drift = std::max(drift, std::fabs(row[static_cast<std::size_t>(column)] - start));
        EXPECT_LE(drift, 100 * relTol * std::fabs(start));
        EXPECT_GT(drift, 0.0); // the rows do move
    }
}

TEST_F(LagrangianRunTest, PrintEquationsWritesAPlainFileThatRunsToTheSameRows)
{
    const std::string model = Mechanism("cart_pendulum_energies");
    // Standard output goes straight into plain.dyn, so whatever is printed there must itself be a
    // valid model.
    const Outcome printed = RunWithStdout({"--print-equations", model}, File("plain.dyn"));
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.err, "");
    const std::string text = ReadFile(File("plain.dyn"));
    EXPECT_EQ(text.find("lagrangian"), std::string::npos);
    EXPECT_NE(text.find("mass[v][w] = "), std::string::npos) << text;

    // Printing the plain file once more must change nothing: the output is already in its final
    // form.
    const Outcome again = RunWithStdout({"--print-equations", File("plain.dyn")}, File("again.dyn"));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFile(File("again.dyn")), text);

    std::vector<std::string> header, plainHeader;
    const auto rows = Rows(model, {"--total", "3"}, header);
    const auto plainRows = Rows(File("plain.dyn"), {"--total", "3"}, plainHeader);
    EXPECT_EQ(plainHeader, header);
    ASSERT_EQ(plainRows.size(), rows.size());
    // The tolerance is relative to each cell: 2.0 may differ by 2e-12, while a 0 must be met
    // exactly.
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j)
            EXPECT_NEAR(plainRows[i][j], rows[i][j], 1e-12 * std::fabs(rows[i][j])) << i << ", " << j;
}

TEST_F(LagrangianRunTest, PrintEquationsReportsWhatItCannotPrint)
{
    // The block gives a velocity but no kinetic energy. It stands on the second line of the file,
    // hence the (2) in the expected message.
    WriteFile("broken.dyn", "states q, w;\nlagrangian { velocity[q] = w; }\n");
    const Outcome broken = Run({"--print-equations", File("broken.dyn")});
    EXPECT_EQ(broken.status, 2);
    // Standard output may be redirected into a model file, so a failed print must leave nothing on
    // it.
    EXPECT_EQ(broken.out, "");
    EXPECT_TRUE(broken.ErrHas("broken.dyn(2) : error 212: Missing kinetic energy \"kinetic\"")) << broken.err;

    const Outcome missing = Run({"--print-equations", File("nowhere.dyn")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.ErrHas("cannot open the equation file")) << missing.err;

    // Neither model.so nor p.qvp is created by this test, so the complaint about the kind of file
    // has to come before any attempt to open it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--print-equations", "model.so"},
                                                  std::vector<std::string>{"--print-equations", "--project", "p.qvp"}}) {
        const Outcome usage = Run(args);
        EXPECT_EQ(usage.status, 2);
        EXPECT_TRUE(usage.ErrHas("--print-equations needs an equation file (.dyn)")) << usage.err;
    }
}

TEST_F(LagrangianRunTest, TheBundledDoublePendulumRuns)
{
    const std::string example = std::string(KINOVO_EXAMPLES) + "/double_pendulum";
    const Outcome outcome = Run({"--project", example + "/double_pendulum.qvp", "--tree", "--outputs", "--csv",
                                 File("run.csv")},
                                example);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("MODULE double_pendulum"), std::string::npos);
    std::vector<std::string> header;
    const auto rows = CsvRows(ReadFile(File("run.csv")), header);
    ASSERT_GE(header.size(), 5u);
    // Only the first five names are compared, because further columns such as energy follow them.
    // The size check above keeps begin() + 5 within the header.
    EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 5),
              (std::vector<std::string>{"t", "q1", "q2", "w1", "w2"}));
    ASSERT_EQ(rows.size(), 1001u);
    // Joint friction and no torque: the energy only falls, and slowly.
    const auto energy = static_cast<std::size_t>(std::find(header.begin(), header.end(), "energy") - header.begin());
    ASSERT_LT(energy, header.size());
    // Together the two limits require a positive starting energy: from 40, the last row must lie
    // between 20 and 40.
    EXPECT_LT(rows.back()[energy], rows.front()[energy]);
    EXPECT_GT(rows.back()[energy], 0.5 * rows.front()[energy]);
}

} // namespace
