/*
 * Saves a document as a project file, opens it again, and checks what comes back, what the user is
 * told and which exact bytes are on disk. A project is made in one of two ways: by running and
 * saving a real document, or by writing the fields one by one so that a single count or length can
 * be wrong. The tests then cut, replace or extend those bytes, or move and swap the simulation and
 * geometry files beside them. Opening has three outcomes here: a full load, a load that keeps what
 * it can and reports the rest, and a refusal that leaves the document empty. A derived fixture
 * adds modes to the rows and swaps the optional trailer that follows the DataSets.
 */
#include "DocumentHarness.h"
#include "TestSupport.h"

#include "simulation/Archive.h"
#include "simulation/OdeController.h"
#include "simulation/Simulation.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using kinovo::test::DocumentTest;
using kinovo::test::Fixture;
using kinovo::test::ReadWholeFile;
using kinovo::test::ScratchFolder;
using kinovo::test::WriteWholeFile;

// A project folder with copies of the fixtures, so that relative paths can be checked.
class ProjectFileTest : public DocumentTest {
protected:
    // The inputs are copied because tests rename, overwrite and delete them. Just these two files
    // are copied, and the last test counts on that when it expects three entries in the folder.
    ProjectFileTest()
    {
        for (const char* name : {"oscillator.dyn", "mass.geo"}) {
            fs::copy_file(Fixture(name), folder.File(name));
        }
        project = folder.File("p.qvp");
    }

    // Loads the simulation and geometry, makes two DataSets with runs, and saves.
    void MakeProject()
    {
        ASSERT_TRUE(document.OnLoadSimulation(folder.File("oscillator.dyn")));
        ASSERT_TRUE(document.OnLoadGeometry(folder.File("mass.geo")));
        document.totalTime = 0.5;
        RunToEnd();
        // The step changes only after the first run, so the saved step (0.1) differs from the
        // spacing of the first DataSet (0.05). The round trip needs that difference to tell which
        // of the two is in force after opening.
        document.timeStep = 0.1;
        // A new DataSet keeps the first run, so index 1 exists for the comment set on the next
        // line.
        RunToEnd(StartAnswer::CreateNewDataSet);
        document.Simulation()->dataSets[1]->SetComment("second run");
        document.OnPlaybackSpeed(PlaybackClock::Fps25);
        ASSERT_TRUE(document.OnSaveDocument(project));
        EXPECT_FALSE(document.IsModified());
    }

    // A project file for the oscillator, written field by field, with hooks to spoil it.
    std::string CraftProject(const std::function<void(kinovo::ArchiveWriter&)>& counts,
                             const std::string& simulation = "./oscillator.dyn")
    {
        std::ostringstream bytes;
        kinovo::ArchiveWriter writer(bytes);
        writer.WriteString("QVP1.0");
        writer.WriteString(simulation);
        // With an empty geometry path no geometry is looked for, so a crafted project that opens
        // in full gives no message.
        writer.WriteString("");
        writer.WriteInt32(2);
        writer.WriteFloat64(7.0);    // total time
        writer.WriteFloat64(0.25);   // time step
        writer.WriteFloat64(1e-7);   // abs tol
        writer.WriteFloat64(1e-5);   // rel tol
        writer.WriteInt32(1);        // ode23
        // The hook writes everything from the parameter count onward: both counts, the state, the
        // parameters and the DataSet list. Whatever it leaves out is missing from the file, which
        // simply ends there.
        counts(writer);
        return bytes.str();
    }

    // Writes 2 parameters and 3 columns, then the state and the parameter values, each with its
    // length in front. It stops before the number of DataSets, so the caller must write that next,
    // even when it is 0.
    static void GoodCounts(kinovo::ArchiveWriter& writer)
    {
        writer.WriteInt32(2);
        writer.WriteInt32(3);
        writer.WriteInt32(3);
        for (double v : {0.0, 0.5, -0.5}) {
            writer.WriteFloat64(v);
        }
        writer.WriteInt32(2);
        writer.WriteFloat64(2.0);
        writer.WriteFloat64(3.0);
    }

    // Writes one DataSet in file order: parameters with their count, rows, columns, spacing,
    // comment, then the values row by row. The caller writes the number of DataSets first. With 2
    // rows of 3 columns the values are 0 to 5; with 0 rows none follow.
    static void WriteRecord(kinovo::ArchiveWriter& writer, int params, int rows, int columns)
    {
        writer.WriteInt32(params);
        for (int i = 0; i < params; ++i) {
            writer.WriteFloat64(1.0);
        }
        writer.WriteInt32(rows);
        writer.WriteInt32(columns);
        writer.WriteFloat64(0.5);
        writer.WriteString("crafted");
        for (int i = 0; i < rows * columns; ++i) {
            writer.WriteFloat64(i);
        }
    }

