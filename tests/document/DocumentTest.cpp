/*
 * Drives the document through its commands and checks what reaches the simulation, the host, the
 * log and the recorded hints. Cursor and playback tests write rows straight into a DataSet and
 * then select it again, which is how the document takes up the new row count and spacing. Run
 * tests integrate a fixture model and wait for the end before they read rows. Timing tests set the
 * host's clock by hand, so their results do not depend on the machine. Tests that overwrite or
 * create files do so in scratch folders, which leaves the fixtures as they are.
 */
#include "DocumentHarness.h"
#include "TestSupport.h"

#include "document/SettingsStore.h"
#include "geometry/SModule.h"
#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"
#include "simulation/OdeController.h"
#include "simulation/Simulation.h"

#include <clocale>
#include <cmath>
#include <fstream>

namespace {

using kinovo::test::DocumentTest;
using kinovo::test::Fixture;
using kinovo::test::ScratchFolder;

// A DataSet of the loaded simulation with the given row times (states 0).
void FillRows(SSimulation& simulation, std::size_t position, const std::vector<double>& times, double dt)
{
    // The position is not checked, so the DataSet must already exist; loading a simulation
    // provides the one at position 0.
    SDataSet& dataSet = *simulation.dataSets[position];
    // Old rows go first, so a test can fill the same DataSet twice and see only the later times.
    dataSet.Clear();
    dataSet.dt = dt;
    // With every parameter at 1.0, the model's force = -k x comes out as plain -x.
    dataSet.params.assign(simulation.paramNames.size(), 1.0);
    std::vector<double> row(simulation.stateNames.size(), 0.0);
    for (double t : times) {
        // Columns 0 and 1 hold the time and ten times the time, so a loaded row can be told from
        // its x alone: t = 0.25 gives x = 2.5. The simulation must have at least these two
        // columns.
        row[0] = t;
        row[1] = t * 10.0;
        dataSet.AppendRow(row.data(), 0);
    }
}

std::vector<double> Times(int count, double step)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        // Each time is a product and not a running sum, so rounding does not build up over many
        // rows. A count of 5 with step 0.5 gives 0 to 2.0, which is four steps.
        times.push_back(i * step);
    }
    return times;
}

// ---- loading ------------------------------------------------------------------------

TEST_F(DocumentTest, LoadingBuildsTheVariableTableInGroupOrder)
{
    LoadOscillator();
    ASSERT_TRUE(document.HasVariableTable());
    std::vector<std::string> names;
    for (const VariableEntry& entry : document.VariableTable()) {
        names.push_back(entry.number->Text());
    }
    // Parameters come first, then the states led by the time, then the computed values. Later
    // tests index the table by this order, for example entry 3 for x.
    EXPECT_EQ(names, (std::vector<std::string>{"k", "m", "t", "x", "v", "force", "height"}));
    EXPECT_NE(document.NumberHandler()->Find("height"), nullptr);
    ASSERT_NE(document.Controller(), nullptr);
    EXPECT_TRUE(document.ControllerIdle());
    EXPECT_TRUE(log.Has("Loading Simulation " + Fixture("oscillator.dyn")));
    EXPECT_EQ(view.Count(HintSimulationLoaded), 1);

    // The graph bar lists the states without the time, numbered by their position.
    ASSERT_EQ(host.comboItems.size(), 2u);
    EXPECT_EQ(host.comboItems[0].name, "x");
    EXPECT_EQ(host.comboItems[0].number, 1);
    EXPECT_EQ(host.comboItems[1].name, "v");
    EXPECT_EQ(host.comboSelection, 0);
    EXPECT_EQ(host.settings.ReadText("Settings", "SimulationDir"), std::string(KINOVO_FIXTURES) + "/document/");
}

TEST_F(DocumentTest, UnknownExtensionsAreRefusedCaseSensitively)
{
    // The extension is passed separately from the path. "DYN" is refused although "dyn" loads, and
    // the empty one stands for a file without an extension.
    for (const char* extension : {"DYN", "txt", ""}) {
        EXPECT_FALSE(document.LoadSimulation("/somewhere/model." + std::string(extension), extension));
        EXPECT_TRUE(log.Has("Unknown Simulation file type /somewhere/model." + std::string(extension)));
        EXPECT_FALSE(document.HasSimulation());
    }
    // The refusal comes before the loading line is written, so the log never announces a load that
    // was not tried.
    EXPECT_FALSE(log.HasPrefix("Loading Simulation"));
}

TEST_F(DocumentTest, AFailedLoadLeavesNothingButThePath)
{
    EXPECT_FALSE(document.OnLoadSimulation(Fixture("broken.dyn")));
    EXPECT_FALSE(document.HasSimulation());
    EXPECT_EQ(document.Controller(), nullptr);
    EXPECT_FALSE(document.HasVariableTable());
    EXPECT_EQ(document.NumberHandler(), nullptr);
    // With nothing loaded before, the path of the failed file is kept. When a simulation is
    // already loaded, a failure leaves the old path in place instead.
    EXPECT_EQ(document.simulationPath, Fixture("broken.dyn"));
    EXPECT_TRUE(log.Has("Unable to load simulation library (dyn)"));
    EXPECT_EQ(view.Count(HintSimulationLoaded), 0);
}

TEST_F(DocumentTest, GeometryNeedsASimulationAndBindsToItsVariables)
{
    EXPECT_FALSE(document.OnLoadGeometry(Fixture("mass.geo")));
    EXPECT_EQ(host.messages, std::vector<std::string>{"A Simulation Library must be loaded first!"});

    LoadOscillator();
    // The blanks in front belong to the stored text and must not stop the number from being read.
    host.settings.Write("GLSettings", "front", "  2.5");
    // Text that is no number yields 0.0, not the default of 45 that applies when the setting is
    // absent. The back plane is not set here and so shows its default, 1500.
    host.settings.Write("GLSettings", "fieldofview", "wide");
    ASSERT_TRUE(document.OnLoadGeometry(Fixture("mass.geo")));
    EXPECT_NE(document.Geometry(), nullptr);
    EXPECT_EQ(host.sceneGeometry, document.Geometry());
    EXPECT_EQ(host.frontPlane, 2.5);
    EXPECT_EQ(host.backPlane, 1500.0);
    EXPECT_EQ(host.fieldOfView, 0.0);  // not a number
    EXPECT_EQ(view.Count(HintGeometryLoaded), 1);
    EXPECT_TRUE(log.Has("Loading Geometry " + Fixture("mass.geo")));
    EXPECT_TRUE(document.LoadGeometryAsksFirst());

    // Loading another simulation drops the geometry even when the load succeeds.
    ASSERT_TRUE(document.OnLoadSimulation(Fixture("oscillator.dyn")));
    EXPECT_EQ(document.Geometry(), nullptr);
    // The host holds a plain pointer to the document's module, so both have to be reset together
    // or the scene would keep a module the document has dropped.
    EXPECT_EQ(host.sceneGeometry, nullptr);
    EXPECT_EQ(view.Count(HintGeometryUnloaded), 1);
}

