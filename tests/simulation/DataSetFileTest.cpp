/*
 * Checks the text format in which a simulation writes and reads a data set: parameter names,
 * parameter values and state names on a line each, then the rows, an optional column of modes and
 * optional sections behind marker lines. The tests either write a data set and read the text back,
 * or hand a made-up text to the reader and compare result, log and rows. Loaded() supplies the
 * simulation whose names and counts the text must match, and it has to be loaded before either
 * direction is used. Read() captures the log along with the result, so that the message of a
 * refusal can be compared too.
 */
#include "SimulationTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>

using kinovo::test::LogCapture;
using kinovo::test::NamedSimulation;
using testing::ElementsAre;

namespace {

// Parameters "k", "mass"; states "t", "x", "v".
std::unique_ptr<NamedSimulation> Loaded()
{
    // The time is the first of the state names, so a data set for this simulation has three
    // columns and two parameters.
    auto simulation = std::make_unique<NamedSimulation>(std::vector<std::string>{"k", "mass"},
                                                        std::vector<std::string>{"t", "x", "v"});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns one.
    EXPECT_TRUE(simulation->Load(""));
    return simulation;
}

// Pads the text with blanks to 15 characters, as the writer does. The text must not be longer than
// that: the subtraction is unsigned and would wrap round to a huge length.
std::string Field(const std::string& text)
{
    return text + std::string(15 - text.size(), ' ');
}

// A row is a bare pointer without a length, so the column count of the data set tells how much to
// copy.
std::vector<double> RowValues(const SDataSet& dataSet, std::size_t j)
{
    return std::vector<double>(dataSet.rows[j], dataSet.rows[j] + dataSet.columnCount);
}

struct ReadResult {
    bool ok;
    std::string log;
    std::unique_ptr<SDataSet> dataSet;
};

// Starts from an empty data set of the simulation's own shape. The data set is returned after a
// failure too, so callers look at ok before they use its rows.
ReadResult Read(const SSimulation& simulation, const std::string& text)
{
    auto dataSet = std::make_unique<SDataSet>(static_cast<int>(simulation.paramNames.size()),
                                              static_cast<int>(simulation.stateNames.size()));
    std::istringstream in(text);
    LogCapture log;
    const bool ok = simulation.ReadDataSet(in, *dataSet);
    return {ok, log.Text(), std::move(dataSet)};
}

// The three header lines for the simulation of Loaded(), ending in a line break so that tests can
// append rows directly.
const std::string kHeader = "k mass\n1 2\nt x v\n";

} // namespace

TEST(DataSetFile, WritesLeftAdjustedFieldsOfFifteen)
{
    auto simulation = Loaded();
    SDataSet dataSet(2, 3);
    // The values are picked for the six significant digits of the format: 1234567 has seven and
    // turns into 1.23457e+06, and -0.000012345678 is small enough for an exponent.
    dataSet.params = {1.5, 1234567.0};
    const double row0[] = {0, 3.14159265358979, -0.000012345678};
    const double row1[] = {0.05, std::numeric_limits<double>::infinity(), 1e21};
    dataSet.AppendRow(row0, 0);
    dataSet.AppendRow(row1, 0);

    std::ostringstream out;
    // Both flags would change the text if they got through: fields padded on the left and 1.5
    // written as 1.500000e+00.
    out << std::right << std::scientific; // the writer sets its own formatting ...
    ASSERT_TRUE(simulation->WriteDataSet(out, dataSet));
    // The last field of a line is padded as well, so lines end in blanks.
    const std::string expected = Field("k") + Field("mass") + "\n" +                  //
                                 Field("1.5") + Field("1.23457e+06") + "\n" +         //
                                 Field("t") + Field("x") + Field("v") + "\n" +        //
                                 Field("0") + Field("3.14159") + Field("-1.23457e-05") + "\n" +
                                 Field("0.05") + Field("inf") + Field("1e+21") + "\n";
    EXPECT_EQ(out.str(), expected);
    EXPECT_TRUE(out.flags() & std::ios::scientific); // ... and gives the stream's back
}