    // The state after a refused project. The simulation path must be empty too, unlike when only
    // the simulation file fails to load, where the document keeps the path.
    void ExpectEmptyDocument()
    {
        EXPECT_FALSE(document.HasSimulation());
        EXPECT_EQ(document.Geometry(), nullptr);
        EXPECT_TRUE(document.simulationPath.empty());
    }

    ScratchFolder folder;
    std::string project;
};

TEST_F(ProjectFileTest, RoundTripReproducesEveryDataSet)
{
    // The document that saved stays open and a second one does the reading, so nothing found after
    // opening can be left over from the saving side.
    MakeProject();
    const SSimulation& saved = *document.Simulation();
    struct Stored {
        std::vector<std::vector<double>> rows;
        std::vector<double> params;
        double dt;
        std::string comment;
    };
    std::vector<Stored> expected;
    for (const auto& dataSet : saved.dataSets) {
        Stored stored{{}, dataSet->params, dataSet->dt, dataSet->comment};
        for (std::size_t j = 0; j < dataSet->rows.size(); ++j) {
            // A row gives only its first value's position, so the column count has to say where it
            // ends.
            stored.rows.emplace_back(dataSet->rows[j], dataSet->rows[j] + dataSet->columnCount);
        }
        expected.push_back(stored);
    }

    CQuorvaDoc reopened(host);
    kinovo::test::HintRecorder hints;
    // The recorder is attached before opening, otherwise the load hints counted below would be
    // missed.
    reopened.AddView(&hints);
    ASSERT_TRUE(reopened.OnOpenDocument(project));
    EXPECT_TRUE(host.messages.empty());
    const SSimulation& loaded = *reopened.Simulation();
    ASSERT_EQ(loaded.dataSets.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const SDataSet& dataSet = *loaded.dataSets[i];
        ASSERT_EQ(dataSet.rows.size(), expected[i].rows.size());
        for (std::size_t j = 0; j < dataSet.rows.size(); ++j) {
            // Exact comparison is right here, because values are stored as whole 64-bit floats and
            // nothing is rounded through text.
            EXPECT_EQ(std::vector<double>(dataSet.rows[j], dataSet.rows[j] + dataSet.columnCount), expected[i].rows[j]);
            EXPECT_EQ(dataSet.discStates[j], 0);
        }
        EXPECT_EQ(dataSet.params, expected[i].params);
        EXPECT_EQ(dataSet.dt, expected[i].dt);
        EXPECT_EQ(dataSet.comment, expected[i].comment);
    }
    EXPECT_EQ(reopened.Speed(), PlaybackClock::Fps25);
    EXPECT_EQ(reopened.totalTime, 0.5);
    // The first DataSet is current and its spacing replaces the saved step (0.1).
    EXPECT_EQ(loaded.currentDataSet, 0u);
    EXPECT_NEAR(reopened.timeStep, 0.05, 1e-12);
    EXPECT_NE(reopened.Geometry(), nullptr);
    EXPECT_EQ(reopened.simulationPath, folder.File("oscillator.dyn"));
    EXPECT_EQ(reopened.PathName(), project);
    EXPECT_EQ(hints.Count(HintSimulationLoaded), 1);
    EXPECT_EQ(hints.Count(HintGeometryLoaded), 1);
    // The recorder is declared after the document and so is destroyed before it. Taking it out
    // here keeps the document from holding a pointer to a dead view.
    reopened.RemoveView(&hints);
}

