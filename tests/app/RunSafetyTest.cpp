// Commands that could lose runs or misreport them, driven through the window: where a run
// goes, what a failed load keeps, when Reload Simulation and Save MAT file are offered,
// the questions before DataSets go, and the Warning! of Continue.

#include "AppHarness.h"
#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "app/dialogs/SimulateContinue.h"
#include "app/dialogs/NumberEdit.h"
#include "simulation/DataSet.h"
#include "simulation/OdeController.h"
#include "simulation/Simulation.h"

#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include <fstream>
#include <string>
#include <vector>

using namespace kinovo;

namespace {

// One DataSet's content, for comparing before and after.
struct Rows {
    // Holds copies instead of pointers into the DataSet, so a snapshot stays as it was while runs
    // are cleared, added or reloaded. The comparison is exact, without a tolerance: a stored run
    // that is kept must not change in a single bit of its values.
    std::vector<std::vector<double>> rows;
    std::vector<double> params;
    bool operator==(const Rows&) const = default;
};

// Copies the numbers row by row. An entry of dataSet.rows is the start of columnCount doubles, so
// start and start + columnCount bound one row. Only rows and params are taken; equality says
// nothing about the DataSet's comment or events.
Rows RowsOf(const SDataSet& dataSet)
{
    Rows copy;
    copy.params = dataSet.params;
    for (std::size_t row = 0; row < dataSet.rows.size(); ++row) {
        copy.rows.emplace_back(dataSet.rows[row], dataSet.rows[row] + dataSet.columnCount);
    }
    return copy;
}

// The stream closes when the function returns, so the text is on disk before a load command opens
// the file. Existing content is replaced.
void WriteText(const QString& path, const std::string& text)
{
    std::ofstream out(path.toStdString());
    out << text;
}

class RunSafetyTest : public AppTest {
protected:
    // Looks the simulation up on each call, because opening a project or reloading replaces it. It
    // needs a document with a simulation loaded, as both pointers are dereferenced.
    SSimulation& Simulation() const { return *Document()->Simulation(); }
    std::size_t DataSetCount() const { return Simulation().dataSets.size(); }