TEST(DataSetFile, ValuesAppearAsTheStreamsDefaultFormatWritesThem)
{
    NamedSimulation simulation({}, {"t"});
    ASSERT_TRUE(simulation.Load(""));
    // Several values sit where the default format changes its notation: 0.0001 stays as it is but
    // 1e-5 gets an exponent, 123456 stays but 1234567 does not, and 999999.5 rounds up to 1e+06.
    const double values[] = {-0.0, 1e-5, 0.0001, 123456, 1234567, 999999.5, 1e100, -1e-300, 5e-324,
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                             2.0 / 3.0};
    SDataSet dataSet(0, 1);
    // Without parameters the lines for their names and values are still there, but empty.
    std::string expected = "\n\n" + Field("t") + "\n";
    for (double v : values) {
        dataSet.AppendRow(&v, 0);
        // A new stream for each value has the default precision and flags, so the expectation is
        // made by the standard library and not typed in by hand.
        std::ostringstream field;
        field << std::left << std::setw(15) << v;
        expected += field.str() + "\n";
    }
    std::ostringstream out;
    ASSERT_TRUE(simulation.WriteDataSet(out, dataSet));
    EXPECT_EQ(out.str(), expected);
}

TEST(DataSetFile, InfinitiesAndNaNReadBackAsWritten)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::max(), "1.79769e+308"},
        {-0.0, "-0"},
    };
    auto simulation = Loaded();
    for (const auto& c : cases) {
        SDataSet dataSet(2, 3);
        dataSet.params = {c.value, 1};
        // The value goes in as parameter, as x and, negated, as v, so one case tries both signs.
        const double row[] = {0, c.value, -c.value};
        dataSet.AppendRow(row, 0);
        std::ostringstream out;
        ASSERT_TRUE(simulation->WriteDataSet(out, dataSet));
        EXPECT_NE(out.str().find(Field(c.text)), std::string::npos) << c.text << " in\n" << out.str();

        ReadResult read = Read(*simulation, out.str());
        ASSERT_TRUE(read.ok) << c.text << ": " << read.log;
        ASSERT_EQ(read.dataSet->rows.size(), 1u) << c.text;
        // The largest double is written as 1.79769e+308. That is rounded down, so it reads back as
        // a finite number, though a slightly smaller one.
        const double expected = c.value == std::numeric_limits<double>::max() ? 1.79769e308 : c.value;
        // The third value is negated once more, so all three must equal the value of the case.
        for (double readBack : {read.dataSet->params[0], read.dataSet->rows[0][1], -read.dataSet->rows[0][2]}) {
            // NaN is unequal to itself and needs a test of its own. Its sign is not compared.
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(readBack)) << c.text;
            } else {
                EXPECT_EQ(readBack, expected) << c.text;
                // Tells -0.0 from 0.0, which the comparison above takes as equal.
                EXPECT_EQ(std::signbit(readBack), std::signbit(expected)) << c.text;
            }
        }
    }
}

TEST(DataSetFile, ValuesReadAsAStreamReadsThemAndAlsoInfinityAndNaN)
{
    // A number too small for a double reads as 0, while one too large is refused, although
    // infinity spelt out is accepted in either case of letters. Hexadecimal numbers, doubled signs
    // and anything left over after the number are refused.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"+1.5", true, 1.5},       {"1e3", true, 1000},        {".5", true, 0.5},
        {"5.", true, 5},           {"INF", true, INFINITY},    {"+inf", true, INFINITY},
        {"-Infinity", true, -INFINITY}, {"1e-400", true, 0},   {"1e400", false, 0},
        {"1.5x", false, 0},        {"--1", false, 0},          {"+-1", false, 0},
        {"0x10", false, 0},        {"inf1", false, 0},
    };
    auto simulation = Loaded();
    for (const auto& c : cases) {
        // The text stands in the place of x, between a valid time and a valid v, so a refusal has
        // to be reported as a state value.
        ReadResult read = Read(*simulation, kHeader + "0 " + c.text + " 2\n");
        EXPECT_EQ(read.ok, c.ok) << c.text;
        if (c.ok && read.ok) {
            EXPECT_EQ(read.dataSet->rows[0][1], c.value) << c.text;
        } else if (!c.ok) {
            EXPECT_EQ(read.log, "Error reading state value in data set file\n") << c.text;
        }
    }
    // The parameter line accepts NaN too, with a sign or in mixed case.
    ReadResult nan = Read(*simulation, "k mass\nNaN -nan\nt x v\n0 1 2\n");
    ASSERT_TRUE(nan.ok) << nan.log;
    EXPECT_TRUE(std::isnan(nan.dataSet->params[0]) && std::isnan(nan.dataSet->params[1]));
}

