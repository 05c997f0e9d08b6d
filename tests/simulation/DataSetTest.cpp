/*
 * Exercises simulation data sets: rows of doubles with the time in column 0, a discrete state kept
 * beside each row, and the binary record that carries them. Store and Load run a data set through
 * Serialize to and from a byte string, while Record writes fields by hand, so the layout and
 * damaged input can be checked independently of Serialize. Further tests cover the chunked row
 * storage below the sets, lists of data sets, heap use per row and the spacing computed from the
 * row times.
 */
#include "simulation/Archive.h"
#include "simulation/DataSet.h"
#include "simulation/RowStorage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using kinovo::Archive;
using kinovo::ArchiveError;
using kinovo::ArchiveReader;
using kinovo::ArchiveWriter;
using testing::ElementsAre;
using testing::MatchesRegex;

namespace {

// MatchesRegex compares the whole string, so a comment with anything before or after the time
// stamp fails. The classes and counts need POSIX extended syntax.
constexpr const char* kTimeStamp = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

// Copies row j so that a matcher can compare it as a whole. A row is a bare pointer without a
// length: columnCount supplies the end, and j must be below rows.size().
std::vector<double> RowValues(const SStateSet& set, std::size_t j)
{
    return std::vector<double>(set.rows[j], set.rows[j] + set.columnCount);
}

// The parameter cannot be const, because the same Serialize also reads; the Archive's writer or
// reader decides the direction.
std::string Store(SDataSet& dataSet)
{
    std::ostringstream out;
    ArchiveWriter writer(out);
    Archive archive(writer);
    dataSet.Serialize(archive);
    return out.str();
}

// Rows are added to those the data set already holds, and a record that cannot be read leaves
// through ArchiveError.
void Load(SDataSet& dataSet, const std::string& bytes)
{
    ArchiveReader reader(bytes.data(), bytes.size());
    Archive archive(reader);
    dataSet.Serialize(archive);
}

// Builds a record field by field, so that a test can write counts that lie.
std::string Record(std::function<void(ArchiveWriter&)> fields)
{
    // The callback chooses each field and its order; nothing here checks that a count matches what
    // follows it.
    std::ostringstream out;
    ArchiveWriter writer(out);
    fields(writer);
    return out.str();
}

// Two rows of (t, x), parameters {2.5}, dt 0.1, comment "run A".
std::unique_ptr<SDataSet> SmallDataSet()
{
    auto dataSet = std::make_unique<SDataSet>(1, 2);
    const double params[] = {2.5};
    const double first[] = {0.0, 1.0};
    dataSet->Reset(0.1, params, first, 3);
    // With the time passed apart, the array holds just the columnCount - 1 = 1 remaining value.
    // The temporary vector dies at the end of the statement, so AppendRow has to copy the value.
    dataSet->AppendRow(0.1, std::vector<double>{1.5}.data(), 4);
    dataSet->SetComment("run A");
    return dataSet;
}

} // namespace

TEST(DataSet, CreateGivesZeroParametersAndATimeStampComment)
{
    SDataSet dataSet(3, 4);
    EXPECT_THAT(dataSet.params, ElementsAre(0.0, 0.0, 0.0));
    EXPECT_EQ(dataSet.columnCount, 4);
    EXPECT_TRUE(dataSet.rows.empty());
    EXPECT_TRUE(dataSet.discStates.empty());
    EXPECT_THAT(dataSet.comment, MatchesRegex(kTimeStamp));

    // Without arguments there are no parameters and no columns; Load later takes the width from
    // the record.
    SDataSet empty;
    EXPECT_TRUE(empty.params.empty());
    EXPECT_EQ(empty.columnCount, 0);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_THAT(empty.comment, MatchesRegex(kTimeStamp));
}

TEST(DataSet, SetCommentWithAndWithoutText)
{
    SDataSet dataSet(0, 1);
    dataSet.SetComment("first try");
    EXPECT_EQ(dataSet.comment, "first try");
    // Leaving out the text replaces the earlier comment by a new time stamp instead of clearing
    // it.
    dataSet.SetComment();
    EXPECT_THAT(dataSet.comment, MatchesRegex(kTimeStamp));
}