TEST_F(DocumentTest, FrustumSettingsReadWithADecimalPointWhateverTheLocale)
{
    // The window toolkit takes the user's locale, where "0.5" may not be a number.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool commaLocale = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            commaLocale = true;
            break;
        }
    }
    // A setlocale call that fails changes nothing, so the skip leaves the process in the locale it
    // had.
    if (!commaLocale) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    LoadOscillator();
    // Blanks, a plus sign and trailing zeros are all accepted. A reader that followed the comma
    // locale would stop at the point and give 800 instead of 800.25.
    host.settings.Write("GLSettings", "back", "  +800.250000");
    const bool loaded = document.OnLoadGeometry(Fixture("mass.geo"));
    // The locale belongs to the whole process, so it is put back before the first assertion that
    // can leave the test. The old name was copied into a string because later setlocale calls may
    // overwrite the returned text.
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(host.frontPlane, 0.5);  // the default "   0.5"
    EXPECT_EQ(host.backPlane, 800.25);
    EXPECT_EQ(host.fieldOfView, 45.0);
}

TEST_F(DocumentTest, AGeometryThatFailsToParseBeepsAndIsUnloaded)
{
    LoadOscillator();
    EXPECT_FALSE(document.OnLoadGeometry(Fixture("unknown_variable.geo")));
    EXPECT_EQ(document.Geometry(), nullptr);
    EXPECT_EQ(host.beeps, 1);
    // No geometry was loaded before, so the failed path stays. Compare the failure over a loaded
    // geometry, where the path of the loaded one is kept.
    EXPECT_EQ(document.geometryPath, Fixture("unknown_variable.geo"));
}

// A load that fails keeps what was loaded, whatever made it fail.
TEST_F(DocumentTest, AFailedLoadKeepsTheLoadedSimulationItsRunsItsGeometryAndItsPath)
{
    LoadOscillator();
    ASSERT_TRUE(document.OnLoadGeometry(Fixture("mass.geo")));
    // At the default step of 0.05 this gives 0.2 / 0.05 + 1 = 5 rows. The first run fills the
    // empty DataSet that loading leaves, the second adds another, hence the 2 in the question.
    document.totalTime = 0.2;
    RunToEnd();
    RunToEnd(StartAnswer::CreateNewDataSet);
    // The addresses are kept to show that the same objects survive, not equal ones loaded again.
    const SSimulation* loaded = document.Simulation();
    const SModule* geometry = document.Geometry();
    EXPECT_EQ(document.LoadSimulationQuestion(),
              "A Simulation Library is already loaded. Do you want to continue? Its 2 DataSets will be removed.");
    // Cleared after the successful loads, so that the empty list at the end proves the failed
    // loads told the views nothing.
    view.hints.clear();
    // Three different failures: a library that does not load, a file that does not exist, and an
    // extension that is not a simulation's.
    for (const std::string& path : {Fixture("broken.dyn"), Fixture("no_such_file.dyn"), Fixture("mass.geo")}) {
        EXPECT_FALSE(document.OnLoadSimulation(path)) << path;
        EXPECT_EQ(document.Simulation(), loaded);
        EXPECT_EQ(document.Simulation()->dataSets.size(), 2u);
        EXPECT_EQ(document.RowCount(), 5);
        EXPECT_EQ(document.Geometry(), geometry);
        EXPECT_EQ(document.simulationPath, Fixture("oscillator.dyn"));
        EXPECT_TRUE(document.CanStart());
    }
    EXPECT_TRUE(log.Has("The simulation was not loaded; " + Fixture("oscillator.dyn") + " stays loaded."));
    EXPECT_TRUE(view.hints.empty());
}

TEST_F(DocumentTest, AFailedGeometryKeepsTheLoadedOneAndTheLogSaysWhereAndWhy)
{
    LoadOscillator();
    ASSERT_TRUE(document.OnLoadGeometry(Fixture("mass.geo")));
    const SModule* geometry = document.Geometry();
    ScratchFolder folder;
    kinovo::test::WriteWholeFile(folder.File("empty.geo"), "");
    kinovo::test::WriteWholeFile(folder.File("cut.geo"), "module m {\n  body b {\n");
    kinovo::test::WriteWholeFile(folder.File("other.geo"), "\n\nbody b { }\n");
    kinovo::test::WriteWholeFile(folder.File("nameless.geo"), "module\n");
    struct Case {
        std::string path;
        std::string reason;
    };
    for (const Case& c : {Case{Fixture("unknown_variable.geo"), Fixture("unknown_variable.geo") + "("},
                          Case{folder.File("empty.geo"), folder.File("empty.geo") +
                                                            "(1) : a geometry file begins with the word \"module\""},
                          Case{folder.File("other.geo"), folder.File("other.geo") +
                                                            "(3) : a geometry file begins with the word \"module\""},
                          Case{folder.File("cut.geo"), folder.File("cut.geo") + "(3) : error 101: "},
                          Case{folder.File("nameless.geo"),
                               folder.File("nameless.geo") + "(2) : the geometry file ends before its module is complete"},
                          Case{folder.File("missing.geo"),
                               folder.File("missing.geo") + ": the geometry file cannot be opened: "}}) {
        // Taken anew for each case, so that each failure has to add exactly one beep.
        const int beeps = host.beeps;
        // Without this, a line left by an earlier case could satisfy the checks below.
        log.lines.clear();
        EXPECT_FALSE(document.OnLoadGeometry(c.path)) << c.path;
        EXPECT_EQ(document.Geometry(), geometry);
        EXPECT_EQ(host.sceneGeometry, geometry);
        EXPECT_EQ(document.geometryPath, Fixture("mass.geo"));
        EXPECT_EQ(host.beeps, beeps + 1);
        EXPECT_TRUE(log.HasPrefix(c.reason)) << c.reason;
        EXPECT_TRUE(log.Has("The geometry was not loaded; " + Fixture("mass.geo") + " stays loaded."));
    }
    // Reload Geometry of a file that no longer reads keeps it too.
    ScratchFolder copy;
    // The test spoils this file later, so it works on a copy of the fixture.
    kinovo::test::WriteWholeFile(copy.File("mass.geo"), kinovo::test::ReadWholeFile(Fixture("mass.geo")));
    ASSERT_TRUE(document.OnLoadGeometry(copy.File("mass.geo")));
    kinovo::test::WriteWholeFile(copy.File("mass.geo"), "module broken {");
    const SModule* reloaded = document.Geometry();
    EXPECT_FALSE(document.OnReloadGeometry());
    EXPECT_EQ(document.Geometry(), reloaded);
}