TEST(DataSetFile, LongNamesRunIntoTheNextField)
{
    // The name has 22 characters. A field width pads but does not cut, so the name is written
    // whole and without a blank after it.
    NamedSimulation simulation({}, {"t", "a_very_long_state_name"});
    ASSERT_TRUE(simulation.Load(""));
    std::ostringstream out;
    // The current data set has no rows yet, so only the header is written.
    ASSERT_TRUE(simulation.WriteDataSet(out, *simulation.CurrentDataSet()));
    EXPECT_EQ(out.str(), "\n\n" + Field("t") + "a_very_long_state_name\n");
}

TEST(DataSetFile, RoundTripKeepsNamesRowsAndSixDigits)
{
    auto simulation = Loaded();
    SDataSet dataSet(2, 3);
    dataSet.params = {0.123456789, -42};
    for (int j = 0; j < 4; ++j) {
        // Neither 1/3 nor 0.1 * 3 survives exactly: they come back as the doubles nearest to
        // 0.333333 and 0.3. The copy can therefore be compared exactly with short decimals.
        const double row[] = {0.1 * j, 1.0 / 3.0 + j, -2.0 * j};
        // Mode 2 makes the writer add the column of modes even though this model has no events.
        dataSet.AppendRow(row, 2);
    }
    std::ostringstream out;
    ASSERT_TRUE(simulation->WriteDataSet(out, dataSet));

    ReadResult read = Read(*simulation, out.str());
    ASSERT_TRUE(read.ok) << read.log;
    EXPECT_EQ(read.log, "");
    const SDataSet& copy = *read.dataSet;
    EXPECT_THAT(copy.params, ElementsAre(0.123457, -42));
    ASSERT_EQ(copy.rows.size(), 4u);
    EXPECT_THAT(RowValues(copy, 1), ElementsAre(0.1, 1.33333, -2));
    EXPECT_THAT(RowValues(copy, 3), ElementsAre(0.3, 3.33333, -6));
    EXPECT_EQ(copy.discStates[3], 2);  // the modes are kept
    // The file has no entry for the step; the reader takes it from the first two times, 0 and 0.1.
    EXPECT_DOUBLE_EQ(copy.dt, 0.1);
}