    // Two stored runs of different lengths, the first one current.
    void TwoRunsFirstCurrent()
    {
        OpenExample();
        Document()->totalTime = 1.0;
        // The first run fills the DataSet that the simulation already has, the second adds one.
        // The example stores a row every 0.05, so the runs have 1.0 / 0.05 + 1 = 21 and 2.0 / 0.05
        // + 1 = 41 rows.
        RunToEnd(StartAnswer::ClearCurrentDataSet);
        Document()->totalTime = 2.0;
        RunToEnd(StartAnswer::CreateNewDataSet);
        ASSERT_EQ(DataSetCount(), 2u);
        Document()->ChooseDataSet(0);
        // With the first DataSet current, the next run that clears has a stored run behind it that
        // could be lost.
        ASSERT_EQ(Simulation().currentDataSet, 0u);
    }
};

TEST_F(RunSafetyTest, ClearCurrentDataSetClearsTheCurrentOneAndLeavesTheStoredRunAfterIt)
{
    TwoRunsFirstCurrent();
    // Taken before the run, as the reference for both checks below. The 41 rows also prove that
    // this is the longer run and not the one about to be cleared.
    const Rows second = RowsOf(*Simulation().dataSets[1]);
    ASSERT_EQ(second.rows.size(), 41u);
    Document()->SetTimeIndex(5);
    // Moving the cursor to row 5 puts that row's values into the simulation's state, where element
    // 0 is the time. It has to be read now, since the run moves the state on.
    const double cursorTime = Simulation().state[0];
    // A third length, 0.5 / 0.05 + 1 = 11 rows, tells the new run from both the 21 rows it
    // replaces and the 41 rows after it.
    Document()->totalTime = 0.5;
    RunToEnd(StartAnswer::ClearCurrentDataSet);
    Screenshot("run-clear-current");

    ASSERT_EQ(DataSetCount(), 2u);
    EXPECT_EQ(Simulation().currentDataSet, 0u);
    const SDataSet& first = *Simulation().dataSets[0];
    EXPECT_EQ(first.rows[0][0], cursorTime);  // restarted from the time cursor
    EXPECT_EQ(first.rows.size(), 11u);
    EXPECT_EQ(RowsOf(*Simulation().dataSets[1]), second);

    // And so it is in the project file.
    Trigger(cmd::FileSave);
    // The answer is queued before the command, which asks for a file while it runs. Opening the
    // path just saved to means the DataSets compared next were read from disk.
    prompts->fileAnswers.push_back(ExampleProject());
    Trigger(cmd::FileOpen);
    ASSERT_NE(Document(), nullptr);
    ASSERT_EQ(DataSetCount(), 2u);
    EXPECT_EQ(RowsOf(*Simulation().dataSets[1]), second);
    EXPECT_EQ(Simulation().dataSets[0]->rows.size(), 11u);
}

TEST_F(RunSafetyTest, SaveMatFileIsOfferedOnlyForACurrentDataSetOfTwoRowsOrMore)
{
    Trigger(cmd::FileNew);
    EXPECT_FALSE(Enabled(cmd::SaveMatFile));
    OpenExample();
    Document()->totalTime = 0.05;  // one step: two rows
    RunToEnd(StartAnswer::ClearCurrentDataSet);
    ASSERT_EQ(Document()->RowCount(), 2);
    EXPECT_TRUE(Enabled(cmd::SaveMatFile));
    // The DataSet is emptied behind the document's back, so choosing it again and updating the
    // views is what lets the window notice the change.
    Simulation().dataSets[0]->Clear();
    Document()->ChooseDataSet(0);
    Document()->UpdateAllViews(HintRowsChanged);
    EXPECT_FALSE(Enabled(cmd::SaveMatFile));
    // AppendRow gets a bare pointer, so the array must be as long as a row of the pendulum: the
    // time and its two states.
    const double row[3] = {0.0, 0.1, 0.0};
    Simulation().dataSets[0]->AppendRow(row, 0);
    // One row is the edge of the rule: two rows were enough above, one is not.
    ASSERT_EQ(Document()->RowCount(), 1);
    EXPECT_FALSE(Enabled(cmd::SaveMatFile));
    EXPECT_FALSE(Enabled(cmd::SaveDataset));
    MenuScreenshots("mat-one-row-menu");
}

TEST_F(RunSafetyTest, AGeometryThatDoesNotLoadKeepsTheLoadedOneAndSaysWhy)
{
    OpenExample();
    // The address is kept to be compared later. An unchanged pointer shows that the loaded
    // geometry was not replaced, not even by a second load of the same file.
    SModule* loaded = Document()->Geometry();
    ASSERT_NE(loaded, nullptr);
    const std::string loadedPath = Document()->geometryPath;
    const QString notGeometry = projectFolder.filePath("notes.geo");
    // The wrong word stands on the second line, after a comment line, hence the (2) in the
    // expected message. In broken.geo the unknown variable is on the third line, hence (3).
    WriteText(notGeometry, "// a file that is no geometry\nbody arm { }\n");
    const QString broken = projectFolder.filePath("broken.geo");
    WriteText(broken, "module m {\n  body b {\n    sphere s { radius nosuchvariable }\n  }\n}\n");

    struct Case {
        QString file;
        QString reason;
    };
    // The three files fail at different points: at the first word, inside a well-begun module, and
    // at opening the file. After each one the same geometry must still be there, so the cases can
    // share one document.
    for (const Case& c : {Case{notGeometry, notGeometry + "(2) : a geometry file begins with the word \"module\""},
                          Case{broken, broken + "(3) : error 105"},
                          Case{projectFolder.filePath("missing.geo"), projectFolder.filePath("missing.geo") +
                                                                          ": the geometry file cannot be opened"}}) {
        prompts->okCancelAnswers.push_back(true);  // "A Geometry description is already loaded. ..."
        prompts->fileAnswers.push_back(c.file);
        Trigger(cmd::LoadGeometry);
        EXPECT_EQ(Document()->Geometry(), loaded) << c.file.toStdString();
        EXPECT_EQ(Document()->geometryPath, loadedPath);
        const QStringList log = LogLines();
        // Only the start of the line is compared, because the message may go on after the error
        // number.
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& line) { return line.startsWith(c.reason); }))
            << c.reason.toStdString() << "\n" << log.join('\n').toStdString();
        EXPECT_TRUE(log.contains(QString::fromStdString("The geometry was not loaded; " + loadedPath + " stays loaded.")));
    }
    Screenshot("geometry-load-failed");
    // The dialog still starts at the loaded geometry.
    EXPECT_EQ(prompts->fileRequests.back().name.toStdString(), loadedPath);
}