TEST_F(DocumentTest, ReloadSimulationAsksBeforeDroppingRunsWaitsForTheRunAndKeepsAFailedFile)
{
    ScratchFolder folder;
    const std::string path = folder.File("oscillator.dyn");
    kinovo::test::WriteWholeFile(path, kinovo::test::ReadWholeFile(Fixture("oscillator.dyn")));
    ASSERT_TRUE(document.OnLoadSimulation(path));
    // An empty question means that there is nothing to ask: the only DataSet has no rows yet, so a
    // reload would lose no run.
    EXPECT_EQ(document.ReloadSimulationQuestion(), "");
    document.totalTime = 0.2;
    RunToEnd();
    EXPECT_EQ(document.ReloadSimulationQuestion(), "Reload the simulation from its file? Its 1 DataSets are dropped.");

    // At a step of 0.05 this is two million steps, so the run is still going when the reload is
    // tried.
    document.totalTime = 1e5;
    ASSERT_TRUE(document.OnStart(StartAnswer::CreateNewDataSet));
    EXPECT_FALSE(document.CanReloadSimulation());
    const SSimulation* running = document.Simulation();
    EXPECT_FALSE(document.OnReloadSimulation());
    EXPECT_EQ(document.Simulation(), running);
    document.OnStopSimulation();
    // Stopping is only a request. The reload becomes available once the run has really ended, so
    // the wait must come first.
    ASSERT_TRUE(host.WaitForRunEnd(document, std::chrono::seconds(60)));
    EXPECT_TRUE(document.CanReloadSimulation());

    kinovo::test::WriteWholeFile(path, "no equations here\n");
    EXPECT_FALSE(document.OnReloadSimulation());
    EXPECT_EQ(document.Simulation(), running);
    // Both runs are still there, the finished one and the one that was stopped, although the file
    // can no longer be loaded.
    EXPECT_EQ(document.Simulation()->dataSets.size(), 2u);
}

TEST_F(DocumentTest, ReloadSimulationBringsBackTheGeometry)
{
    LoadOscillator();
    ASSERT_TRUE(document.OnLoadGeometry(Fixture("mass.geo")));
    ASSERT_TRUE(document.OnReloadSimulation());
    EXPECT_NE(document.Geometry(), nullptr);
    // One hint from the first load and one from the reload. The geometry is loaded again as well,
    // since replacing a simulation drops it.
    EXPECT_EQ(view.Count(HintSimulationLoaded), 2);
    EXPECT_EQ(view.Count(HintGeometryLoaded), 2);
}

TEST_F(DocumentTest, EditStartsTheEditorOnThePaths)
{
    LoadOscillator();
    document.OnEditSimulation();
    EXPECT_EQ(host.editorsStarted, std::vector<std::string>{Fixture("oscillator.dyn")});
}

// ---- time cursor ------------------------------------------------------------------------

TEST_F(DocumentTest, TheTimeCursorIsClampedAndOutOfRangeRowsLeaveTheState)
{
    LoadOscillator();
    SSimulation& simulation = *document.Simulation();
    // The rows are at 0, 0.5, 1.0, 1.5 and 2.0, so index 2 loads t = 1.0.
    FillRows(simulation, 0, Times(5, 0.5), 0.5);
    document.SetCurrentDataSet(0);
    ASSERT_EQ(document.SetTimeIndex(2), 2.0f);
    EXPECT_EQ(simulation.state[0], 1.0);

    document.valuesEdited = true;
    // Clamping applies to the cursor and not to the row that is loaded. After the call the cursor
    // is at 0 while the state still holds row 2, yet the edited mark is cleared all the same.
    EXPECT_EQ(document.SetTimeIndex(-1), 0.0f);
    EXPECT_FALSE(document.valuesEdited);
    EXPECT_EQ(simulation.state[0], 1.0);  // row -1 does not exist: nothing loaded
    EXPECT_EQ(document.SetTimeIndex(99), 4.0f);
    EXPECT_EQ(simulation.state[0], 1.0);
    EXPECT_EQ(host.slider.position, 4);
    // A valid index loads its row again, t = 1.5, which brings cursor and state back together.
    EXPECT_EQ(document.SetTimeIndex(3), 3.0f);
    EXPECT_EQ(simulation.state[0], 1.5);
}

TEST_F(DocumentTest, UpdateVariablesWritesEveryValueIntoItsNumber)
{
    LoadOscillator();
    SSimulation& simulation = *document.Simulation();
    FillRows(simulation, 0, {0.0, 0.25}, 0.25);  // x = 10 t
    document.SetCurrentDataSet(0);
    // Selecting the DataSet has already sent hints; only those of the cursor move are of interest.
    view.hints.clear();
    document.SetTimeIndex(1);
    const std::vector<VariableEntry>& table = document.VariableTable();
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[2].value, 0.25);   // t
    EXPECT_EQ(table[3].value, 2.5);    // x
    EXPECT_EQ(table[5].value, -2.5);   // force = -k x
    EXPECT_EQ(table[6].value, 5.0);    // height = 2 x
    // The table's value and the number found by name must agree, because geometry is bound to the
    // numbers and not to the table.
    EXPECT_EQ(document.NumberHandler()->Find("height")->Value(), 5.0);
    EXPECT_EQ(view.hints, std::vector<int>{HintValuesChanged});
}

TEST_F(DocumentTest, SelectingADataSetTakesItsSpacingAsTheTimeStep)
{
    LoadOscillator();
    FillRows(*document.Simulation(), 0, Times(11, 0.1), 0.1);
    document.SetCurrentDataSet(0);
    // The spacing is worked out from times that are themselves rounded products of 0.1, so it is
    // compared with a tolerance.
    EXPECT_NEAR(document.timeStep, 0.1, 1e-15);
    // The maximum is the index of the last row, the selection end is the number of rows: 10 and 11
    // for eleven rows.
    EXPECT_EQ(host.slider.maximum, 10);
    EXPECT_EQ(host.slider.selectionEnd, 11);
    EXPECT_EQ(document.timeIndex, 0.0f);
    EXPECT_EQ(view.Count(HintRowsChanged), 1);

    // Rows at equal times give no step; the one in force stays.
    FillRows(*document.Simulation(), 0, {1.0, 1.0, 1.0}, 0.1);
    // The difference between the times is 0 here. Taken as a step it would leave playback and the
    // next run without any advance.
    document.SetCurrentDataSet(0);
    EXPECT_NEAR(document.timeStep, 0.1, 1e-15);
}