// Little-endian fields spelled out by hand, independent of the archive writer.
std::string Int32(std::int32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        // The cast to unsigned makes the shift well defined for negative values. Byte i is the
        // i-th lowest: 20 gives 14 00 00 00 in hex, and -1 gives four times FF.
        bytes += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// Copies the bits into an integer and emits them lowest byte first, so the result doesn't depend
// on the byte order of the machine. 1.0 has the bits 3FF0000000000000 and becomes six zero bytes,
// then F0 3F.
std::string Float64(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::string bytes;
    for (int i = 0; i < 8; ++i) {
        bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// One length byte, then the characters, without a terminator: "QVP1.0" becomes 06 and six
// characters. A single byte holds lengths up to 255, so longer texts can't be built with this.
std::string ShortString(const std::string& text)
{
    return static_cast<char>(text.size()) + text;
}

TEST_F(ProjectFileTest, TheWrittenLayoutIsExact)
{
    ASSERT_TRUE(document.OnLoadSimulation(folder.File("oscillator.dyn")));
    ASSERT_TRUE(document.OnLoadGeometry(folder.File("mass.geo")));
    SSimulation& simulation = *document.Simulation();
    SDataSet& dataSet = *simulation.dataSets[0];
    const std::vector<double> params{2.0, 3.0};
    const std::vector<double> first{0.0, 0.5, -0.5};
    const std::vector<double> second{0.25, 0.75, -1.5};
    // Spacing 0.25 here and time step 0.125 below differ on purpose, as do the DataSet's
    // parameters (2, 3) and the simulation's (4, 5). Two fields written in each other's place
    // would then change the bytes.
    dataSet.Reset(0.25, params, first, 2);
    dataSet.AppendRow(second.data(), 2);
    dataSet.SetComment("run one");
    // Set after the rows are in place, so the state in the file must come from the simulation
    // itself and not from a row.
    simulation.state = {1.0, 2.0, 3.0};
    simulation.params = {4.0, 5.0};
    document.OnPlaybackSpeed(PlaybackClock::Fps10);
    // The settings list the tolerances before total time and time step, while the file stores
    // total time and time step first. Both orders have to be kept apart when a field is added.
    document.OnSolverProperties({"ode23", 1e-7, 1e-5, 7.0, 0.125, 1e-9});
    ASSERT_TRUE(document.OnSaveDocument(project));

    // Each trailer block is a name, a byte length and that many bytes. "disc_state" holds five
    // 4-byte integers, hence 20; "min_step" one 8-byte float; "run_events" two integers, hence 8.
    // The 1 after the trailer's mark is no block count, since three blocks follow it. A new block
    // changes this expectation, but the part before the mark must stay as it is for existing
    // projects to open.
    const std::string expected = ShortString("QVP1.0") + ShortString("./oscillator.dyn") + ShortString("./mass.geo") +
                                 Int32(4) +                                                   // speed
                                 Float64(7.0) + Float64(0.125) + Float64(1e-7) + Float64(1e-5) +  // run settings
                                 Int32(1) +                                                   // ode23
                                 Int32(2) + Int32(3) +                                        // counts
                                 Int32(3) + Float64(1.0) + Float64(2.0) + Float64(3.0) +      // state
                                 Int32(2) + Float64(4.0) + Float64(5.0) +                     // parameters
                                 Int32(1) +                                                   // one DataSet
                                 Int32(2) + Float64(2.0) + Float64(3.0) + Int32(2) + Int32(3) + Float64(0.25) +
                                 ShortString("run one") + Float64(0.0) + Float64(0.5) + Float64(-0.5) + Float64(0.25) +
                                 Float64(0.75) + Float64(-1.5) +
                                 // the trailer: the modes of the rows
                                 ShortString("KINOVO-EXT") + Int32(1) + ShortString("disc_state") + Int32(20) +
                                 Int32(1) + Int32(2) + Int32(2) + Int32(2) + Int32(2) +
                                 // and the minimum step
                                 ShortString("min_step") + Int32(8) + Float64(1e-9) +
                                 // and the event records: none in the one DataSet
                                 ShortString("run_events") + Int32(8) + Int32(1) + Int32(0);
    EXPECT_EQ(ReadWholeFile(project), expected);
}

// Two runs whose rows are given modes, as a model with events leaves them.
class ProjectModesTest : public ProjectFileTest {
protected:
    void MakeProjectWithModes()
    {
        MakeProject();
        for (const auto& dataSet : document.Simulation()->dataSets) {
            for (std::size_t j = 0; j < dataSet->rows.size(); ++j) {
                // Modes run 1, 2, 3, 1 and so on, never 0. A 0 after opening therefore means that
                // the modes were left out, which the trailer tests rely on.
                dataSet->SetDiscState(j, static_cast<int>(j % 3) + 1);
            }
            dataSet->startDiscState = 1;
        }
        // MakeProject has already saved once, before the modes were set, so the file must be
        // written again.
        ASSERT_TRUE(document.OnSaveDocument(project));
    }

    // The project file with its trailer replaced by `trailer`.
    void ReplaceTrailer(const std::string& trailer)
    {
        std::string bytes = ReadWholeFile(project);
        // The mark is searched together with its length byte, so the cut takes that byte as well.
        // An empty replacement then leaves a file that ends right after the last DataSet.
        const std::size_t at = bytes.find(ShortString("KINOVO-EXT"));
        ASSERT_NE(at, std::string::npos);
        WriteWholeFile(project, bytes.substr(0, at) + trailer);
    }

    // Takes exactly one mode per row, so two results are equal only if the row counts agree as
    // well.
    static std::vector<int> Modes(const SDataSet& dataSet)
    {
        std::vector<int> modes;
        for (std::size_t j = 0; j < dataSet.rows.size(); ++j) {
            modes.push_back(dataSet.discStates[j]);
        }
        return modes;
    }
};

TEST_F(ProjectModesTest, TheModesOfEveryRowSurviveSaveAndOpen)
{
    MakeProjectWithModes();
    CQuorvaDoc reopened(host);
    ASSERT_TRUE(reopened.OnOpenDocument(project));
    const auto& saved = document.Simulation()->dataSets;
    const auto& loaded = reopened.Simulation()->dataSets;
    ASSERT_EQ(loaded.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // The expected modes come from the saving document, which is still in memory, and not from
        // a second reading of the file.
        EXPECT_EQ(Modes(*loaded[i]), Modes(*saved[i]));
        EXPECT_EQ(loaded[i]->startDiscState, 1);
    }
    // The time cursor's row brings its mode along.
    EXPECT_EQ(reopened.Simulation()->discState, 1);
}

TEST_F(ProjectModesTest, EventRecordsSurviveSaveAndOpenAndOlderProjectsHaveNone)
{
    MakeProject();
    auto& dataSets = document.Simulation()->dataSets;
    // The records below take their time from row 1, so that row must exist before it is read.
    ASSERT_GE(dataSets[1]->rows.size(), 2u);
    // Two records share one row and one time but differ in kind. Comparing the whole list shows
    // that both survive and that their order is kept.
    const std::vector<SRunEvent> records = {{1, dataSets[1]->rows[1][0], 1, 0, 2, SRunEventKind::Event},
                                            {1, dataSets[1]->rows[1][0], 0, 2, 2, SRunEventKind::Guard}};
    dataSets[1]->events.Assign(records);
    ASSERT_TRUE(document.OnSaveDocument(project));
    {
        CQuorvaDoc reopened(host);
        ASSERT_TRUE(reopened.OnOpenDocument(project));
        EXPECT_TRUE(reopened.Simulation()->dataSets[0]->events.Empty());
        EXPECT_EQ(reopened.Simulation()->dataSets[1]->events.Records(), records);
    }
    // Dropping the trailer removes modes, minimum step and events together. The rows are stored
    // before it, so they must still load in full.
    ReplaceTrailer("");
    CQuorvaDoc older(host);
    ASSERT_TRUE(older.OnOpenDocument(project));
    EXPECT_EQ(older.Simulation()->dataSets[1]->rows.size(), dataSets[1]->rows.size());
    EXPECT_TRUE(older.Simulation()->dataSets[1]->events.Empty());
}

TEST_F(ProjectModesTest, TrailersThatDoNotFitLeaveTheModesOutButKeepTheProject)
{
    // The unknown block declares 3 bytes and has 3. The reader has to skip it by that length to
    // reach the "disc_state" block placed after it in the third case.
    const std::string mark = ShortString("KINOVO-EXT") + Int32(1);
    const std::string unknown = ShortString("from_a_newer_kinovo") + Int32(3) + "abc";
    const struct {
        const char* name;
        std::string trailer;
        const char* logged;
    } cases[] = {
        {"no trailer (an older program's file)", "", nullptr},
        {"only an unknown block", mark + unknown, nullptr},
        {"modes for one DataSet of two", mark + unknown + ShortString("disc_state") + Int32(12) + Int32(1) + Int32(0) +
                                             Int32(0),
         "The project's \"disc_state\" data is left out"},
        {"bytes that are no trailer", ShortString("garbage"), "The project has data after its DataSets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, because the previous one left a file whose trailer had been
        // replaced.
        MakeProjectWithModes();
        ReplaceTrailer(c.trailer);
        // Cleared after the saves and before opening, so a matching line can only come from this
        // case's opening.
        log.lines.clear();
        CQuorvaDoc reopened(host);
        ASSERT_TRUE(reopened.OnOpenDocument(project));
        const auto& loaded = reopened.Simulation()->dataSets;
        ASSERT_EQ(loaded.size(), 2u);
        EXPECT_EQ(loaded[1]->rows.size(), document.Simulation()->dataSets[1]->rows.size());
        EXPECT_EQ(loaded[1]->comment, "second run");
        EXPECT_EQ(Modes(*loaded[0]), std::vector<int>(loaded[0]->rows.size(), 0));
        // A null entry means that the log isn't checked, not that it has to be empty.
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.HasPrefix(c.logged)) << testing::PrintToString(log.lines);
        }
    }
}

TEST_F(ProjectModesTest, AnUnusedRunPartKeepsItsTrailerWhenSavedBack)
{
    MakeProjectWithModes();
    // Kept to compare byte for byte: the document can't interpret the run part without its
    // simulation, so anything it dropped or rewrote would show up as a difference.
    const std::string original = ReadWholeFile(project);
    // The simulation cannot be loaded: the run part, trailer and all, is written back.
    fs::rename(folder.File("oscillator.dyn"), folder.File("moved.dyn"));
    CQuorvaDoc reopened(host);
    ASSERT_TRUE(reopened.OnOpenDocument(project));
    ASSERT_TRUE(reopened.OnSaveDocument(project));
    EXPECT_EQ(ReadWholeFile(project), original);
}

TEST_F(ProjectModesTest, TheMinimumStepIsTheProjectsAndADefaultWhereNoneIsStored)
{
    MakeProject();
    // Starts from the current settings so that only the minimum step changes.
    SolverSettings settings = document.CurrentSolverSettings();
    settings.minStep = 0.004;
    document.OnSolverProperties(settings);
    ASSERT_TRUE(document.OnSaveDocument(project));
    const std::string mark = ShortString("KINOVO-EXT") + Int32(1);
    // The default is 1e-8, and it applies when the block is absent, holds a value out of range (0)
    // or has 4 bytes where a float needs 8. The last two are also logged, while a missing trailer
    // is normal for an older file.
    const struct {
        const char* name;
        std::string trailer;  // empty: as saved
        double minStep;
        const char* logged;
    } cases[] = {
        {"as saved", "", 0.004, nullptr},
        {"no trailer (an older program's file)", "-", 1e-8, nullptr},
        {"another minimum step", mark + ShortString("min_step") + Int32(8) + Float64(1e-5), 1e-5, nullptr},
        {"below the dialog's range", mark + ShortString("min_step") + Int32(8) + Float64(0.0), 1e-8,
         "The project's \"min_step\" data is left out"},
        {"cut short", mark + ShortString("min_step") + Int32(4) + Int32(0), 1e-8,
         "The project's \"min_step\" data is left out"},
    };
    const std::string saved = ReadWholeFile(project);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs the complete file back. After the case that strips the trailer there
        // would be no mark left for ReplaceTrailer to find, and the next case would fail there.
        WriteWholeFile(project, saved);
        if (!c.trailer.empty()) {
            // An empty entry already means "leave the file as saved", so "-" stands for a trailer
            // of no bytes.
            ReplaceTrailer(c.trailer == "-" ? std::string() : c.trailer);
        }
        log.lines.clear();
        CQuorvaDoc reopened(host);
        ASSERT_TRUE(reopened.OnOpenDocument(project));
        // What the dialog shows is what the runs use.
        EXPECT_EQ(reopened.CurrentSolverSettings().minStep, c.minStep);
        EXPECT_EQ(reopened.Controller()->MinStep(), c.minStep);
        // A block that is left out costs only its own value; the DataSets stored before the
        // trailer stay.
        EXPECT_EQ(reopened.Simulation()->dataSets.size(), 2u);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.HasPrefix(c.logged)) << testing::PrintToString(log.lines);
        }
    }
}