TEST(DataSet, ResetStartsOverWithTheGivenStateAndParameters)
{
    SDataSet dataSet(1, 3);
    // Five rows go in first, so that a Reset that merely appended would leave six rows instead of
    // one.
    for (int i = 0; i < 5; ++i)
        dataSet.AppendRow(std::vector<double>{1.0 * i, 2, 3}.data(), 9);

    const double params[] = {4, 5, 6};
    const double state[] = {0.5, 1.5, 2.5, 99.0}; // longer than a row: only 3 values are taken
    // The discrete state 7 goes to two places: the first row's entry in discStates and
    // startDiscState.
    dataSet.Reset(0.02, params, state, 7);

    ASSERT_EQ(dataSet.rows.size(), 1u);
    EXPECT_THAT(RowValues(dataSet, 0), ElementsAre(0.5, 1.5, 2.5));
    EXPECT_EQ(dataSet.discStates.size(), 1u);
    EXPECT_EQ(dataSet.discStates[0], 7);
    EXPECT_THAT(dataSet.params, ElementsAre(4, 5, 6));
    EXPECT_EQ(dataSet.dt, 0.02);
    EXPECT_EQ(dataSet.startDiscState, 7);

    // Two values cannot fill a row of three columns, so Reset has to refuse them rather than read
    // past the end.
    const double tooShort[] = {1.0, 2.0};
    EXPECT_THROW(dataSet.Reset(0.1, params, tooShort, 0), std::invalid_argument);
}

TEST(DataSet, RowsKeepValuesAndAddressesAcrossChunks)
{
    SStateSet set(3);
    const std::size_t count = 5000; // several chunks
    // Each address is noted right after its row is appended and compared once all 5000 are in.
    // Storage that moved rows while growing, as one plain vector would, fails here; code holding
    // row pointers during a run depends on this.
    std::vector<const double*> addresses;
    for (std::size_t j = 0; j < count; ++j) {
        // Width 3 means the time plus two states. The values differ from row to row and the
        // discrete state cycles through 0 to 6, so mixed-up rows or states show.
        const double states[] = {2.0 * j, -1.0 * j};
        set.AppendRow(0.01 * j, states, static_cast<int>(j % 7));
        addresses.push_back(set.rows[j]);
    }
    ASSERT_EQ(set.rows.size(), count);
    ASSERT_EQ(set.discStates.size(), count);
    for (std::size_t j = 0; j < count; ++j) {
        ASSERT_EQ(set.rows[j], addresses[j]) << j;
        // The matcher compares doubles exactly, which works because both sides evaluate the same
        // expressions and storing a double does not round it.
        ASSERT_THAT(RowValues(set, j), ElementsAre(0.01 * j, 2.0 * j, -1.0 * j)) << j;
        ASSERT_EQ(set.discStates[j], static_cast<int>(j % 7)) << j;
    }
    EXPECT_EQ(set.rows.back(), set.rows[count - 1]);

    set.Clear();
    EXPECT_TRUE(set.rows.empty());
    EXPECT_TRUE(set.discStates.empty());
    // This overload takes a complete row, time included. Clear keeps the width, so rows can follow
    // at once, and negative discrete states are stored unchanged.
    set.AppendRow(std::vector<double>{1, 2, 3}.data(), -4);
    EXPECT_THAT(RowValues(set, 0), ElementsAre(1, 2, 3));
    EXPECT_EQ(set.discStates[0], -4);
}