TEST_F(DocumentTest, TheEndRowOfARunOffItsGridChangesNeitherDtNorTheTimeStep)
{
    LoadOscillator();
    document.timeStep = 0.05;
    document.totalTime = 1.03;
    RunToEnd();
    const SDataSet& run = *document.CurrentDataSet();
    // Steps of 0.05 give 21 rows from 0 to 1.00, and the end at 1.03 adds one more. The last gap
    // is only 0.03, and an average over all 21 gaps would give about 0.049, so neither may be used
    // as the spacing.
    ASSERT_EQ(run.rows.size(), 22u);
    EXPECT_EQ(run.rows.back()[0], 1.03);
    EXPECT_EQ(run.dt, 0.05);
    // Selected again, and reopened from a project: the spacing is still the output step.
    document.timeStep = 0.2;
    document.SetCurrentDataSet(0);
    EXPECT_NEAR(document.timeStep, 0.05, 1e-12);
    EXPECT_EQ(host.slider.maximum, 21);  // the end row stays in reach of the slider
    EXPECT_EQ(host.slider.selectionEnd, 22);
    kinovo::test::ScratchFolder folder;
    ASSERT_TRUE(document.OnSaveDocument(folder.File("p.qvp")));
    // A second document on the same host reads the project, so the spacing must come from the file
    // and not from what the first document remembers.
    CQuorvaDoc reopened(host);
    ASSERT_TRUE(reopened.OnOpenDocument(folder.File("p.qvp")));
    EXPECT_NEAR(reopened.timeStep, 0.05, 1e-12);
    EXPECT_EQ(reopened.CurrentDataSet()->dt, 0.05);
}

TEST_F(DocumentTest, AnEmptyDataSetSizesTheSliderForTheNextRun)
{
    LoadOscillator();
    document.totalTime = 2.0;
    document.timeStep = 0.5;
    document.SetCurrentDataSet(0);
    // There are no rows to count, so the range comes from the planned run: 2.0 / 0.5 = 4 steps,
    // with the last row at index 4. The selection stays empty until rows arrive.
    EXPECT_EQ(host.slider.maximum, 4);
    EXPECT_EQ(host.slider.selectionEnd, 0);
}

TEST_F(DocumentTest, StatusTextShowsFirstCursorAndLastTimes)
{
    // Without a simulation there are no times to show, and the text is empty.
    EXPECT_EQ(document.StatusText(), "");
    LoadOscillator();
    FillRows(*document.Simulation(), 0, {0.0, 1.25, 10.0}, 1.0);
    document.SetCurrentDataSet(0);
    document.SetTimeIndex(1);
    EXPECT_EQ(document.StatusText(), "0.000 : 1.250 : 10.000");
    document.SetPrecision(0);
    // The text follows the precision at once, without moving the cursor; at no decimals 1.25 shows
    // as 1.
    EXPECT_EQ(document.StatusText(), "0 : 1 : 10");
}

TEST_F(DocumentTest, PrecisionBuildsTheNumberFormat)
{
    // Up to 99 digits go into the format. Above that the precision is left out, so 100 gives plain
    // "%f", and a negative count is taken as 0.
    const struct {
        int digits;
        const char* format;
    } cases[] = {{3, "%.3f"}, {0, "%.0f"}, {99, "%.99f"}, {100, "%f"}, {-2, "%.0f"}};
    for (const auto& c : cases) {
        view.hints.clear();
        document.SetPrecision(c.digits);
        EXPECT_EQ(document.numberFormat, c.format) << c.digits;
        // Both the rows and the current values are shown as formatted numbers, so each kind of
        // view has to be told, rows first.
        EXPECT_EQ(view.hints, (std::vector<int>{HintRowsChanged, HintValuesChanged}));
    }
}

TEST_F(DocumentTest, NewDocumentsTakeThePrecisionSetting)
{
    // The document already exists when the setting is written, so the new format must come from
    // OnNewDocument reading it.
    host.settings.WriteInt("Settings", "Precision", 5);
    document.OnNewDocument();
    EXPECT_EQ(document.numberFormat, "%.5f");
}

// ---- playback ---------------------------------------------------------------------------

TEST_F(DocumentTest, PlaybackEnablingRules)
{
    EXPECT_FALSE(document.CanPlay());
    LoadOscillator();
    FillRows(*document.Simulation(), 0, {0.0}, 0.05);
    document.SetCurrentDataSet(0);
    EXPECT_FALSE(document.CanPlay());  // one row
    EXPECT_FALSE(document.CanStepBackward());
    EXPECT_FALSE(document.CanStepForward());
    // One row is enough for the slider, although playing and stepping need at least two.
    EXPECT_TRUE(document.CanUsePlaybackSlider());

    FillRows(*document.Simulation(), 0, Times(100, 0.05), 0.05);
    document.SetCurrentDataSet(0);
    EXPECT_TRUE(document.CanPlay());
    EXPECT_FALSE(document.CanStepBackward());
    EXPECT_TRUE(document.CanStepForward());
    document.OnGotoEnd();
    // With 100 rows the last index is 99, and from there only a step backward is possible.
    EXPECT_EQ(document.timeIndex, 99.0f);
    EXPECT_FALSE(document.CanStepForward());
    EXPECT_TRUE(document.CanStepBackward());
    document.OnStepBackward();
    EXPECT_EQ(document.timeIndex, 98.0f);

    // Playback starts from row 98, in the middle of the range, so it is playing and not the
    // cursor's place that disables stepping and the slider.
    document.OnPlay();
    EXPECT_TRUE(document.Playing());
    EXPECT_FALSE(document.CanPlay());
    EXPECT_TRUE(document.CanStopPlayback());
    EXPECT_FALSE(document.CanStepBackward());
    EXPECT_FALSE(document.CanUsePlaybackSlider());
    EXPECT_FALSE(document.IsModified());  // Play and Stop do not modify
    document.OnStopPlayback();
    EXPECT_FALSE(document.Playing());
    EXPECT_FALSE(document.IsModified());
}

TEST_F(DocumentTest, SpeedsSetTheIntervalAndMarkTheDocument)
{
    LoadOscillator();
    FillRows(*document.Simulation(), 0, Times(3, 0.25), 0.25);
    document.SetCurrentDataSet(0);
    document.OnPlay();
    // At the initial Realtime speed the interval is the spacing of the rows in milliseconds: 0.25
    // s gives 250. At ten frames a second it is 100 whatever the spacing.
    EXPECT_EQ(document.Clock().FrameMs(), 250);
    document.OnPlaybackSpeed(PlaybackClock::Fps10);
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(document.IsSpeedChecked(PlaybackClock::Fps10));
    EXPECT_FALSE(document.IsSpeedChecked(PlaybackClock::Realtime));
    EXPECT_EQ(document.Clock().FrameMs(), 100);  // at once, while playing
}

TEST_F(DocumentTest, FastestTicksSkipRowsAndWrap)
{
    LoadOscillator();
    FillRows(*document.Simulation(), 0, Times(5, 1.0), 1.0);
    document.SetCurrentDataSet(0);
    document.OnPlaybackSpeed(PlaybackClock::Fastest);
    std::vector<float> shown;
    for (int i = 0; i < 4; ++i) {
        // Tick is called directly, so neither Play nor the clock takes part and only the row
        // arithmetic is tested.
        document.Tick();
        shown.push_back(document.timeIndex);
    }
    // At this speed a tick moves two rows. From row 4 the next would be 6, beyond the last of five
    // rows, and playback starts again at 0 and not at 6 - 5 = 1.
    EXPECT_EQ(shown, (std::vector<float>{2, 4, 0, 2}));
}