TEST_F(ProjectFileTest, PathsAreStoredRelativeSoTheFolderCanMove)
{
    MakeProject();
    const std::string bytes = ReadWholeFile(project);
    EXPECT_NE(bytes.find("./oscillator.dyn"), std::string::npos);
    EXPECT_NE(bytes.find("./mass.geo"), std::string::npos);
    // The absolute folder must not appear anywhere in the file, or the project would still point
    // to the old place after a move.
    EXPECT_EQ(bytes.find(folder.Path()), std::string::npos);

    ScratchFolder elsewhere;
    const std::string moved = elsewhere.Path() + "/moved";
    fs::rename(folder.Path(), moved);
    CQuorvaDoc reopened(host);
    // The result is only kept here and checked after the folder is back, because a failing
    // assertion leaves the test at once and would skip the move back.
    const bool opened = reopened.OnOpenDocument(moved + "/p.qvp");
    fs::rename(moved, folder.Path());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(reopened.HasSimulation());
    EXPECT_NE(reopened.Geometry(), nullptr);
    EXPECT_EQ(reopened.simulationPath, moved + "/oscillator.dyn");
}

TEST_F(ProjectFileTest, WindowsSeparatorsResolve)
{
    // The stored path is .\oscillator.dyn with one backslash; the second belongs to the C++
    // literal. It must resolve to the same file as the form with a slash.
    WriteWholeFile(project, CraftProject(
                                [](kinovo::ArchiveWriter& w) {
                                    GoodCounts(w);
                                    w.WriteInt32(0);
                                },
                                ".\\oscillator.dyn"));
    ASSERT_TRUE(document.OnOpenDocument(project));
    EXPECT_EQ(document.simulationPath, folder.File("oscillator.dyn"));
}