TEST(RowStorage, TruncatedRowsMakeRoomForRowsOfAnyWidth)
{
    kinovo::RowStorage storage;
    storage.SetWidth(2);
    for (int j = 0; j < 40; ++j)
        storage.Append(std::vector<double>{1.0 * j, -1.0 * j}.data(), j);

    // Keeps the first row and drops the other 39; the next append therefore becomes row 1.
    storage.TruncateTo(1);
    EXPECT_THROW(storage.SetWidth(3), std::logic_error); // a row is still there
    storage.Append(std::vector<double>{7, 8}.data(), 9);  // reuses the kept memory
    ASSERT_EQ(storage.Size(), 2u);
    EXPECT_EQ(storage.Row(1)[1], 8);
    EXPECT_EQ(storage.DiscState(1), 9);

    storage.TruncateTo(0);
    storage.SetWidth(3); // no rows left: the kept chunks of width 2 give way
    for (int j = 0; j < 40; ++j)
        storage.Append(std::vector<double>{1.0 * j, 2.0 * j, 3.0 * j}.data(), -j);
    ASSERT_EQ(storage.Size(), 40u);
    // First, middle and last row stand for the 40, which now have three columns each.
    for (std::size_t j : {0u, 17u, 39u}) {
        EXPECT_THAT(std::vector<double>(storage.Row(j), storage.Row(j) + 3), ElementsAre(1.0 * j, 2.0 * j, 3.0 * j))
            << j;
        // The cast comes before the minus sign: negating the unsigned j would wrap around instead
        // of giving -17 for row 17.
        EXPECT_EQ(storage.DiscState(j), -static_cast<int>(j)) << j;
    }
}

TEST(DataSet, OneColumnRowsHoldOnlyTheTime)
{
    SStateSet set(1);
    // With one column there are no states after the time, so nothing is read through the pointer
    // and null is allowed.
    set.AppendRow(0.25, nullptr, 1);
    set.AppendRow(std::vector<double>{0.5}.data(), 2);
    ASSERT_EQ(set.rows.size(), 2u);
    EXPECT_EQ(set.rows[0][0], 0.25);
    EXPECT_EQ(set.rows[1][0], 0.5);
}

TEST(DataSet, RecordLayoutIsExact)
{
    auto dataSet = SmallDataSet();
    // The order is parameter count, parameters, row count, column count, dt, comment, then the
    // rows one after another with the time first. Changing it makes existing records unreadable.
    const std::string expected = Record([](ArchiveWriter& w) {
        w.WriteInt32(1);
        w.WriteFloat64(2.5);
        w.WriteInt32(2);
        w.WriteInt32(2);
        w.WriteFloat64(0.1);
        w.WriteString("run A");
        for (double v : {0.0, 1.0, 0.1, 1.5})
            w.WriteFloat64(v);
    });
    EXPECT_EQ(Store(*dataSet), expected);
    // The string "run A" takes 6 bytes, one for its length and five for the text. The four row
    // values take 32, which makes 66 bytes in all.
    EXPECT_EQ(expected.size(), 4 + 8 + 4 + 4 + 8 + 6 + 4 * 8u);
}

TEST(DataSet, RecordRoundTripDropsDiscreteStates)
{
    auto original = SmallDataSet();
    SDataSet copy;
    // The record has no field for discrete states. The 3 and 4 of the original come back as 0, and
    // so does startDiscState, but discStates still gets one entry per row.
    Load(copy, Store(*original));
    EXPECT_THAT(copy.params, ElementsAre(2.5));
    EXPECT_EQ(copy.columnCount, 2);
    EXPECT_EQ(copy.dt, 0.1);
    EXPECT_EQ(copy.comment, "run A");
    ASSERT_EQ(copy.rows.size(), 2u);
    EXPECT_THAT(RowValues(copy, 0), ElementsAre(0.0, 1.0));
    EXPECT_THAT(RowValues(copy, 1), ElementsAre(0.1, 1.5));
    EXPECT_EQ(copy.discStates[0], 0);
    EXPECT_EQ(copy.discStates[1], 0);
    EXPECT_EQ(copy.startDiscState, 0);
}

TEST(DataSet, RecordWithoutRowsKeepsParametersDtAndComment)
{
    SDataSet original(2, 4);
    // Both members are set directly, without Reset, since Reset would also add a first row.
    original.params = {1.25, -3};
    original.dt = 0.5;
    original.SetComment("nothing run yet");
    SDataSet copy;
    Load(copy, Store(original));
    EXPECT_TRUE(copy.rows.empty());
    EXPECT_THAT(copy.params, ElementsAre(1.25, -3));
    EXPECT_EQ(copy.dt, 0.5);
    EXPECT_EQ(copy.comment, "nothing run yet");
    EXPECT_EQ(copy.columnCount, 4);
}