TEST_F(DocumentTest, TheIdleDriverTicksWhenTheIntervalHasPassedAndWritesTheTimePane)
{
    LoadOscillator();
    FillRows(*document.Simulation(), 0, {0.0, 0.1}, 0.1);
    document.SetCurrentDataSet(0);
    EXPECT_FALSE(document.OnIdle());  // not playing
    document.OnPlay();                // Realtime: 100 ms
    // The clock counts milliseconds. This tick at 1000 becomes the reference for the next one,
    // which is due only when more than 100 have passed.
    host.fixedClock = 1000;
    EXPECT_TRUE(document.OnIdle());
    EXPECT_EQ(document.timeIndex, 1.0f);
    EXPECT_EQ(host.timePane, "0.000 : 0.100 : 0.100");
    host.fixedClock = 1100;
    // The result says that playback is going on, not that a row was shown: it is true here
    // although the cursor stays.
    EXPECT_TRUE(document.OnIdle());
    EXPECT_EQ(document.timeIndex, 1.0f);  // exactly the interval: not yet
    host.fixedClock = 1101;
    EXPECT_TRUE(document.OnIdle());
    EXPECT_EQ(document.timeIndex, 0.0f);  // two rows toggle
}

TEST_F(DocumentTest, SmoothRealtimePosesTheAnimationBetweenRowsButNeverAcrossAnEvent)
{
    LoadOscillator();
    SSimulation& simulation = *document.Simulation();
    SDataSet& dataSet = *simulation.dataSets[0];
    dataSet.Clear();
    dataSet.dt = 10.0;
    dataSet.params.assign(simulation.paramNames.size(), 1.0);
    // x = 10 t; an event at t = 20 (two rows at one time), a new discrete state after t = 20.
    for (const auto& [time, disc] : std::vector<std::pair<double, int>>{{0, 0}, {10, 0}, {20, 0}, {20, 0}, {30, 1}}) {
        // The row is written by hand because FillRows gives every row discrete state 0, and this
        // test needs it to change.
        const double row[3] = {time, time * 10.0, 0.0};
        dataSet.AppendRow(row, disc);
    }
    document.SetCurrentDataSet(0);
    // The table begins with the parameters and the time is the first state, so x is one place
    // after it: 2 + 1 = 3.
    const std::size_t x = simulation.paramNames.size() + 1;
    const VariableEntry& entry = document.VariableTable()[x];
    auto idleAt = [&](std::uint32_t ms) {
        host.fixedClock = ms;
        document.OnIdle();
    };
    auto poses = [&] { return view.Count(HintPosedBetweenRows); };

    document.OnPlay();  // Realtime: a row every 10 s
    idleAt(5000);
    EXPECT_EQ(poses(), 0);  // off unless asked for
    document.SetSmoothRealtime(true);
    // Counted now so that a pose can be shown to send no value hint; the lists would otherwise be
    // redrawn for every display frame.
    const int valueHints = view.Count(HintValuesChanged);
    // Row 0 came up at 0 ms and a row lasts 10000 ms, so at 6000 the pose is 0.6 of the way from x
    // = 0 to x = 100, which is 60.
    idleAt(6000);
    EXPECT_EQ(poses(), 1);
    EXPECT_DOUBLE_EQ(entry.number->Value(), 60.0);  // the animation is at t = 6
    EXPECT_EQ(entry.value, 0.0);                    // what the lists show stays row 0
    EXPECT_EQ(document.timeIndex, 0.0f);
    // A pose writes only the numbers the animation reads. The simulation's state must stay on the
    // row, since a new run can start from it.
    EXPECT_EQ(simulation.state[1], 0.0);
    EXPECT_EQ(view.Count(HintValuesChanged), valueHints);
    idleAt(6010);
    EXPECT_EQ(poses(), 1);  // not again within one display frame
    idleAt(10001);          // the row's time is up: the next row, as at Realtime
    EXPECT_EQ(document.timeIndex, 1.0f);
    EXPECT_DOUBLE_EQ(entry.number->Value(), 100.0);
    // Row 1 came up at 10001, so 5000 ms later the pose is half way between 100 and 200. At 19999
    // the share is 0.9998, which gives 199.98.
    idleAt(15001);
    EXPECT_DOUBLE_EQ(entry.number->Value(), 150.0);
    idleAt(19999);
    EXPECT_DOUBLE_EQ(entry.number->Value(), 199.98);
    idleAt(20002);
    ASSERT_EQ(document.timeIndex, 2.0f);
    // Both kinds of forbidden interval are checked against this count, which must not grow from
    // here on.
    const int posesAtTheEvent = poses();
    idleAt(25002);  // rows 2 and 3 are the event's: no motion between them
    EXPECT_EQ(poses(), posesAtTheEvent);
    EXPECT_DOUBLE_EQ(entry.number->Value(), 200.0);
    idleAt(30003);
    ASSERT_EQ(document.timeIndex, 3.0f);
    // Row 3 came up at 30003, so this is half way to row 4. A blend would give x = 250, but the
    // discrete state goes from 0 to 1 and there is no pose.
    idleAt(35003);  // the discrete state changes between rows 3 and 4
    EXPECT_EQ(poses(), posesAtTheEvent);

    // At the other speeds playback stays on whole rows.
    document.OnPlaybackSpeed(PlaybackClock::Fps5);
    document.OnGotoBeginning();
    idleAt(35100);
    EXPECT_EQ(poses(), posesAtTheEvent);
}

TEST_F(DocumentTest, SliderScrollCodes)
{
    LoadOscillator();
    FillRows(*document.Simulation(), 0, Times(10, 1.0), 1.0);
    document.SetCurrentDataSet(0);
    // Codes 0, 1, 6 and 7 move to the second argument, 3. Code 5 moves to the third, 7. Codes 4
    // and 8 do nothing.
    const struct {
        int code;
        float expected;
    } cases[] = {{0, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 7}, {4, 0}, {8, 0}};
    for (const auto& c : cases) {
        // Starting from 0 each time makes an ignored code visible: the cursor is still at 0
        // afterwards.
        document.SetTimeIndex(0);
        document.OnPlaybackSlider(c.code, 3, 7);
        EXPECT_EQ(document.timeIndex, c.expected) << c.code;
    }
}

// ---- runs -------------------------------------------------------------------------------