TEST_F(RunSafetyTest, ASimulationThatDoesNotLoadKeepsTheLoadedOneItsRunsAndItsGeometry)
{
    TwoRunsFirstCurrent();
    // Content, path and geometry address are recorded before the load, since afterwards there
    // would be nothing to compare a wrongly replaced simulation with.
    const Rows first = RowsOf(*Simulation().dataSets[0]);
    const std::string loadedPath = Document()->simulationPath;
    SModule* geometry = Document()->Geometry();
    const QString broken = projectFolder.filePath("broken.dyn");
    WriteText(broken, "this is no equation file\n");

    // Two prompts are answered in the order in which the command asks: first the question whether
    // to go on, then the file dialog.
    prompts->okCancelAnswers.push_back(true);
    prompts->fileAnswers.push_back(broken);
    Trigger(cmd::LoadSimulation);
    // The question says what would go.
    ASSERT_FALSE(prompts->questions.empty());
    EXPECT_EQ(prompts->questions.back(),
              "A Simulation Library is already loaded. Do you want to continue? Its 2 DataSets will be removed.");
    EXPECT_EQ(Document()->simulationPath, loadedPath);
    ASSERT_EQ(DataSetCount(), 2u);
    EXPECT_EQ(RowsOf(*Simulation().dataSets[0]), first);
    EXPECT_EQ(Document()->Geometry(), geometry);
    EXPECT_TRUE(LogLines().contains(QString::fromStdString("The simulation was not loaded; " + loadedPath + " stays loaded.")));
    // The kept simulation must also be usable, so a new run has to be on offer.
    EXPECT_TRUE(Enabled(cmd::SimStart));
    Screenshot("simulation-load-failed");

    // Cancel keeps everything without a file dialog.
    const std::size_t requests = prompts->fileRequests.size();
    // No file answer is queued, as the command has to end at the refused question. The unchanged
    // number of file requests confirms it.
    prompts->okCancelAnswers.push_back(false);
    Trigger(cmd::LoadSimulation);
    EXPECT_EQ(prompts->fileRequests.size(), requests);
    EXPECT_EQ(DataSetCount(), 2u);
}

