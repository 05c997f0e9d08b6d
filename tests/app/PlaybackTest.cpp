// Playback from the controller bar, the Animation menu and the slider, and the enabling
// and check marks of the actions in each state of a project.

#include "AppHarness.h"

#include "app/QtHost.h"
#include "document/PlaybackClock.h"
#include "simulation/OdeController.h"

#include <QLabel>
#include <QSlider>

using namespace kinovo;

// A view that notes the hints its document sends.
class HintRecorder : public DocumentView {
public:
    // Registers the recorder with the document as its last step, and the destructor takes it out
    // again. A recorder must therefore be destroyed before its document, whose reference it keeps.
    explicit HintRecorder(CQuorvaDoc& document) : document(document) { document.AddView(this); }
    ~HintRecorder() override { document.RemoveView(this); }
    void OnUpdate(CQuorvaDoc&, int hint) override { hints.push_back(hint); }
    // Gives -1 when no hint has come yet, since back() on an empty vector is undefined behaviour.
    int Last() const { return hints.empty() ? -1 : hints.back(); }

private:
    CQuorvaDoc& document;
    std::vector<int> hints;
};

// Each test starts on the example after a full run: 201 rows, numbered 0 to 200, with the cursor
// on row 0. The run covers 10 seconds, so a row is 0.05 seconds; the times expected in the time
// pane follow from that.
class PlaybackTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        OpenExample();
        RunToEnd();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // project with another number of rows.
        ASSERT_EQ(Document()->RowCount(), 201);
    }

    int Row() const { return static_cast<int>(Document()->timeIndex); }
};

TEST_F(PlaybackTest, PlayAdvancesTheCursorUntilStop)
{
    Trigger(cmd::SpeedFastest);
    Trigger(cmd::Play);
    ASSERT_TRUE(Document()->Playing());
    EXPECT_TRUE(app->IdleDriverRunning());
    // The wait runs the event loop, which lets playback advance, and returns once the condition
    // holds or after 5 seconds. Row 20 is ten steps of two from row 0, well short of the last row.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Row() >= 20; }, 5000));
    EXPECT_EQ(Row() % 2, 0);  // Fastest steps two rows
    // While playing the time pane follows the cursor and the slider its thumb.
    EXPECT_EQ(Frame().PlaybackSlider()->value(), Row());
    // Only the first field is compared, because the middle one, the cursor's time, depends on how
    // far playback has come.
    EXPECT_TRUE(Frame().TimePane()->text().startsWith("0.000 : "));
    EXPECT_FALSE(Enabled(cmd::Play));
    EXPECT_FALSE(Frame().PlaybackSlider()->isEnabled());
    Screenshot("playing");

    Trigger(cmd::StopPlayback);
    EXPECT_FALSE(Document()->Playing());
    // The row is noted right after the stop. Whatever still runs in the two waits below must leave
    // it alone.
    const int stoppedAt = Row();
    // The idle driver may need a turn of the event loop before it ends, hence a wait here and not
    // a plain check.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !app->IdleDriverRunning(); }, 1000));
    // Another 50 ms of event handling would let a late step show up as a changed row.
    QTest::qWait(50);
    EXPECT_EQ(Row(), stoppedAt);
    EXPECT_EQ(Frame().TimePane()->text(), QString::fromStdString(Document()->StatusText()));
}

TEST_F(PlaybackTest, PlaybackGoesOnWhileADialogHasTheFocus)
{
    Trigger(cmd::Speed50);
    Trigger(cmd::Play);
    // The dialog lives on the stack although the frame is its parent. It is destroyed at the end
    // of the test, before the frame, and so leaves the parent's list of children before the parent
    // could delete it.
    QWidget dialog(&Frame(), Qt::Dialog);
    dialog.show();
    dialog.activateWindow();
    // Under a shared test display another program may hold the focus; either way the
    // project's window is no longer the active one.
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&dialog);
    ASSERT_NE(Frame().CurrentViewWindow(), nullptr);
    // Read only after the dialog is up, so that the four or more rows awaited next were all played
    // while it was open.
    const int before = Row();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Row() > before + 3; }, 3000));
    Trigger(cmd::StopPlayback);
}