TEST_F(DocumentTest, StartOnAnEmptyDataSetRunsIntoItWithoutAsking)
{
    LoadOscillator();
    document.totalTime = 1.0;
    document.timeStep = 0.05;
    EXPECT_FALSE(document.StartAsksFirst());
    RunToEnd(StartAnswer::Cancel);  // the answer does not count: no question was due
    SSimulation& simulation = *document.Simulation();
    ASSERT_EQ(simulation.dataSets.size(), 1u);
    const SDataSet& dataSet = *simulation.dataSets[0];
    // 1.0 / 0.05 = 20 steps, and the start row makes 21.
    ASSERT_EQ(dataSet.rows.size(), 21u);
    EXPECT_NEAR(dataSet.rows[20][0], 1.0, 1e-9);
    // With the fixture's initial values x follows cos t, so the last row is compared with cos 1,
    // about 0.5403. The tolerance leaves room for the error of the integration.
    EXPECT_NEAR(dataSet.rows[20][1], std::cos(1.0), 1e-4);
    EXPECT_EQ(host.slider.selectionEnd, 21);
    EXPECT_EQ(host.slider.maximum, 20);
    // How often the rows are reported depends on timing, so only a lower bound can be asked for.
    EXPECT_GE(view.Count(HintRowsAdded), 1);
    EXPECT_TRUE(document.IsModified());
}

TEST_F(DocumentTest, StartAnswers)
{
    LoadOscillator();
    // Each run gives 5 rows. The first goes into the empty DataSet and the next two add their own,
    // which makes three.
    document.totalTime = 0.2;
    RunToEnd();
    RunToEnd(StartAnswer::CreateNewDataSet);
    RunToEnd(StartAnswer::CreateNewDataSet);
    SSimulation& simulation = *document.Simulation();
    ASSERT_EQ(simulation.dataSets.size(), 3u);

    EXPECT_TRUE(document.StartAsksFirst());
    EXPECT_FALSE(document.OnStart(StartAnswer::Cancel));
    EXPECT_EQ(simulation.dataSets.size(), 3u);

    // From the first DataSet's second row, Clear re-initialises that DataSet, the current
    // one, and leaves the stored runs after it as they were.
    document.ChooseDataSet(0);
    // This loads the second row into the state, and a run that clears the DataSet must start from
    // that state before the rows are gone.
    document.SetTimeIndex(1);
    const double cursorTime = simulation.state[0];
    const double cursorX = simulation.state[1];
    // A row is a pointer to its first column. The values are copied out, because a kept pointer
    // would later compare the row with itself.
    const std::vector<double> thirdLastRow(simulation.dataSets[2]->rows.back(),
                                           simulation.dataSets[2]->rows.back() + simulation.dataSets[2]->columnCount);
    const std::size_t thirdRows = simulation.dataSets[2]->rows.size();
    // The edit goes into the simulation and not into a DataSet. The run has to carry it into the
    // first one and leave the third with its own value.
    simulation.params[0] = 4.0;  // an edit at the cursor
    RunToEnd(StartAnswer::ClearCurrentDataSet);
    ASSERT_EQ(simulation.dataSets.size(), 3u);
    EXPECT_EQ(simulation.currentDataSet, 0u);
    const SDataSet& first = *simulation.dataSets[0];
    EXPECT_EQ(first.rows[0][0], cursorTime);
    EXPECT_EQ(first.rows[0][1], cursorX);
    EXPECT_EQ(first.params[0], 4.0);
    // The total time counts from the start of the run: from 0.05 to 0.25 there are 5 rows. Were
    // 0.2 taken as an absolute end, there would be 4.
    EXPECT_EQ(first.rows.size(), 5u);
    const SDataSet& third = *simulation.dataSets[2];
    ASSERT_EQ(third.rows.size(), thirdRows);
    EXPECT_EQ(std::vector<double>(third.rows.back(), third.rows.back() + third.columnCount), thirdLastRow);
    EXPECT_NE(third.params[0], 4.0);
}

TEST_F(DocumentTest, StartAndContinueWithoutASimulationSayWhy)
{
    EXPECT_FALSE(document.OnStart());
    EXPECT_FALSE(document.OnContinue(true));
    // Each of the two commands shows the message itself, so it appears twice.
    EXPECT_EQ(host.messages, (std::vector<std::string>{"No Simulation Library loaded!", "No Simulation Library loaded!"}));
}

TEST_F(DocumentTest, ContinueAppendsAndWarnsAfterEdits)
{
    LoadOscillator();
    document.totalTime = 0.5;
    RunToEnd();
    EXPECT_FALSE(document.ContinueAsksFirst());
    ASSERT_TRUE(document.OnContinue());
    ASSERT_TRUE(host.WaitForRunEnd(document, std::chrono::seconds(60)));
    const SDataSet& dataSet = *document.CurrentDataSet();
    // The first run has 11 rows. Continuing adds the total time once more, 0.5 / 0.05 = 10 rows,
    // and does not repeat the row it starts from.
    ASSERT_EQ(dataSet.rows.size(), 21u);
    EXPECT_NEAR(dataSet.rows[20][0], 1.0, 1e-9);
    EXPECT_NEAR(dataSet.rows[20][1], std::cos(1.0), 1e-4);

    // The step now differs from the 0.05 the DataSet was made with, which is reason enough to ask.
    document.timeStep = 0.1;
    EXPECT_TRUE(document.ContinueAsksFirst());
    // Declining leaves the DataSet as it was, so the count below includes only one further run.
    EXPECT_FALSE(document.OnContinue(false));
    ASSERT_TRUE(document.OnContinue(true));
    ASSERT_TRUE(host.WaitForRunEnd(document, std::chrono::seconds(60)));
    // Ten more rows show that the DataSet's step was used; a step of 0.1 would have added 5 and
    // made 26.
    EXPECT_EQ(dataSet.rows.size(), 31u);  // the DataSet's own step, 0.05
    EXPECT_EQ(document.Simulation()->dataSets.size(), 1u);

    // The step matches again, so the edited values are now the only reason to ask.
    document.timeStep = 0.05;
    document.valuesEdited = true;
    EXPECT_TRUE(document.ContinueAsksFirst());
}

TEST_F(DocumentTest, RowNoticesOfALongRunAreCoalesced)
{
    LoadOscillator();
    document.timeStep = 1e-3;
    document.totalTime = 20.0;
    RunToEnd();
    const int rows = document.RowCount();
    // 20 / 0.001 = 20000 steps and the start row. So many rows make a notice for each of them easy
    // to tell from a few combined ones.
    ASSERT_EQ(rows, 20001);
    // The views hear of the rows a few times, not once per row, and last of all of them.
    EXPECT_GE(view.Count(HintRowsAdded), 1);
    EXPECT_LT(view.Count(HintRowsAdded), rows / 10);
    // Combining notices must not lose the last rows: the slider and the row count kept in the
    // simulation both reach the full number.
    EXPECT_EQ(host.slider.selectionEnd, rows);
    EXPECT_EQ(document.Simulation()->rangedRows, rows);
}