TEST(DataSet, ReadingAppendsToRowsOfTheSameWidth)
{
    auto original = SmallDataSet();
    const std::string bytes = Store(*original);
    SDataSet target;
    Load(target, bytes);
    // The first read sets the width to 2, and the second finds the same width and adds its two
    // rows behind. Row 3 is thus the record's second row again.
    Load(target, bytes);
    EXPECT_EQ(target.rows.size(), 4u);
    EXPECT_THAT(RowValues(target, 3), ElementsAre(0.1, 1.5));
}

// Each bad record has to fail with ArchiveError, name its problem in the message and leave the
// data set as it was. Serialize can only keep this if it checks the whole record before it changes
// a member.
TEST(DataSet, BadRecordsAreRejectedAndChangeNothing)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* messagePart;
    };
    // Writes at most four parameters whatever m claims, so a huge m promises far more bytes than
    // follow, and a negative m writes none. The other fields are well formed, which leaves the
    // counts as the thing under test.
    auto header = [](std::int32_t m, std::int32_t rows, std::int32_t columns) {
        return Record([=](ArchiveWriter& w) {
            w.WriteInt32(m);
            for (std::int32_t i = 0; i < m && i < 4; ++i)
                w.WriteFloat64(1.0);
            w.WriteInt32(rows);
            w.WriteInt32(columns);
            w.WriteFloat64(0.1);
            w.WriteString("c");
        });
    };
    // Row counts are measured against the bytes that remain. Two rows of two columns need 32 bytes
    // and 31 are there; 1000000 rows of five need 40000000 and 80 are there. Rows of no columns
    // need no bytes at all, so that comparison cannot catch them and they have a message of their
    // own.
    const Case cases[] = {
        {"negative parameter count", header(-1, 0, 2), "parameter count -1 is negative"},
        {"parameter count beyond the input", header(0x7FFFFFFF, 0, 2), "parameter count 2147483647 is larger"},
        {"negative row count", header(0, -5, 2), "row count -5 is negative"},
        {"negative column count", header(0, 1, -2), "column count -2 is negative"},
        {"row count beyond the input", header(0, 1000000, 5) + std::string(80, '\0'), "row count 1000000 is larger"},
        {"rows without columns", header(0, 0x7FFFFFFF, 0), "2147483647 rows of no columns"},
        {"last row cut short", header(0, 2, 2) + std::string(31, '\0'), "row count 2 is larger"},
        {"comment cut short", Record([](ArchiveWriter& w) {
             w.WriteInt32(0);
             w.WriteInt32(0);
             w.WriteInt32(1);
             w.WriteFloat64(0);
             // The length byte announces 9 characters but 3 follow. The literal is split because
             // a, b and c are hex digits and would otherwise be read as part of the escape.
             w.WriteBytes("\x09" "abc", 4);
         }),
         "string of 9 bytes"},
        {"dt missing", Record([](ArchiveWriter& w) {
             // The record stops after the column count, so the read of dt finds no bytes where it
             // needs eight.
             w.WriteInt32(0);
             w.WriteInt32(0);
             w.WriteInt32(1);
         }),
         "float64 needs 8 bytes"},
    };
    for (const Case& c : cases) {
        // A new data set for each case keeps one case's damage from showing up in the next.
        auto dataSet = SmallDataSet();
        try {
            Load(*dataSet, c.bytes);
            // Reached only if Load did not throw. An exception of another type is not caught below
            // and fails the test as well.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ArchiveError& error) {
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos)
                << c.name << ": " << error.what();
        }
        EXPECT_THAT(dataSet->params, ElementsAre(2.5)) << c.name;
        EXPECT_EQ(dataSet->comment, "run A") << c.name;
        EXPECT_EQ(dataSet->dt, 0.1) << c.name;
        EXPECT_EQ(dataSet->columnCount, 2) << c.name;
        ASSERT_EQ(dataSet->rows.size(), 2u) << c.name;
        EXPECT_THAT(RowValues(*dataSet, 1), ElementsAre(0.1, 1.5)) << c.name;
    }
}