TEST_F(ProjectFileTest, AProjectWithoutSimulationKeepsOnlyItsSpeed)
{
    document.OnPlaybackSpeed(PlaybackClock::Fps5);
    // Without a simulation the file ends after the speed: no run settings, no counts and no
    // trailer.
    ASSERT_TRUE(document.OnSaveDocument(project));
    // magic (1 + 6) + two empty paths (1 + 1) + speed (4)
    EXPECT_EQ(ReadWholeFile(project).size(), 13u);
    CQuorvaDoc reopened(host);
    ASSERT_TRUE(reopened.OnOpenDocument(project));
    EXPECT_FALSE(reopened.HasSimulation());
    EXPECT_EQ(reopened.Speed(), PlaybackClock::Fps5);
}

TEST_F(ProjectFileTest, CraftedFieldsAreReadIntoTheDocument)
{
    WriteWholeFile(project, CraftProject([](kinovo::ArchiveWriter& w) {
                       GoodCounts(w);
                       w.WriteInt32(0);  // an empty DataSet list
                   }));
    ASSERT_TRUE(document.OnOpenDocument(project));
    EXPECT_TRUE(host.messages.empty());
    const SSimulation& simulation = *document.Simulation();
    EXPECT_EQ(document.totalTime, 7.0);
    EXPECT_EQ(document.timeStep, 0.25);
    EXPECT_EQ(document.Controller()->AbsTol(), 1e-7);
    EXPECT_EQ(document.Controller()->RelTol(), 1e-5);
    EXPECT_EQ(document.Controller()->SolverKind(), 1);
    EXPECT_EQ(simulation.state, (std::vector<double>{0.0, 0.5, -0.5}));
    EXPECT_EQ(simulation.params, (std::vector<double>{2.0, 3.0}));
    // An empty stored list leaves one new empty DataSet as current.
    ASSERT_EQ(simulation.dataSets.size(), 1u);
    EXPECT_TRUE(simulation.dataSets[0]->rows.empty());
    // The empty DataSet already has the simulation's 3 columns, although no row gave it a width.
    EXPECT_EQ(simulation.dataSets[0]->columnCount, 3);
    ASSERT_NE(simulation.CurrentDataSet(), nullptr);
}

