/*
 * Checks how a run's event records are searched, changed together with the rows they refer to, and
 * carried through a data set file and an archive block. A record names its row by index, so the
 * tests build small data sets with known row counts and attach records whose indices do or do not
 * fit them. The text and binary checks write first, read the result into freshly built data sets
 * and compare the records for equality. Each then feeds in input that doesn't fit and expects a
 * refusal.
 */
#include "SimulationTestSupport.h"

#include "simulation/Archive.h"
#include "simulation/DataSet.h"
#include "simulation/RunEvents.h"

#include <gtest/gtest.h>

#include <sstream>

using kinovo::test::LogCapture;
using kinovo::test::NamedSimulation;

namespace {

SRunEvent Bounce(std::size_t row, double time, int before, int after)
{
    return {row, time, 1, before, after, SRunEventKind::Event};
}

// Parameters "k", "mass"; states "t", "x", "v"; with events.
std::unique_ptr<NamedSimulation> Loaded()
{
    // Two parameters and three states match the SDataSet(2, 3) that Rows builds; change them
    // together.
    auto simulation = std::make_unique<NamedSimulation>(std::vector<std::string>{"k", "mass"},
                                                        std::vector<std::string>{"t", "x", "v"});
    // EXPECT is needed here, as a fatal ASSERT compiles only in functions returning void.
    EXPECT_TRUE(simulation->Load(""));
    simulation->hasEvents = true;
    return simulation;
}

// `count` rows 0.5 apart, the rows from `switchRow` on in mode 2.
std::unique_ptr<SDataSet> Rows(std::size_t count, std::size_t switchRow)
{
    auto dataSet = std::make_unique<SDataSet>(2, 3);
    dataSet->params = {1, 2};
    for (std::size_t j = 0; j < count; ++j) {
        // Multiples of 0.5 are exact in binary, so times can be compared and printed without
        // rounding: row 3 is {1.5, 2.25, -1.5}.
        const double t = 0.5 * static_cast<double>(j);
        const double row[] = {t, t * t, -t};
        dataSet->AppendRow(row, j >= switchRow ? 2 : 1);
    }
    return dataSet;
}

} // namespace