TEST_F(RunSafetyTest, ReloadSimulationAsksBeforeItDropsRunsAndIsOffNotDuringARun)
{
    TwoRunsFirstCurrent();
    const Rows first = RowsOf(*Simulation().dataSets[0]);
    // Identifies the simulation object: the same address after a refused reload, another one after
    // an accepted reload.
    SSimulation* before = Document()->Simulation();

    prompts->yesNoAnswers.push_back(false);
    Trigger(cmd::ReloadSimulation);
    ASSERT_FALSE(prompts->questions.empty());
    EXPECT_EQ(prompts->questions.back(), "Reload the simulation from its file? Its 2 DataSets are dropped.");
    EXPECT_EQ(Document()->Simulation(), before);
    EXPECT_EQ(RowsOf(*Simulation().dataSets[0]), first);

    // During a run the command is off, like the other loads.
    Document()->totalTime = 1e6;
    // With a total time of 1e6 and a step of 0.05 the run would take 20 million steps, so it is
    // still going while the commands are checked, and SimStop has to end it.
    prompts->startAnswers.push_back(StartAnswer::CreateNewDataSet);
    Trigger(cmd::SimStart);
    ASSERT_TRUE(Document()->CanStopSimulation());
    EXPECT_FALSE(Enabled(cmd::ReloadSimulation));
    EXPECT_FALSE(Enabled(cmd::LoadSimulation));
    EXPECT_TRUE(Enabled(cmd::EditSimulation));
    Screenshot("reload-off-during-run");
    MenuScreenshots("reload-off-during-run-menu");
    Trigger(cmd::SimStop);
    // Stopping is not immediate: the controller gets up to ten seconds to become idle. The short
    // wait after it lets the event loop deliver what the end of the run left queued, before the
    // reload is triggered.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Document()->ControllerIdle(); }, 10000));
    QTest::qWait(10);

    prompts->yesNoAnswers.push_back(true);
    Trigger(cmd::ReloadSimulation);
    EXPECT_NE(Document()->Simulation(), before);
    // The two stored runs and the stopped one are gone. The new simulation comes with a single
    // DataSet that holds nothing to drop, which is why the second reload needs no answer queued.
    EXPECT_EQ(DataSetCount(), 1u);
    EXPECT_NE(Document()->Geometry(), nullptr);  // brought back
    // With nothing to drop it asks nothing.
    const int asked = static_cast<int>(prompts->questions.size());
    Trigger(cmd::ReloadSimulation);
    EXPECT_EQ(static_cast<int>(prompts->questions.size()), asked);
}

TEST_F(RunSafetyTest, StopSimulationHasAKeyAndAMainToolBarButtonWhileARunGoes)
{
    OpenExample();
    // Menu, key and tool bar share this one action, so its enabled state is also that of the
    // button.
    QAction* stop = Frame().Action(cmd::SimStop);
    EXPECT_EQ(stop->shortcut(), QKeySequence("Ctrl+Shift+F5"));
    EXPECT_EQ(stop->toolTip(), "Stop the simulation");
    EXPECT_TRUE(Frame().ToolBar(cmd::ViewToolbar)->actions().contains(stop));
    // Yields the button the tool bar made for the action; the cast gives null if there is none.
    auto* button = qobject_cast<QToolButton*>(Frame().ToolBar(cmd::ViewToolbar)->widgetForAction(stop));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(stop->icon().isNull());
    // No other command answers to the key.
    for (const CommandSpec& spec : CommandTable()) {
        if (spec.id != cmd::SimStop) {
            // Looks at the full list of shortcuts, so a second key of another command would be
            // found too.
            EXPECT_FALSE(Frame().Action(spec.id)->shortcuts().contains(QKeySequence("Ctrl+Shift+F5"))) << spec.id;
        }
    }
    EXPECT_FALSE(Enabled(cmd::SimStop));
    EXPECT_FALSE(button->isEnabled());

    Document()->totalTime = 1e6;
    prompts->startAnswers.push_back(StartAnswer::CreateNewDataSet);
    Trigger(cmd::SimStart);
    ASSERT_TRUE(Enabled(cmd::SimStop));
    EXPECT_TRUE(button->isEnabled());
    // Waits for rows beyond the first, so that Stop meets a run that is really producing data. The
    // last check then shows that those rows outlive the stop.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Document()->RowCount() > 1; }, 5000));
    Screenshot("stop-button-during-run");
    Trigger(cmd::SimStop);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Document()->ControllerIdle(); }, 10000));
    QTest::qWait(10);
    EXPECT_FALSE(Enabled(cmd::SimStop));
    EXPECT_GT(Document()->RowCount(), 1);
}

// The minimum step the Solver Settings show, in each project.
QString ShownMinimumStep(CMainFrame& frame, const char* screenshot)
{
    QString shown;
    // The watch must exist before the command, because the command returns only when the modal
    // dialog has closed. Rejecting the dialog leaves the setting as it was.
    kinovo::test::ModalWatch check([&](QWidget* modal) {
        shown = modal->findChild<CNumberEdit*>("minStep")->text();
        kinovo::test::SaveScreenshot(modal, screenshot);
        qobject_cast<QDialog*>(modal)->reject();
    });
    frame.RunCommand(cmd::SolverProperties);
    EXPECT_TRUE(check.Ran());
    return shown;
}