TEST_F(ProjectFileTest, CountMismatchesKeepTheSimulationButReadNoDataSets)
{
    using Writer = kinovo::ArchiveWriter;
    // The first two cases end right after the two counts, so the mismatch must be noticed there;
    // reading on would hit the end of the file and refuse the project. The next two have matching
    // counts but a state or parameter list of the wrong length. The last two spoil a DataSet
    // record.
    const struct {
        const char* what;
        std::function<void(Writer&)> counts;
    } cases[] = {
        {"parameter count", [](Writer& w) { w.WriteInt32(3); w.WriteInt32(3); }},
        {"column count", [](Writer& w) { w.WriteInt32(2); w.WriteInt32(4); }},
        {"state field", [](Writer& w) {
             w.WriteInt32(2); w.WriteInt32(3);
             w.WriteInt32(2); w.WriteFloat64(0); w.WriteFloat64(0);
             w.WriteInt32(2); w.WriteFloat64(0); w.WriteFloat64(0);
             w.WriteInt32(0);
         }},
        {"parameter field", [](Writer& w) {
             w.WriteInt32(2); w.WriteInt32(3);
             w.WriteInt32(3); w.WriteFloat64(0); w.WriteFloat64(0); w.WriteFloat64(0);
             w.WriteInt32(1); w.WriteFloat64(0);
             w.WriteInt32(0);
         }},
        {"DataSet columns", [](Writer& w) { GoodCounts(w); w.WriteInt32(1); WriteRecord(w, 2, 2, 4); }},
        {"DataSet parameters", [](Writer& w) { GoodCounts(w); w.WriteInt32(2); WriteRecord(w, 2, 1, 3); WriteRecord(w, 1, 1, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.messages.clear();
        WriteWholeFile(project, CraftProject(c.counts));
        ASSERT_TRUE(document.OnOpenDocument(project));
        EXPECT_EQ(host.messages, std::vector<std::string>{kinovo::texts::countMismatch});
        const SSimulation& simulation = *document.Simulation();
        // Some cases store a valid state of 0, 0.5, -0.5 before the mismatch appears. It must not
        // stick: the values are those the simulation file starts with.
        EXPECT_EQ(simulation.state, (std::vector<double>{0.0, 1.0, 0.0}));  // the file's initial values
        EXPECT_EQ(simulation.params, (std::vector<double>{1.0, 1.0}));
        // One empty DataSet remains even in the last case, where the first of two records is
        // sound. The list is taken as a whole or not at all.
        ASSERT_EQ(simulation.dataSets.size(), 1u);
        EXPECT_TRUE(simulation.dataSets[0]->rows.empty());
        EXPECT_EQ(document.totalTime, 7.0);  // run settings from the file
    }
}

TEST_F(ProjectFileTest, ARebuiltSimulationWithAnExtraParameterOpensWithTheMismatch)
{
    MakeProject();
    // Replaced after saving, so the project holds 2 parameters while the simulation now has 3.
    fs::copy_file(Fixture("oscillator_extra_param.dyn"), folder.File("oscillator.dyn"),
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(document.OnOpenDocument(project));
    EXPECT_EQ(host.messages, std::vector<std::string>{kinovo::texts::countMismatch});
    EXPECT_EQ(document.Simulation()->paramNames.size(), 3u);
    EXPECT_EQ(document.Simulation()->dataSets.size(), 1u);
    EXPECT_NE(document.Geometry(), nullptr);  // the geometry still loads
}

TEST_F(ProjectFileTest, FailureRowsReportAndKeepWhatCouldBeLoaded)
{
    MakeProject();

    // The simulation cannot be loaded: its path is remembered, nothing is loaded.
    fs::rename(folder.File("oscillator.dyn"), folder.File("gone.dyn"));
    // Opening still succeeds: a missing simulation is reported but doesn't make the project
    // invalid.
    ASSERT_TRUE(document.OnOpenDocument(project));
    EXPECT_EQ(host.messages, std::vector<std::string>{kinovo::texts::unableToLoadSimulation});
    EXPECT_FALSE(document.HasSimulation());
    EXPECT_EQ(document.simulationPath, folder.File("oscillator.dyn"));
    fs::rename(folder.File("gone.dyn"), folder.File("oscillator.dyn"));

    // The geometry file is missing.
    host.messages.clear();
    fs::rename(folder.File("mass.geo"), folder.File("gone.geo"));
    ASSERT_TRUE(document.OnOpenDocument(project));
    EXPECT_EQ(host.messages, std::vector<std::string>{kinovo::texts::geometryNotFound});
    EXPECT_TRUE(document.HasSimulation());
    EXPECT_EQ(document.Geometry(), nullptr);
    // The runs don't depend on the geometry, so both DataSets load without it.
    EXPECT_EQ(document.Simulation()->dataSets.size(), 2u);

    // The geometry file does not parse.
    host.messages.clear();
    // The name is free since the rename above, so a plain copy works without overwriting.
    fs::copy_file(Fixture("unknown_variable.geo"), folder.File("mass.geo"));
    ASSERT_TRUE(document.OnOpenDocument(project));
    EXPECT_EQ(host.messages, std::vector<std::string>{kinovo::texts::unableToLoadGeometry});
    EXPECT_EQ(document.Geometry(), nullptr);
    EXPECT_TRUE(log.HasPrefix(folder.File("mass.geo") + "("));  // the parser's own line
}

TEST_F(ProjectFileTest, AGeometryPathThatIsNoReadableFileIsNotFound)
{
    MakeProject();
    fs::rename(folder.File("mass.geo"), folder.File("real.geo"));
    const std::string geometry = folder.File("mass.geo");
    // Existence alone isn't enough: folders and pipes exist but can't be read as geometry, while a
    // link counts as what it points to. The pipe has no writer, so an ordinary blocking open for
    // reading would wait forever; the check has to come before the open.
    const struct {
        const char* what;
        std::function<void()> make;
        bool loads;
    } cases[] = {
        {"missing", [] {}, false},
        {"a folder", [&] { fs::create_directory(geometry); }, false},
        {"a link to a folder", [&] { fs::create_directory_symlink(folder.Path(), geometry); }, false},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(geometry.c_str(), 0600), 0); }, false},
        {"a link to the file", [&] { fs::create_symlink(folder.File("real.geo"), geometry); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.messages.clear();
        // Clears what the previous case made. For a link this removes the link and not its target,
        // so the project folder and real.geo survive.
        fs::remove_all(geometry);
        c.make();
        ASSERT_TRUE(document.OnOpenDocument(project));
        EXPECT_TRUE(document.HasSimulation());
        EXPECT_EQ(document.Geometry() != nullptr, c.loads);
        EXPECT_EQ(host.messages, c.loads ? std::vector<std::string>{}
                                         : std::vector<std::string>{kinovo::texts::geometryNotFound});
        // The path is kept whether or not the file could be loaded.
        EXPECT_EQ(document.geometryPath, geometry);
    }
    fs::remove_all(geometry);
}

TEST_F(ProjectFileTest, WrongMagicLeavesAnEmptyDocument)
{
    // The first text has a proper length byte and six characters but another version. The second
    // has nothing to read. In the third, 'p' taken as a length would ask for 112 characters where
    // 14 follow. All three must give the same message.
    for (const std::string& content : {std::string("\x06QVP2.0"), std::string(""), std::string("plain text file")}) {
        host.messages.clear();
        WriteWholeFile(project, content);
        EXPECT_FALSE(document.OnOpenDocument(project));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], "Unable to open the project '" + project + "': the file is not a Kinovo project.");
        ExpectEmptyDocument();
    }
}

TEST_F(ProjectFileTest, EveryTruncationFailsWithAnEmptyDocument)
{
    MakeProject();
    const std::string saved = ReadWholeFile(project);
    // Cut right after the playback speed, the file is the one saved while the simulation
    // could not be loaded: a whole project (see TheWriterNeverMakesAFileTheReaderRefuses).
    const std::size_t withoutRunPart = 7 + 17 + 11 + 4;
    // Cut at a spread of places (every place in the header, then a stride through the rows).
    for (std::size_t length = 0; length < saved.size(); length += length < 200 ? 1 : 97) {
        // 7 is the mark with its length byte, 17 and 11 are "./oscillator.dyn" and "./mass.geo"
        // with theirs, and 4 is the speed: 39 bytes in all. A change to those names or to the
        // header moves this place.
        if (length == withoutRunPart) {
            continue;
        }
        SCOPED_TRACE(length);
        host.messages.clear();
        WriteWholeFile(project, saved.substr(0, length));
        EXPECT_FALSE(document.OnOpenDocument(project));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find(project), std::string::npos);
        // Past the magic, what a cut file means comes first, the reader's detail after it.
        const std::string damaged = "Unable to open the project '" + project +
                                    "'. The project file is damaged or was written by a newer Kinovo: Archive ";
        // The mark takes 1 + 6 = 7 bytes. A shorter file can't be recognised as a project, so it
        // isn't called damaged.
        if (length >= 7) {
            EXPECT_EQ(host.messages[0].rfind(damaged, 0), 0u) << host.messages[0];
        }
        ExpectEmptyDocument();
    }
}