// With no rows there are no bytes to hold the column count against, so it is accepted as it
// stands. Row memory therefore has to wait until a row is really added.
TEST(DataSet, RecordWithoutRowsAllocatesNothingForItsColumnCount)
{
    const std::string bytes = Record([](ArchiveWriter& w) {
        w.WriteInt32(0);
        w.WriteInt32(0);
        w.WriteInt32(0x7FFFFFFF);
        w.WriteFloat64(0.25);
        w.WriteString("");
    });
    SDataSet dataSet;
    Load(dataSet, bytes); // no row buffer of 16 GiB
    EXPECT_TRUE(dataSet.rows.empty());
    EXPECT_EQ(dataSet.columnCount, 0x7FFFFFFF);
    EXPECT_EQ(dataSet.dt, 0.25);
    EXPECT_EQ(Store(dataSet), bytes); // and writes it back the same way
}

TEST(DataSet, RecordOfAnotherWidthCannotExtendExistingRows)
{
    auto dataSet = SmallDataSet();
    SDataSet wide(0, 3);
    wide.AppendRow(std::vector<double>{1, 2, 3}.data(), 0);
    // The record is valid in itself; it is refused because its three columns cannot follow rows of
    // two.
    EXPECT_THROW(Load(*dataSet, Store(wide)), ArchiveError);
    EXPECT_EQ(dataSet->rows.size(), 2u);
    EXPECT_EQ(dataSet->columnCount, 2);
}

TEST(DataSetList, RoundTripInOrderReplacingTheList)
{
    kinovo::DataSetList list;
    list.push_back(SmallDataSet());
    // A data set without rows sits between two with rows, so the reader has to find the start of
    // the third record from the second one's own counts.
    list.push_back(std::make_unique<SDataSet>(1, 2));
    list.back()->SetComment("empty one");
    list.push_back(SmallDataSet());
    list.back()->SetComment("third");

    std::ostringstream out;
    ArchiveWriter writer(out);
    Archive storing(writer);
    kinovo::SerializeDataSetList(storing, list);
    const std::string bytes = out.str();

    kinovo::DataSetList loaded;
    loaded.push_back(std::make_unique<SDataSet>(7, 7)); // replaced by the read
    ArchiveReader reader(bytes.data(), bytes.size());
    Archive loading(reader);
    kinovo::SerializeDataSetList(loading, loaded);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0]->comment, "run A");
    EXPECT_EQ(loaded[1]->comment, "empty one");
    EXPECT_TRUE(loaded[1]->rows.empty());
    EXPECT_EQ(loaded[2]->comment, "third");
    EXPECT_EQ(loaded[2]->rows.size(), 2u);
    // The read must stop exactly at the end of the list, as other data may follow it in the same
    // archive.
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(DataSetList, BadListLeavesTheOldListInPlace)
{
    auto brokenSecondRecord = [] {
        kinovo::DataSetList two;
        two.push_back(SmallDataSet());
        two.push_back(SmallDataSet());
        std::ostringstream out;
        ArchiveWriter writer(out);
        Archive storing(writer);
        kinovo::SerializeDataSetList(storing, two);
        std::string bytes = out.str();
        // Cuts into the last double of the second record. The first record still reads well, so a
        // reader that filled the list as it went would already have changed it.
        bytes.resize(bytes.size() - 3);
        return bytes;
    };
    // A negative count, a count of 1000 with only 100 bytes behind it, and a list that breaks off
    // in its second record.
    const std::string cases[] = {
        Record([](ArchiveWriter& w) { w.WriteInt32(-1); }),
        Record([](ArchiveWriter& w) { w.WriteInt32(1000); }) + std::string(100, '\0'),
        brokenSecondRecord(),
    };
    for (const std::string& bytes : cases) {
        kinovo::DataSetList list;
        list.push_back(SmallDataSet());
        // Comparing the address shows that the very same object stayed in the list, not an equal
        // copy.
        const SDataSet* kept = list[0].get();
        ArchiveReader reader(bytes.data(), bytes.size());
        Archive loading(reader);
        EXPECT_THROW(kinovo::SerializeDataSetList(loading, list), ArchiveError);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].get(), kept);
        EXPECT_EQ(list[0]->rows.size(), 2u);
    }
}