TEST_F(DocumentTest, WhileARunIsUnderWayOnlyStopAndKillAreOffered)
{
    LoadOscillator();
    document.totalTime = 1e5;  // far more than the test waits for
    ASSERT_TRUE(document.OnStart());
    EXPECT_TRUE(document.CanStopSimulation());
    EXPECT_TRUE(document.CanKillSimulation());
    EXPECT_FALSE(document.CanStart());
    EXPECT_FALSE(document.CanContinue());
    EXPECT_FALSE(document.CanLoadSimulation());
    EXPECT_FALSE(document.CanLoadDataset());
    EXPECT_FALSE(document.CanSaveDataset());
    EXPECT_FALSE(document.CanSaveMatFile());
    EXPECT_FALSE(document.CanShowDataSets());
    EXPECT_FALSE(document.CanShowSolverProperties());
    EXPECT_FALSE(document.OnStart(StartAnswer::CreateNewDataSet));  // a run is in progress
    // The refused start was asked for a new DataSet; none may be left behind by it.
    EXPECT_EQ(document.Simulation()->dataSets.size(), 1u);

    document.OnStopSimulation();
    ASSERT_TRUE(host.WaitForRunEnd(document, std::chrono::seconds(60)));
    EXPECT_TRUE(host.SawRunStopped());
    EXPECT_TRUE(document.ControllerIdle());
    // How far the run came before the stop depends on the machine, so only the presence of rows is
    // certain.
    const int rows = document.RowCount();
    EXPECT_GT(rows, 0);
    EXPECT_EQ(host.slider.maximum, rows - 1);  // the range shrinks to the rows present
    EXPECT_TRUE(document.CanContinue());
}

TEST_F(DocumentTest, KillLeavesAUsableController)
{
    LoadOscillator();
    document.totalTime = 1e5;
    ASSERT_TRUE(document.OnStart());
    document.OnKillSimulation();
    // The result of the wait is not asserted; what counts is that the controller is idle
    // afterwards and can run again.
    host.WaitForRunEnd(document, std::chrono::seconds(5));
    EXPECT_TRUE(document.ControllerIdle());
    document.totalTime = 0.1;
    RunToEnd(StartAnswer::CreateNewDataSet);
    // 0.1 / 0.05 + 1 = 3 rows, so the run after the kill went all the way to its end.
    EXPECT_EQ(document.RowCount(), 3);
}

TEST_F(DocumentTest, AStepTooSmallEndIsLogged)
{
    ASSERT_TRUE(document.OnLoadSimulation(Fixture("blowup.dyn")));
    // The end lies beyond the singularity near t = 1, so the run cannot get there and has to stop
    // early.
    document.totalTime = 2.0;
    RunToEnd();
    EXPECT_TRUE(host.SawStepTooSmall());
    EXPECT_TRUE(log.Has("Simulation stopped due to too small integration step. Possible singularity?"));
    EXPECT_NEAR(document.CurrentDataSet()->rows.back()[0], 1.0, 1e-3);  // stopped at the singularity
}

TEST_F(DocumentTest, CommandsAreDisabledWithoutTheirPreconditions)
{
    EXPECT_TRUE(document.CanLoadSimulation());
    EXPECT_FALSE(document.CanLoadGeometry());
    EXPECT_FALSE(document.CanStart());
    EXPECT_FALSE(document.CanStopSimulation());
    EXPECT_FALSE(document.CanLoadDataset());
    EXPECT_FALSE(document.CanShowDataSets());
    EXPECT_FALSE(document.CanUseQualitySlider());
    LoadOscillator();
    EXPECT_TRUE(document.CanStart());
    // Loading leaves an empty DataSet. A start is possible from it, but there is no last row to
    // continue from and nothing to save.
    EXPECT_FALSE(document.CanContinue());
    EXPECT_TRUE(document.CanLoadDataset());
    EXPECT_FALSE(document.CanSaveDataset());
    EXPECT_FALSE(document.CanReloadGeometry());
    EXPECT_TRUE(document.CanUseQualitySlider());
    document.totalTime = 0.1;
    RunToEnd();
    EXPECT_TRUE(document.CanContinue());
    EXPECT_TRUE(document.CanSaveDataset());
    EXPECT_TRUE(document.CanSaveMatFile());
}

TEST_F(DocumentTest, SolverPropertiesStoreEverythingAndKeepAnUnknownSolver)
{
    LoadOscillator();
    SolverSettings settings = document.CurrentSolverSettings();
    EXPECT_EQ(settings.solverName, "ode45");
    settings.solverName = "ode15s";
    settings.absTol = 1e-9;
    settings.relTol = 1e-8;
    settings.totalTime = 3.0;
    settings.timeStep = 0.2;
    settings.minStep = 1e-10;
    document.OnSolverProperties(settings);
    EXPECT_TRUE(document.IsModified());
    // The name is turned into the controller's number for the solver, 3 for ode15s.
    EXPECT_EQ(document.Controller()->SolverKind(), 3);
    EXPECT_EQ(document.Controller()->AbsTol(), 1e-9);
    EXPECT_EQ(document.Controller()->RelTol(), 1e-8);
    EXPECT_EQ(document.totalTime, 3.0);
    EXPECT_EQ(document.timeStep, 0.2);
    EXPECT_EQ(document.minStep, 1e-10);

    // An unknown name is ignored without rejecting the rest: the solver stays at 3 while the new
    // total time is stored.
    settings.solverName = "rk4";
    settings.totalTime = 4.0;
    document.OnSolverProperties(settings);
    EXPECT_EQ(document.Controller()->SolverKind(), 3);
    EXPECT_EQ(document.totalTime, 4.0);
    // The name is read back from the solver in force, so the unknown one does not return to the
    // dialog.
    EXPECT_EQ(document.CurrentSolverSettings().solverName, "ode15s");
}

// ---- DataSets ---------------------------------------------------------------------------