TEST_F(ProjectFileTest, ImpossibleCountsAreRejectedBeforeAllocating)
{
    using Writer = kinovo::ArchiveWriter;
    // A length that can't be true, negative or larger than the file could hold, refuses the whole
    // project. That differs from a wrong but possible length, which still opens and reports a
    // mismatch.
    const std::function<void(Writer&)> cases[] = {
        [](Writer& w) { w.WriteInt32(2); w.WriteInt32(3); w.WriteInt32(-1); },
        [](Writer& w) { w.WriteInt32(2); w.WriteInt32(3); w.WriteInt32(0x7fffffff); },
        [](Writer& w) { GoodCounts(w); w.WriteInt32(-5); },
        [](Writer& w) { GoodCounts(w); w.WriteInt32(0x7fffffff); },
        [](Writer& w) { GoodCounts(w); w.WriteInt32(1); WriteRecord(w, 2, 0, 3); w.WriteInt32(0); },  // fine record, then junk is ignored
        [](Writer& w) {
            GoodCounts(w);
            w.WriteInt32(1);
            w.WriteInt32(2); w.WriteFloat64(0); w.WriteFloat64(0);
            // 0x40000000 rows of 3 columns are 3221225472 values, more than a 32-bit int holds,
            // and would need about 25.8 GB. The size must be compared with the bytes left, without
            // overflow, before memory is reserved.
            w.WriteInt32(0x40000000); w.WriteInt32(3);  // a billion rows promised
        },
    };
    int failures = 0;
    for (const auto& counts : cases) {
        host.messages.clear();
        WriteWholeFile(project, CraftProject(counts));
        if (!document.OnOpenDocument(project)) {
            ++failures;
            ExpectEmptyDocument();
            ASSERT_EQ(host.messages.size(), 1u);
        }
    }
    EXPECT_EQ(failures, 5);  // all but the sound record
}