TEST(RunEvents, NextAndPreviousFindTheNeighboursOfARow)
{
    SRunEvents events;
    EXPECT_FALSE(events.NextAfter(0));
    EXPECT_FALSE(events.PreviousBefore(10));
    events.Append(Bounce(3, 0.3, 1, 2));
    events.Append(Bounce(7, 0.7, 2, 3));
    events.Append({9, 0.95, 0, 3, 3, SRunEventKind::Guard});
    // Both searches are strict: row 3 holds an event itself, yet its next is 7 and it has no
    // previous. The row asked for needs no event and may lie past the last one, as 20 does.
    const struct {
        std::size_t row;
        std::optional<std::size_t> next;
        std::optional<std::size_t> previous;
    } cases[] = {
        {0, 3, std::nullopt}, {3, 7, std::nullopt}, {4, 7, 3}, {7, 9, 3}, {9, std::nullopt, 7}, {20, std::nullopt, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto next = events.NextAfter(c.row);
        const auto previous = events.PreviousBefore(c.row);
        EXPECT_EQ(next ? std::optional(next->row) : std::nullopt, c.next);
        EXPECT_EQ(previous ? std::optional(previous->row) : std::nullopt, c.previous);
    }
}

TEST(RunEvents, ClearingAndTruncatingRowsTakeTheirEventsAlong)
{
    auto dataSet = Rows(10, 4);
    dataSet->events.Append(Bounce(3, 1.5, 1, 2));
    dataSet->events.Append(Bounce(8, 4.0, 2, 2));
    const auto revision = dataSet->events.Revision();
    dataSet->Reset(0.5, std::vector<double>{1, 2}, std::vector<double>{0, 0, 0}, 1);
    EXPECT_TRUE(dataSet->events.Empty());
    // The revision must differ after clearing too, so that a holder of the old number can tell
    // that the records changed.
    EXPECT_NE(dataSet->events.Revision(), revision);

    SRunEvents events;
    events.Assign({Bounce(3, 1.5, 1, 2), Bounce(8, 4.0, 2, 2)});
    // The argument is a row count: rows 0 to 7 stay, so the record at row 8 goes and the one at
    // row 3 remains.
    events.TruncateToRows(8);
    ASSERT_EQ(events.Size(), 1u);
    EXPECT_EQ(events.Records().front().row, 3u);
}

TEST(RunEvents, TableLinesReadBackExactlyAndRefuseWhatIsNotOne)
{
    const SRunEvent records[] = {
        Bounce(12, 0.1 + 0.2, 0, 1),
        {40, 1.7, 0, 1, 1, SRunEventKind::Guard},
        {41, 2.25, 0, -3, -3, SRunEventKind::Failure},
    };
    // The sum 0.1 + 0.2 needs 17 significant digits to read back as the same double, while 1.7
    // below stays short.
    EXPECT_EQ(kinovo::EventTableLine(records[0]), "12,0.30000000000000004,1,0,1");
    EXPECT_EQ(kinovo::EventTableLine(records[1]), "40,1.7,guard,1,1");
    for (const SRunEvent& record : records) {
        EXPECT_EQ(kinovo::ParseEventTableLine(kinovo::EventTableLine(record)), record);
    }
    // In turn: no fields, too few, too many, a negative row, a time that is no number, a zero
    // third field, an unknown word and a fractional mode. Zero is refused although guard records
    // hold it, because their line has the word guard there.
    for (const char* bad : {"", "1,2,3,4", "1,2,3,4,5,6", "-1,0.5,1,0,1", "1,x,1,0,1", "1,0.5,0,0,1",
                            "1,0.5,bounce,0,1", "1,0.5,1,0,1.5"}) {
        EXPECT_FALSE(kinovo::ParseEventTableLine(bad)) << bad;
    }
}

TEST(RunEvents, TheDataSetFileKeepsThemAndOlderFilesReadWithoutAny)
{
    auto simulation = Loaded();
    auto dataSet = Rows(6, 3);
    dataSet->events.Append(Bounce(2, 1.0, 1, 2));
    dataSet->events.Append({5, 2.5, 0, 2, 2, SRunEventKind::Guard});
    std::ostringstream out;
    ASSERT_TRUE(simulation->WriteDataSet(out, *dataSet));
    const std::string text = out.str();
    EXPECT_NE(text.find("\n#events\n2,1,1,1,2\n5,2.5,guard,2,2\n"), std::string::npos) << text;

    const auto read = [&](const std::string& file, bool& ok) {
        // A new data set for each read keeps records of an earlier one from passing for newly read
        // ones.
        auto loaded = std::make_unique<SDataSet>(2, 3);
        std::istringstream in(file);
        ok = simulation->ReadDataSet(in, *loaded);
        return loaded;
    };
    bool ok = false;
    EXPECT_EQ(read(text, ok)->events.Records(), dataSet->events.Records());
    EXPECT_TRUE(ok);

    // A file from before the records: the rows alone.
    const std::string older = text.substr(0, text.find("#events"));
    const auto olderRead = read(older, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(olderRead->rows.size(), 6u);
    EXPECT_TRUE(olderRead->events.Empty());

    // Records that do not fit the rows refuse the file.
    for (const char* section : {"#events\n9,1,1,1,2\n", "#events\n3,1,1,1,2\n2,0.5,1,1,2\n", "#events\nbounce\n"}) {
        SCOPED_TRACE(section);
        // The capture must exist before the read whose message it is to collect.
        LogCapture log;
        // With six rows, index 9 is out of range; the second section has rows running backwards
        // from 3 to 2; the third has a line that doesn't parse.
        read(older + section, ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(log.Text().find("Error reading the #events section in data set file"), std::string::npos);
    }
}

TEST(RunEvents, TheArchiveBlockKeepsEveryDataSetsRecords)
{
    kinovo::DataSetList list;
    list.push_back(Rows(6, 3));
    list.push_back(Rows(4, 9));
    // The failure's time 2.75 differs from row 5's own 2.5, so equality after reading shows that
    // the time travels with the record.
    list[0]->events.Assign({Bounce(2, 1.0, 1, 2), {5, 2.75, 0, 2, 2, SRunEventKind::Failure}});
    std::ostringstream out;
    kinovo::ArchiveWriter writer(out);
    kinovo::WriteRunEvents(writer, list);
    const std::string bytes = out.str();

    kinovo::DataSetList loaded;
    loaded.push_back(Rows(6, 3));
    loaded.push_back(Rows(4, 9));
    // This record must vanish: reading replaces what a data set held, even when the block has no
    // records for it.
    loaded[1]->events.Append(Bounce(1, 0.5, 1, 1));
    {
        kinovo::ArchiveReader reader(bytes.data(), bytes.size());
        kinovo::ReadRunEvents(reader, loaded);
    }
    EXPECT_EQ(loaded[0]->events.Records(), list[0]->events.Records());
    EXPECT_TRUE(loaded[1]->events.Empty());

    // A list of another length, or rows fewer than the records name: nothing changes.
    kinovo::DataSetList shorter;
    // The list length fits here, but two rows end at index 1 and the first stored record names row
    // 2.
    shorter.push_back(Rows(2, 9));
    shorter.push_back(Rows(4, 9));
    kinovo::DataSetList one;
    // This data set could take the first set's records, so its staying empty shows that a wrong
    // list length leaves no partial result.
    one.push_back(Rows(6, 3));
    for (kinovo::DataSetList* misfit : {&shorter, &one}) {
        kinovo::ArchiveReader reader(bytes.data(), bytes.size());
        EXPECT_THROW(kinovo::ReadRunEvents(reader, *misfit), kinovo::ArchiveError);
        EXPECT_TRUE((*misfit)[0]->events.Empty());
    }
}
