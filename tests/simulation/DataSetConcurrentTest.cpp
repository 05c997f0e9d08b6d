// Reading rows while another thread appends them. Run under ThreadSanitizer (the tsan
// preset) these tests show that the hand-over needs no lock.

#include "SimulationTestSupport.h"
#include "simulation/DataSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The values stay whole numbers up to 119998, which a double holds exactly, so the tests can
// compare them with ==.
constexpr std::size_t kRows = 60000;

// Row j is [j, -j, 2j] with discrete state j % 5.
void AppendRows(SStateSet& set)
{
    for (std::size_t j = 0; j < kRows; ++j) {
        const double states[] = {-1.0 * j, 2.0 * j};
        set.AppendRow(static_cast<double>(j), states, static_cast<int>(j % 5));
    }
}

} // namespace

TEST(DataSetConcurrent, ReaderSeesOnlyCompleteRowsWhileAWriterAppends)
{
    SStateSet set(3);
    std::atomic<bool> started{false};
    std::thread writer([&] {
        started.store(true);
        AppendRows(set);
    });
    // Waits until the writer thread is running, so that the reading below has a chance to overlap
    // with the appending.
    while (!started.load()) {
    }

    std::size_t seen = 0;
    std::size_t badRows = 0;
    const double* firstRow = nullptr;
    while (seen < kRows) {
        // The row count is taken first and the discrete states are checked against it afterwards.
        // In the other order the writer could add rows between the two calls and the comparison
        // would mean nothing.
        const std::size_t count = set.rows.size();
        ASSERT_EQ(set.discStates.size() >= count, true);
        for (std::size_t j = seen; j < count; ++j) {
            const double* row = set.rows[j];
            if (row[0] != static_cast<double>(j) || row[1] != -1.0 * j || row[2] != 2.0 * j ||
                set.discStates[j] != static_cast<int>(j % 5))
                ++badRows;
        }
        if (count > 0 && !firstRow)
            firstRow = set.rows[0];
        // Looks at row 0 again on each pass: neither its address nor its time may change while the
        // storage grows.
        if (firstRow && (set.rows[0] != firstRow || firstRow[0] != 0.0))
            ++badRows;
        seen = count;
    }
    writer.join();
    EXPECT_EQ(badRows, 0u);
    EXPECT_EQ(set.rows.size(), kRows);
}

TEST(DataSetConcurrent, RangesFollowAGrowingCurrentDataSet)
{
    kinovo::test::NamedSimulation simulation({}, {"t", "x", "y"});
    ASSERT_TRUE(simulation.Load(""));
    SDataSet& target = *simulation.CurrentDataSet();

    std::thread writer([&] { AppendRows(target); });
    // Ends only when the ranges cover all kRows rows, so no further update is needed after the
    // join.
    while (simulation.rangedRows < static_cast<int>(kRows))
        simulation.UpdateRanges();
    writer.join();

    // The ranges leave out the time column: index 0 is x, which falls from 0 to -59999, and index
    // 1 is y, which rises from 0 to 119998.
    EXPECT_EQ(simulation.stateMin[0], -1.0 * (kRows - 1));
    EXPECT_EQ(simulation.stateMax[0], 0.0);
    EXPECT_EQ(simulation.stateMin[1], 0.0);
    EXPECT_EQ(simulation.stateMax[1], 2.0 * (kRows - 1));
}