TEST_F(ProjectFileTest, AFailedSaveReportsAndKeepsThePreviousFile)
{
    MakeProject();
    const std::string previous = ReadWholeFile(project);
    // At a step of 0.1 this adds about 50 rows of 24 bytes, some 1200 bytes. That is well over the
    // 100 spare bytes of the full-disk case, so its write breaks off partway.
    document.totalTime = 5.0;
    RunToEnd(StartAnswer::CreateNewDataSet);  // the new content is larger

    const struct {
        const char* what;
        // The superuser ignores write permission bits, so the read-only folder stops the save only
        // when it runs without those rights.
        bool unprivileged;
        std::uint64_t sizeLimit;
        bool readOnlyFolder;
    } cases[] = {
        {"read-only folder", true, 0, true},
        {"full disk", false, previous.size() + 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readOnlyFolder) {
            fs::permissions(folder.Path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        }
        // Lowered rights and a size limit stay confined to the child process. Its messages are
        // checked inside and come back as an exit status, since an expectation that fails in the
        // child wouldn't reach this process.
        const int status = kinovo::test::RunInChild(
            [&] {
                const bool saved = document.OnSaveDocument(project);
                return !saved && host.messages.size() == 1 && host.messages[0].find(project) != std::string::npos ? 0 : 1;
            },
            c.unprivileged, c.sizeLimit);
        // Write access returns before the checks, because the next case has to write in this
        // folder.
        fs::permissions(folder.Path(), fs::perms::all, fs::perm_options::add);
        EXPECT_EQ(status, 0);
        // The old project must be intact to the byte, so a save may replace it only once the new
        // content is completely written.
        EXPECT_EQ(ReadWholeFile(project), previous);
        EXPECT_FALSE(fs::exists(folder.File(".p.qvp.tmp")));
    }
    int entries = kinovo::test::EntryCount(folder.Path());
    EXPECT_EQ(entries, 3);  // p.qvp, oscillator.dyn, mass.geo: no temporary file left
}

} // namespace