TEST_F(PlaybackTest, StepAndGotoMoveOneRowOrToTheEnds)
{
    // The cursor is still on row 0 here, so there is nothing to go back to; GotoEnd below brings
    // the mirror case on row 200.
    EXPECT_FALSE(Enabled(cmd::StepBackward));
    EXPECT_FALSE(Enabled(cmd::GotoBeginning));
    Trigger(cmd::StepForward);
    EXPECT_EQ(Row(), 1);
    Trigger(cmd::StepForward);
    EXPECT_EQ(Row(), 2);
    Trigger(cmd::StepBackward);
    EXPECT_EQ(Row(), 1);
    Trigger(cmd::GotoEnd);
    EXPECT_EQ(Row(), 200);
    EXPECT_FALSE(Enabled(cmd::StepForward));
    EXPECT_FALSE(Enabled(cmd::GotoEnd));
    EXPECT_EQ(Frame().PlaybackSlider()->value(), 200);
    // The middle field is the cursor's time: at row 200 it equals the end, 200 x 0.05 = 10.000.
    EXPECT_EQ(Frame().TimePane()->text(), "0.000 : 10.000 : 10.000");
    Trigger(cmd::GotoBeginning);
    EXPECT_EQ(Row(), 0);
}

TEST_F(PlaybackTest, EachSpeedIsCheckedAloneAndMarksTheProjectModified)
{
    // Pairs each command with the clock speed it must set. Realtime is the speed at the start and
    // stands last, so every trigger in the loop really changes the speed; placed first, it would
    // only set again what is already set.
    const std::vector<std::pair<int, int>> speeds{
        {cmd::SpeedFastest, PlaybackClock::Fastest}, {cmd::Speed50, PlaybackClock::Fps50},
        {cmd::Speed25, PlaybackClock::Fps25},        {cmd::Speed10, PlaybackClock::Fps10},
        {cmd::Speed5, PlaybackClock::Fps5},          {cmd::SpeedRealtime, PlaybackClock::Realtime},
    };
    EXPECT_TRUE(Checked(cmd::SpeedRealtime));
    for (const auto& [id, speed] : speeds) {
        // Cleared in each round, or the flag left by the previous speed would satisfy the check
        // below.
        Document()->SetModifiedFlag(false);
        Trigger(id);
        EXPECT_EQ(Document()->Speed(), speed);
        EXPECT_TRUE(Document()->IsModified()) << id;
        // Goes over all six commands for each speed chosen, so a check mark left on the former
        // speed fails as well as one missing on the new speed.
        for (const auto& [other, ignored] : speeds) {
            EXPECT_EQ(Checked(other), other == id) << id << " " << other;
        }
    }
    // Play and Stop leave the project as it was.
    Document()->SetModifiedFlag(false);
    Trigger(cmd::Play);
    Trigger(cmd::StopPlayback);
    EXPECT_FALSE(Document()->IsModified());
}

TEST_F(PlaybackTest, TheSliderMovesTheCursor)
{
    CPlaybackSlider* slider = Frame().PlaybackSlider();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(Row(), 1);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(Row(), 200);
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(Row(), 0);
    QCoreApplication::processEvents();

    // Dragging the thumb moves the cursor as it goes; the release moves nothing.
    slider->setSliderDown(true);
    // With the slider held down, setSliderPosition acts like a mouse drag. Two positions are
    // tried, 57 and 80, to show that the cursor follows during the drag and not just at its end.
    slider->setSliderPosition(57);
    EXPECT_EQ(Row(), 57);
    slider->setSliderPosition(80);
    EXPECT_EQ(Row(), 80);
    slider->setSliderDown(false);
    EXPECT_EQ(Row(), 80);
    // The cursor was checked at once after each move; the time pane is read only after pending
    // events have run.
    QCoreApplication::processEvents();
    // Row 80 x 0.05 seconds gives the 4.000 in the middle.
    EXPECT_EQ(Frame().TimePane()->text(), "0.000 : 4.000 : 10.000");
}