namespace {

// Heap bytes in use, as the C library counts them; 0 where another allocator
// (a sanitizer's) stands in for it.
std::size_t HeapInUse()
{
    // uordblks counts the blocks in use inside the arenas and hblkhd those mapped on their own.
    // Large requests are mapped, so either number alone would miss part of the memory.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Allocates 1 MiB and checks that the count rises by at least that much. If it does not, the
// figures mean nothing and the memory test is skipped.
bool HeapIsMeasurable()
{
    const std::size_t before = HeapInUse();
    // The volatile pointer keeps the compiler from removing the malloc and free pair, which would
    // make the probe invisible.
    void* volatile probe = std::malloc(1 << 20);
    std::memset(probe, 1, 1 << 20);
    const bool visible = HeapInUse() >= before + (1 << 20);
    std::free(probe);
    return visible;
}

} // namespace

TEST(DataSetMemory, RowsCostAtMostEightBytesPerValuePlusSixteen)
{
    if (!HeapIsMeasurable())
        GTEST_SKIP() << "heap not measurable under this allocator";
    for (int columns : {1, 2, 5, 21}) {
        const std::size_t rowCount = 200000;
        std::vector<double> row(static_cast<std::size_t>(columns), 1.0);
        // Taken after the sample row is allocated, so that only the set's own memory counts.
        const std::size_t before = HeapInUse();
        std::size_t heapChanges = 0;
        std::size_t last = before;
        {
            SStateSet set(columns);
            // The heap is read after each append. A change means the append allocated or freed
            // memory, so heapChanges stays low only if rows share allocations.
            for (std::size_t j = 0; j < rowCount; ++j) {
                set.AppendRow(row.data(), 0);
                const std::size_t now = HeapInUse();
                if (now != last)
                    ++heapChanges;
                last = now;
            }
            const double perRow = static_cast<double>(HeapInUse() - before) / rowCount;
            // For 5 columns the limit is 56 bytes a row: 40 for the values and 16 for all else,
            // the discrete state included. The lower bound of 40 catches a measurement that missed
            // the rows.
            EXPECT_LE(perRow, 8.0 * columns + 16) << columns << " columns";
            EXPECT_GE(perRow, 8.0 * columns) << columns << " columns";
        }
        // One allocation per chunk of rows (plus the chunk table now and then).
        EXPECT_LT(heapChanges, rowCount / 8) << columns << " columns";
    }
}

TEST(DataSet, RowSpacingLeavesOutTheEndRowOfARunThatEndedOffItsGrid)
{
    struct Case {
        const char* name;
        std::vector<double> times;
        double dt;
        double spacing;
    };
    // The expected value is the mean gap, without the end row if its gap is shorter than dt. For
    // 0, 0.05, 0.07, 0.12, 0.14 the last gap is 0.02, so the result is 0.12 / 3 = 0.04. Two rows
    // keep their only gap, and without a dt the end row stays in: 0.13 / 3.
    const Case cases[] = {
        {"evenly spaced", {0, 0.05, 0.1, 0.15}, 0.05, 0.05},
        {"an end row 0.03 after the grid", {0, 0.05, 0.1, 0.13}, 0.05, 0.05},
        {"an event row in between and an end row", {0, 0.05, 0.07, 0.12, 0.14}, 0.05, 0.04},
        {"two rows", {0, 0.03}, 0.05, 0.03},
        {"one row", {0}, 0.05, 0.0},
        {"equal times", {1, 1, 1}, 0.05, 0.0},
        {"no dt known (a file's DataSet)", {0, 0.05, 0.1, 0.13}, 0.0, 0.13 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDataSet dataSet(0, 1);
        dataSet.dt = c.dt;
        // With one column the time is the entire row, so the address of t serves as the row.
        for (double t : c.times)
            dataSet.AppendRow(&t, 0);
        EXPECT_NEAR(kinovo::RowSpacing(dataSet), c.spacing, 1e-12);
    }
}