TEST(DataSetFile, ReadingFollowsTheFileRules)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        const char* log;
        std::size_t rows;
        double dt;
    };
    // A file needs at least one row, and a single row leaves the step at 0.05. Line breaks between
    // the values of rows do not matter. A last time cut off by the end of the file is dropped, but
    // a row that has begun its states and lacks one is an error. Names must match in spelling,
    // case and order, and a mismatch is refused without a log message. Row count and step of the
    // refused cases are fillers that are not compared.
    const Case cases[] = {
        {"one row", kHeader + "0.5 1 2\n", true, "", 1, 0.05},
        {"two rows give dt", kHeader + "0 1 2\n0.25 3 4\n", true, "", 2, 0.25},
        {"trailing blank lines", kHeader + "0 1 2\n1 3 4\n\n\n   \n", true, "", 2, 1},
        {"rows split over lines", kHeader + "0 1\n2 1 3 4", true, "", 2, 1},
        {"header only", kHeader, false, "Error reading time value in data set file\n", 0, 0},
        {"file ends with the last name", "k mass\n1 2\nt x v", false, "Error reading time value in data set file\n", 0, 0},
        {"time not a number", kHeader + "0 1 2\nabc 1 2\n", false, "Error reading time value in data set file\n", 0, 0},
        {"short last row", kHeader + "0 1 2\n1 3\n", false, "Error reading state value in data set file\n", 0, 0},
        {"unfinished last row is dropped", kHeader + "0 1 2\n1", true, "", 1, 0.05},
        {"parameter not a number", "k mass\n1 x\nt x v\n", false, "Error reading parameter value in data set file\n", 0, 0},
        {"parameter missing", "k mass\n1\n", false, "Error reading parameter value in data set file\n", 0, 0},
        {"parameter name in another case", "k Mass\n1 2\nt x v\n0 1 2\n", false, "", 0, 0},
        {"parameter names swapped", "mass k\n1 2\nt x v\n0 1 2\n", false, "", 0, 0},
        {"state name missing", "k mass\n1 2\nt x\n0 1 2\n", false, "", 0, 0},
        {"empty file", "", false, "", 0, 0},
    };
    auto simulation = Loaded();
    for (const Case& c : cases) {
        ReadResult read = Read(*simulation, c.text);
        EXPECT_EQ(read.ok, c.ok) << c.name;
        EXPECT_EQ(read.log, c.log) << c.name;
        if (c.ok) {
            EXPECT_EQ(read.dataSet->rows.size(), c.rows) << c.name;
            EXPECT_DOUBLE_EQ(read.dataSet->dt, c.dt) << c.name;
        }
    }
}

TEST(DataSetFile, ReadingReplacesRowsAndFitsTheDataSetToTheSimulation)
{
    auto simulation = Loaded();
    SDataSet dataSet(0, 1); // made with the wrong counts
    // The old row must be gone after reading: the test expects a single row, the one from the
    // text.
    dataSet.AppendRow(std::vector<double>{9}.data(), 0);
    std::istringstream in(kHeader + "0 1 2\n");
    ASSERT_TRUE(simulation->ReadDataSet(in, dataSet));
    EXPECT_EQ(dataSet.columnCount, 3);
    EXPECT_THAT(dataSet.params, ElementsAre(1, 2));
    ASSERT_EQ(dataSet.rows.size(), 1u);
    EXPECT_THAT(RowValues(dataSet, 0), ElementsAre(0, 1, 2));
}

TEST(DataSetFile, WithoutStatesTheLastRowNeedsNoLineBreak)
{
    NamedSimulation simulation({}, {"t"});
    ASSERT_TRUE(simulation.Load(""));
    // With time as the only column a row is complete once its time is read, so the final 1 counts
    // although the file ends right behind it. With states to follow, the same ending would drop
    // the row.
    ReadResult read = Read(simulation, "\n\nt\n0\n0.5\n1");
    ASSERT_TRUE(read.ok) << read.log;
    ASSERT_EQ(read.dataSet->rows.size(), 3u);
    EXPECT_EQ(read.dataSet->rows[2][0], 1);
    EXPECT_EQ(read.dataSet->dt, 0.5);
}

TEST(DataSetFile, WriteReportsFailureAndMismatchedDataSets)
{
    auto simulation = Loaded();
    {
        // The folder does not exist, so the stream is already in a failed state when the writer
        // gets it.
        std::ofstream out("/nonexistent-folder/data.qvd");
        EXPECT_FALSE(simulation->WriteDataSet(out, *simulation->CurrentDataSet()));
    }
    // The simulation has 2 parameters and 3 columns. The shapes differ from it in the parameters,
    // in the columns and in both.
    const std::pair<int, int> shapes[] = {{1, 3}, {2, 2}, {3, 4}};
    for (auto [params, columns] : shapes) {
        SDataSet other(params, columns);
        std::ostringstream out;
        EXPECT_FALSE(simulation->WriteDataSet(out, other)) << params << "x" << columns;
        // The shape is checked before the first character goes out, so a refusal leaves the stream
        // untouched.
        EXPECT_EQ(out.str(), "");
    }
}