TEST_F(PlaybackTest, TheQualitySliderSetsTheSceneQualityAndTellsTheViews)
{
    // Being a local, the recorder leaves the document at the end of the test body, before the
    // fixture is torn down.
    HintRecorder hints(*Document());
    QSlider* quality = Frame().QualitySlider();
    ASSERT_TRUE(quality->isEnabled());
    quality->setFocus();
    QTest::keyClick(quality, Qt::Key_End);
    EXPECT_FLOAT_EQ(app->Host()->Scene().Scene().quality.Get(), 1.0f);
    EXPECT_EQ(hints.Last(), HintQualityChanged);
    // One key step down from the maximum lowers the quality by a tenth, from 1.0 to 0.9.
    QTest::keyClick(quality, Qt::Key_Left);
    EXPECT_FLOAT_EQ(app->Host()->Scene().Scene().quality.Get(), 0.9f);
}

// ---- enabling and check marks in each state ---------------------------------------------

struct EnablingCase {
    int id;
    bool noProject;
    bool noSimulation;
    bool idle;  // the example loaded, a run done, not playing
    // Here the cursor rests on row 0 while rows are still being added. That is why the commands
    // that go back are off, and Play and those that go forward are on.
    bool running;
    // Playback turns off all four step and goto commands, wherever the cursor stands.
    bool playing;
};

// clang-format off
const std::vector<EnablingCase> enablingCases{
    // "idle" is the example after a run; "run" and "play" a model without geometry. The
// commands of the views are those of the current view (AViewsCommandsAreTheCurrentViews...).
    //  command                  none   no sim  idle   run    play
    {cmd::FileNew,               true,  true,  true,  true,  true},
    {cmd::FileOpen,              true,  true,  true,  true,  true},
    {cmd::FileClose,             false, true,  true,  true,  true},
    {cmd::FileSave,              false, true,  true,  true,  true},
    {cmd::FileSaveAs,            false, true,  true,  true,  true},
    {cmd::Preferences,           true,  true,  true,  true,  true},
    {cmd::LoadSimulation,        false, true,  true,  false, true},
    {cmd::LoadGeometry,          false, false, true,  true,  true},
    {cmd::ReloadSimulation,      false, false, true,  false, true},
    {cmd::ReloadGeometry,        false, false, true,  false, false},
    {cmd::EditSimulation,        false, false, true,  true,  true},
    {cmd::EditGeometry,          false, false, true,  false, false},
    {cmd::SimStart,              false, false, true,  false, true},
    {cmd::SimContinue,           false, false, true,  false, true},
    {cmd::SimStop,               false, false, false, true,  false},
    {cmd::SimKill,               false, false, false, true,  false},
    {cmd::LoadDataset,           false, false, true,  false, true},
    {cmd::SaveDataset,           false, false, true,  false, true},
    {cmd::SaveMatFile,           false, false, true,  false, true},
    {cmd::DataSets,              false, false, true,  false, true},
    {cmd::SolverProperties,      false, false, true,  false, true},
    {cmd::Play,                  false, false, true,  true,  false},
    {cmd::StopPlayback,          false, false, false, false, true},
    {cmd::GotoBeginning,         false, false, false, false, false},
    {cmd::StepBackward,          false, false, false, false, false},
    {cmd::StepForward,           false, false, true,  true,  false},
    {cmd::GotoEnd,               false, false, true,  true,  false},
    {cmd::NewAnimationView,      false, true,  true,  true,  true},
    {cmd::NewGeometryView,       false, true,  true,  true,  true},
    {cmd::NewPlotView,           false, true,  true,  true,  true},
    {cmd::WindowCascade,         false, true,  true,  true,  true},
    {cmd::HtmlDocumentation,     false, true,  true,  true,  true},
    {cmd::NewGraph,              false, true,  true,  true,  true},
    {cmd::About,                 true,  true,  true,  true,  true},
    {cmd::AppExit,               true,  true,  true,  true,  true},
};
// clang-format on