TEST_F(DocumentTest, DeletingDataSets)
{
    LoadOscillator();
    SSimulation& simulation = *document.Simulation();
    for (int i = 0; i < 2; ++i) {
        // The sizes match the oscillator: 2 parameters and 3 columns for t, x and v.
        simulation.dataSets.push_back(std::make_unique<SDataSet>(2, 3));
    }
    // The DataSets get 2, 3 and 1 rows, so the row count alone tells which one is current after
    // each deletion.
    FillRows(simulation, 0, {0.0, 1.0}, 1.0);
    FillRows(simulation, 1, {0.0, 1.0, 2.0}, 1.0);
    FillRows(simulation, 2, {5.0}, 1.0);
    document.ChooseDataSet(1);

    // Every change tells the views, so that none keeps showing a DataSet that is gone.
    view.hints.clear();
    // The current DataSet moves from position 1 to 0 when the one before it goes, so its index
    // must drop too. Its 3 rows show that it is still the same one.
    document.DeleteDataSet(0);  // not the current one: the current one stays current
    ASSERT_EQ(simulation.dataSets.size(), 2u);
    EXPECT_EQ(simulation.currentDataSet, 0u);
    EXPECT_EQ(document.RowCount(), 3);
    EXPECT_EQ(view.Count(HintRowsChanged), 1);

    view.hints.clear();
    document.DeleteDataSet(0);  // the current one: the last one becomes current
    ASSERT_EQ(simulation.dataSets.size(), 1u);
    EXPECT_EQ(simulation.currentDataSet, 0u);
    EXPECT_EQ(document.RowCount(), 1);
    EXPECT_EQ(view.Count(HintRowsChanged), 1);

    view.hints.clear();
    // A loaded simulation keeps at least one DataSet, so that the current index stays valid and a
    // run has somewhere to write.
    document.DeleteDataSet(0);  // the only one is cleared, not removed
    ASSERT_EQ(simulation.dataSets.size(), 1u);
    EXPECT_EQ(document.RowCount(), 0);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(view.Count(HintRowsChanged), 1);

    view.hints.clear();
    document.SetDataSetComment(0, "calibration");
    EXPECT_EQ(simulation.dataSets[0]->comment, "calibration");
    EXPECT_EQ(view.Count(HintRowsChanged), 1);
}

TEST_F(DocumentTest, DatasetFilesRoundTripAndMismatchesAreRefused)
{
    ScratchFolder folder;
    LoadOscillator();
    document.totalTime = 0.5;
    RunToEnd();
    const std::string path = folder.File("run.qvd");
    ASSERT_TRUE(document.OnSaveDataset(path));
    EXPECT_TRUE(log.Has("Saving DataSet " + path));
    EXPECT_EQ(host.settings.ReadText("Settings", "DataSetDir"), folder.Path() + "/");

    // A loaded file becomes an additional DataSet and the current one; the run it was saved from
    // stays at position 0.
    ASSERT_TRUE(document.OnLoadDataset(path));
    EXPECT_TRUE(log.Has("Loading DataSet " + path));
    SSimulation& simulation = *document.Simulation();
    ASSERT_EQ(simulation.dataSets.size(), 2u);
    EXPECT_EQ(simulation.currentDataSet, 1u);
    EXPECT_EQ(simulation.dataSets[1]->rows.size(), 11u);

    // This loads a simulation with a different set of parameters, so the saved file no longer fits
    // it.
    ASSERT_TRUE(document.OnLoadSimulation(Fixture("oscillator_extra_param.dyn")));
    EXPECT_FALSE(document.OnLoadDataset(path));
    EXPECT_TRUE(log.Has("Incompatible datafile. Unable to load"));
    // The refused file leaves only the empty DataSet that came with the new simulation.
    EXPECT_EQ(document.Simulation()->dataSets.size(), 1u);
}

TEST_F(DocumentTest, AFailedDatasetSaveKeepsThePreviousFile)
{
    ScratchFolder folder;
    LoadOscillator();
    document.totalTime = 5.0;
    RunToEnd();
    const std::string path = folder.File("run.qvd");
    kinovo::test::WriteWholeFile(path, "previous");
    // The callable gives 1 when the save succeeds, so 0 means that the document reported the
    // failure.
    const int status = kinovo::test::RunInChild([&] { return document.OnSaveDataset(path) ? 1 : 0; }, false, 1024);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kinovo::test::ReadWholeFile(path), "previous");
    // Only the old file is in the folder, so the failed save left no partial file beside it.
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1);
}

TEST_F(DocumentTest, SaveMatFileWritesTheLastRun)
{
    ScratchFolder folder;
    LoadOscillator();
    document.totalTime = 0.5;
    RunToEnd();
    const std::string path = folder.File("run.mat");
    ASSERT_TRUE(document.OnSaveMatFile(path));
    EXPECT_TRUE(log.Has("matlab binary file successfully saved"));
    EXPECT_EQ(host.settings.ReadText("Settings", "MatSetDir"), folder.Path() + "/");

    // The folder does not exist, so the file cannot be created. Only the start of the first
    // message is compared, as the rest depends on the path.
    const std::string unwritable = folder.File("no/such/folder/run.mat");
    EXPECT_FALSE(document.OnSaveMatFile(unwritable));
    EXPECT_TRUE(log.HasPrefix("Exception!  File: "));
    EXPECT_TRUE(log.Has("An Error occured while saving the simulation as a matlab binary file."));
}

TEST_F(DocumentTest, FileDialogsStartInTheRememberedFolders)
{
    host.settings.Write("Settings", "DataSetDir", "/data/");
    const FileDialogSetup load = document.FileDialogFor(FileCommand::LoadDataset);
    EXPECT_FALSE(load.save);
    EXPECT_EQ(load.defaultExtension, "qvd");
    EXPECT_EQ(load.initialFolder, "/data/");
    // Labels and patterns alternate, separated by bars, and two bars end the list, as Windows file
    // dialogs expect.
    EXPECT_EQ(load.filter, "Quorva DataSet Files (*.qvd)|*.qvd|All Files (*.*)|*.*||");
    const FileDialogSetup mat = document.FileDialogFor(FileCommand::SaveMatFile);
    EXPECT_TRUE(mat.save);
    EXPECT_EQ(mat.defaultExtension, "mat");
    EXPECT_EQ(document.FileDialogFor(FileCommand::LoadSimulation).filter,
              "Simulation Library Files (*.dll,*.dyn)|*.dll;*.dyn|All Files (*.*)|*.*||");

    // Load Geometry: the geometry folder once known, before that the simulation's own.
    EXPECT_EQ(document.FileDialogFor(FileCommand::LoadGeometry).initialFolder, "");
    LoadOscillator();
    EXPECT_EQ(document.FileDialogFor(FileCommand::LoadGeometry).initialFolder,
              std::string(KINOVO_FIXTURES) + "/document/");
    // The remembered geometry folder takes precedence even though a simulation is loaded.
    host.settings.Write("Settings", "ComponentDir", "/geometry/");
    EXPECT_EQ(document.FileDialogFor(FileCommand::LoadGeometry).initialFolder, "/geometry/");
}

TEST_F(DocumentTest, ClosingClearsTheSliderAndTheLog)
{
    LoadOscillator();
    // Loading may already have cleared the log, so the check compares with the count before
    // closing and not with zero.
    const int clearsBefore = log.clears;
    document.OnCloseDocument();
    EXPECT_FALSE(document.HasSimulation());
    // The host outlives the closed document's contents, so the slider has to be reset or it would
    // still show the range of the old rows.
    EXPECT_EQ(host.slider.selectionEnd, 0);
    EXPECT_EQ(host.slider.position, 0);
    EXPECT_GT(log.clears, clearsBefore);
    EXPECT_EQ(view.Count(HintSimulationUnloaded), 1);
}

} // namespace