TEST_F(RunSafetyTest, EachProjectShowsAndRunsWithItsOwnMinimumStep)
{
    OpenExample();
    // A minimum step that the pendulum's runs cannot keep, saved with the project.
    kinovo::test::ModalWatch large([](QWidget* modal) {
        kinovo::test::TypeInto(modal->findChild<CNumberEdit*>("minStep"), "0.5");
        kinovo::test::ClickOk(modal);
    });
    Trigger(cmd::SolverProperties);
    ASSERT_TRUE(large.Ran());
    ASSERT_EQ(Document()->Controller()->MinStep(), 0.5);
    Trigger(cmd::FileSave);

    // A new project with the same simulation starts at the default, shown and in force.
    Trigger(cmd::FileNew);
    // The same equation file under a new project: a minimum step that clung to the simulation or
    // to the window instead of the project would show up here as 0.5.
    prompts->fileAnswers.push_back(projectFolder.filePath("pendulum.dyn"));
    Trigger(cmd::LoadSimulation);
    ASSERT_TRUE(Document()->HasSimulation());
    EXPECT_EQ(Document()->Controller()->MinStep(), 1e-8);
    EXPECT_EQ(ShownMinimumStep(Frame(), "solver-settings-new-project"), "1e-08");
    Document()->totalTime = 1.0;
    RunToEnd();
    // 1.0 / 0.05 + 1 = 21 rows; a run ended by the step guard would have fewer.
    EXPECT_EQ(Document()->RowCount(), 21);  // the whole run: the guard of 0.5 is not this project's
    EXPECT_FALSE(LogLines().contains(QString::fromUtf8(texts::stepTooSmall)));

    // The saved project brings its own back.
    Document()->SetModifiedFlag(false);
    // The modified flag is cleared first, so that the new project's run gives no cause for a
    // question about saving when the other project is opened.
    prompts->fileAnswers.push_back(ExampleProject());
    Trigger(cmd::FileOpen);
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->Controller()->MinStep(), 0.5);
    EXPECT_EQ(ShownMinimumStep(Frame(), "solver-settings-reopened"), "0.5");
}

TEST_F(RunSafetyTest, TheWarningOfContinueSaysTheEditsAreNotUsed)
{
    OpenExample();
    Document()->totalTime = 0.5;
    RunToEnd(StartAnswer::ClearCurrentDataSet);
    const Rows before = RowsOf(*Document()->CurrentDataSet());
    // The flag is set by hand, as an edit in a view would do it, because the state is written
    // directly below.
    Document()->valuesEdited = true;
    Simulation().state[1] = 3.0;  // an edit that the run will not use

    prompts->continueAnswers.push_back(true);
    Trigger(cmd::SimContinue);
    EXPECT_TRUE(prompts->continueAnswers.empty());  // the Warning! was asked
    ASSERT_TRUE(QTest::qWaitFor([this] { return Document()->ControllerIdle(); }, 20000));
    QTest::qWait(10);
    const SDataSet& after = *Document()->CurrentDataSet();
    // Continue appends: 11 rows from the first run and 0.5 / 0.05 = 10 more. Row 10 is the last
    // stored row and must be unchanged; row 11 is the first one the continued run adds.
    ASSERT_EQ(after.rows.size(), 21u);
    EXPECT_EQ(std::vector<double>(after.rows[10], after.rows[10] + after.columnCount), before.rows[10]);
    EXPECT_NE(after.rows[11][1], 3.0);

    // What the Warning! itself says.
    CSimulateContinue warning(&Frame());
    // The dialog is only built, not executed, so nothing has to close it.
    EXPECT_TRUE(warning.findChild<QLabel*>()->text().endsWith(
        "Your edits are not used: the run continues from the last stored row."));
    kinovo::test::SaveScreenshot(&warning, "continue-warning");
}

} // namespace