TEST_F(AppTest, ActionsAreEnabledAsEachStateAllows)
{
    // The member pointer picks the column, so one loop serves all five states. EXPECT lets the
    // loop go on after a mismatch, and the message names the state and the command.
    auto check = [this](const char* state, bool EnablingCase::*column) {
        for (const EnablingCase& entry : enablingCases) {
            EXPECT_EQ(Enabled(entry.id), entry.*column) << state << ": command " << entry.id;
        }
    };
    check("no project", &EnablingCase::noProject);
    MenuScreenshots("menu-no-project");
    EXPECT_FALSE(Frame().PlaybackSlider()->isEnabled());

    Trigger(cmd::FileNew);
    check("no simulation", &EnablingCase::noSimulation);
    EXPECT_FALSE(Frame().QualitySlider()->isEnabled());
    EXPECT_TRUE(Checked(cmd::SpeedRealtime));
    Screenshot("project-without-simulation");

    // Queued before the example is opened in place of the project just made, so that the question
    // about saving has its answer ready.
    prompts->saveAnswers.push_back(SaveAnswer::Discard);
    OpenExample();
    RunToEnd();
    check("idle", &EnablingCase::idle);
    MenuScreenshots("menu-idle");
    EXPECT_TRUE(Frame().PlaybackSlider()->isEnabled());
    EXPECT_TRUE(Frame().QualitySlider()->isEnabled());

    // A run long enough to look at while it goes (a model without geometry); Stop ends it
    // through the notices.
    prompts->okCancelAnswers.push_back(true);
    prompts->fileAnswers.push_back(QStringLiteral(KINOVO_FIXTURE_LIBS "/app_slow_model.so"));
    Trigger(cmd::LoadSimulation);
    ASSERT_TRUE(Document()->HasSimulation());
    // 1e4 seconds in steps of 1e-3 are ten million steps, far more than can finish while the
    // running column is checked.
    Document()->totalTime = 1e4;
    Document()->timeStep = 1e-3;
    Trigger(cmd::SimStart);
    ASSERT_FALSE(Document()->ControllerIdle());
    // Rows must exist beyond the cursor before the column is checked, since it expects StepForward
    // and GotoEnd to be enabled during the run.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Frame().PlaybackSlider()->SelectionEnd() >= 3; }, 5000));
    check("running", &EnablingCase::running);
    Screenshot("running");
    // Taken while the run goes. Stopping early must shrink the slider from this length to the rows
    // really stored.
    const int expectedMaximum = Frame().PlaybackSlider()->maximum();
    Trigger(cmd::SimStop);
    ASSERT_TRUE(QTest::qWaitFor(
        [this, expectedMaximum] {
            // Both conditions are needed: the controller can be idle before the slider has taken
            // its new maximum.
            return Document()->ControllerIdle() && Frame().PlaybackSlider()->maximum() < expectedMaximum;
        },
        10000))
        << "rows " << Document()->RowCount() << ", idle " << Document()->ControllerIdle() << ", maximum "
        << Frame().PlaybackSlider()->maximum() << " of " << expectedMaximum;
    // Rows count from 0, so the last position is one less than their number.
    EXPECT_EQ(Frame().PlaybackSlider()->maximum(), Document()->RowCount() - 1);

    // Starting on the first row at a slow speed leaves rows to play while the column is checked.
    Trigger(cmd::GotoBeginning);
    Trigger(cmd::Speed5);
    Trigger(cmd::Play);
    check("playing", &EnablingCase::playing);
    EXPECT_TRUE(Checked(cmd::Speed5));
    EXPECT_FALSE(Checked(cmd::SpeedRealtime));
    Trigger(cmd::StopPlayback);
}

TEST_F(AppTest, TheIdleDriverSleepsWhileNothingPlays)
{
    OpenExample();
    // Lets the events left over from opening run first, so that the check sees the settled state.
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->IdleDriverRunning());
    RunToEnd();
    EXPECT_FALSE(app->IdleDriverRunning());
    Trigger(cmd::Play);
    EXPECT_TRUE(app->IdleDriverRunning());
    Trigger(cmd::StopPlayback);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !app->IdleDriverRunning(); }, 1000));
}