TEST(DataSetFile, FixtureFileReads)
{
    auto simulation = Loaded();
    std::ifstream in(KINOVO_FIXTURES "/simulation/spring.qvd");
    ASSERT_TRUE(in.is_open());
    SDataSet dataSet(2, 3);
    ASSERT_TRUE(simulation->ReadDataSet(in, dataSet));
    EXPECT_THAT(dataSet.params, ElementsAre(4, 0.5));
    ASSERT_EQ(dataSet.rows.size(), 3u);
    // The values of cos(0.2) and -2 sin(0.2) to six digits.
    EXPECT_THAT(RowValues(dataSet, 2), ElementsAre(0.1, 0.980067, -0.397339));
    EXPECT_DOUBLE_EQ(dataSet.dt, 0.05);
}

namespace {

// Three rows of the simulation of Loaded(), in the modes given.
std::unique_ptr<SDataSet> RowsInModes(std::initializer_list<int> modes)
{
    auto dataSet = std::make_unique<SDataSet>(2, 3);
    dataSet->params = {1, 2};
    double t = 0;
    for (int mode : modes) {
        const double row[] = {t, 10 * t, -t};
        dataSet->AppendRow(row, mode);
        t += 0.5;
    }
    return dataSet;
}

// By default the sections are the ones DataSetSections() supplies; a test can pass its own table
// instead.
std::string Written(const SSimulation& simulation, const SDataSet& dataSet,
                    std::span<const kinovo::DataSetSection> sections = kinovo::DataSetSections())
{
    std::ostringstream out;
    EXPECT_TRUE(simulation.WriteDataSet(out, dataSet, sections));
    return out.str();
}

std::vector<int> Modes(const SDataSet& dataSet)
{
    std::vector<int> modes;
    for (std::size_t j = 0; j < dataSet.rows.size(); ++j)
        modes.push_back(dataSet.discStates[j]);
    return modes;
}

} // namespace

TEST(DataSetFile, TheModesAreALastColumnWhenTheyMatterAndReadBack)
{
    // The column appears if the model has events or if a row is in a mode other than 0. In the
    // last case neither holds; the column is left out, and the modes must still read back as 0.
    const struct {
        const char* name;
        bool hasEvents;
        std::initializer_list<int> modes;
        bool column;
    } cases[] = {
        {"a model with events", true, {0, 1, 1}, true},
        {"a model with events still in mode 0", true, {0, 0, 0}, true},
        {"rows in another mode without events", false, {2, 2, 2}, true},
        {"no events, every row in mode 0: the original format", false, {0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto simulation = Loaded();
        simulation->hasEvents = c.hasEvents;
        const auto dataSet = RowsInModes(c.modes);
        const std::string text = Written(*simulation, *dataSet);
        const std::vector<std::string> lines = [&] {
            std::vector<std::string> all;
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);)
                all.push_back(line);
            return all;
        }();
        // Three header lines and three rows, with no section after them.
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[2], Field("t") + Field("x") + Field("v") + (c.column ? Field("disc_state") : ""));
        if (c.column) {
            // Row 1 has t = 0.5, x = 5 and v = -0.5, followed by the second mode of the case.
            EXPECT_EQ(lines[4], Field("0.5") + Field("5") + Field("-0.5") + Field(std::to_string(*(c.modes.begin() + 1))));
        }

        const ReadResult read = Read(*simulation, text);
        ASSERT_TRUE(read.ok) << read.log;
        ASSERT_EQ(read.dataSet->rows.size(), 3u);
        EXPECT_EQ(Modes(*read.dataSet), std::vector<int>(c.modes));
        // The mode of the first row is also taken as the start mode.
        EXPECT_EQ(read.dataSet->startDiscState, *c.modes.begin());
        EXPECT_THAT(RowValues(*read.dataSet, 2), ElementsAre(1, 10, -1));
        EXPECT_DOUBLE_EQ(read.dataSet->dt, 0.5);
    }
}

TEST(DataSetFile, ModeColumnsAndSectionsThatDoNotReadAreRefused)
{
    auto simulation = Loaded();
    // Cuts the line break off the header to add the mode column to the line of state names.
    const std::string header = kHeader.substr(0, kHeader.size() - 1) + " disc_state\n";
    const struct {
        const char* name;
        std::string text;
        bool ok;
        std::size_t rows;
    } cases[] = {
        {"modes", header + "0 1 2 0\n0.5 1 2 3\n", true, 2},
        {"a mode missing in the last row", header + "0 1 2 0\n0.5 1 2\n", false, 0},
        {"a mode that is no whole number", header + "0 1 2 0.5\n", false, 0},
        {"a misspelt mode column", kHeader.substr(0, kHeader.size() - 1) + " disc_stat\n0 1 2 0\n", false, 0},
        {"an unknown section after the rows", kHeader + "0 1 2\n#from_later\n1.5 event 1\n#later\n", true, 1},
        {"a section where the rows should begin", kHeader + "#events\n", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult read = Read(*simulation, c.text);
        EXPECT_EQ(read.ok, c.ok) << read.log;
        if (c.ok) {
            EXPECT_EQ(read.dataSet->rows.size(), c.rows);
        }
    }
}

namespace {

// A section of a test's own: the comment, upper-cased, and read back; "bad" refuses.
std::vector<std::string> WriteNote(const SDataSet& dataSet)
{
    // No lines means no section at all, without even its marker.
    return dataSet.comment.empty() ? std::vector<std::string>{} : std::vector<std::string>{"note " + dataSet.comment};
}

bool ReadNote(SDataSet& dataSet, const std::vector<std::string>& lines)
{
    // Takes exactly one line with the prefix that WriteNote puts there. The data set is left as it
    // was when the section is refused.
    if (lines.size() != 1 || lines[0].rfind("note ", 0) != 0 || lines[0] == "note bad")
        return false;
    // Skips the five characters of the prefix, including its blank.
    dataSet.comment = lines[0].substr(5);
    return true;
}

// The name in the table is what follows the # on the marker line, and the two functions write and
// read the lines below it.
constexpr kinovo::DataSetSection noteSection[] = {{"note", WriteNote, ReadNote}};

} // namespace

TEST(DataSetFile, SectionsFollowTheRowsBehindTheirMarkerLine)
{
    auto simulation = Loaded();
    simulation->hasEvents = true;
    // Events and a second mode are in play as well, so the section has to work together with the
    // column of modes.
    auto dataSet = RowsInModes({0, 1});
    dataSet->SetComment("two bounces");
    const std::string text = Written(*simulation, *dataSet, noteSection);
    EXPECT_NE(text.find("\n#note\nnote two bounces\n"), std::string::npos) << text;

    auto read = std::make_unique<SDataSet>(2, 3);
    std::istringstream in(text);
    ASSERT_TRUE(simulation->ReadDataSet(in, *read, noteSection));
    EXPECT_EQ(read->comment, "two bounces");
    EXPECT_EQ(Modes(*read), (std::vector<int>{0, 1}));

    // Without the section in its table a reader skips it; a section that does not read
    // refuses the file.
    EXPECT_TRUE(Read(*simulation, text).ok);
    // Writing this comment succeeds; it is ReadNote that refuses it, so the failure comes from the
    // section and not from the rows.
    dataSet->SetComment("bad");
    std::istringstream refused(Written(*simulation, *dataSet, noteSection));
    LogCapture log;
    EXPECT_FALSE(simulation->ReadDataSet(refused, *read, noteSection));
    EXPECT_NE(log.Text().find("Error reading the #note section in data set file"), std::string::npos);
    // An empty comment writes no section.
    dataSet->SetComment("");
    // The rest of the text contains no #, so finding none shows that the marker line is gone too.
    EXPECT_EQ(Written(*simulation, *dataSet, noteSection).find('#'), std::string::npos);
}
