// The main window driven as a user drives it: start-up, the project commands with their
// questions, document windows, runs, playback and the enabling of every action.

#include "AppHarness.h"

#include "app/FileWatcher.h"
#include "app/QtHost.h"
#include "render/CQuorva3DView.h"
#include "app/WindowCommands.h"
#include "document/LibraryTrust.h"
#include "simulation/DataSet.h"
#include "simulation/OdeController.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QSplashScreen>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>

#include <cstdio>
#include <fstream>

using namespace kinovo;

namespace {

// KINOVO_FIXTURES has to be a string literal, because the compiler joins it with "/document/"
// before QStringLiteral sees it. Only the file name is appended at run time, so "blowup.dyn"
// becomes the fixture folder followed by /document/blowup.dyn.
QString Fixture(const char* name)
{
    return QStringLiteral(KINOVO_FIXTURES "/document/") + name;
}

} // namespace

// ---- start-up ---------------------------------------------------------------------------

class StartUpTest : public AppTest {
protected:
    // Replaces the start-up of the base fixture with one that shows the splash. The tests of this
    // class depend on Splash() being set when their body begins.
    void SetUp() override { Start(true); }
};

TEST_F(StartUpTest, StartsWithoutAProjectAndAKeyRemovesTheSplash)
{
    EXPECT_EQ(Document(), nullptr);
    EXPECT_EQ(Frame().windowTitle(), "Kinovo");
    EXPECT_EQ(MenuTitles(), QStringList({"&File", "&View", "&About"}));
    // An ASSERT rather than an EXPECT, since the next line dereferences the pointer and a null one
    // would end the whole test program instead of this test.
    ASSERT_NE(app->Splash(), nullptr);
    EXPECT_EQ(app->Splash()->pixmap().size(), QSize(480, 388));
    EXPECT_TRUE(app->IdleDriverRunning());
    Screenshot("startup-splash");
    // The splash picture is written only when the variable names a folder. Unset and empty both
    // read as an empty string, so an ordinary run writes nothing here.
    if (const QString folder = qEnvironmentVariable("KINOVO_SCREENSHOTS"); !folder.isEmpty()) {
        app->Splash()->grab().save(QDir(folder).filePath("splash.png"));
    }

    // The key goes to the main window, not to the splash, so the splash must react to input
    // elsewhere in the application. Shift alone matches none of the shortcuts and so starts no
    // command that would disturb the following checks.
    QTest::keyClick(&Frame(), Qt::Key_Shift);
    // Checked before any further events are processed: the application has to forget the splash
    // while it handles the key, not at some later turn of the event loop.
    EXPECT_EQ(app->Splash(), nullptr);
    QCoreApplication::processEvents();
    // Nothing plays, so the idle driver goes quiet.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !app->IdleDriverRunning(); }, 1000));
    Screenshot("startup-no-project");
}

TEST_F(StartUpTest, AClickOnTheSplashItselfRemovesIt)
{
    ASSERT_NE(app->Splash(), nullptr);
    // Splash() returns null after the click, so the widget is held separately to follow its own
    // end. The QPointer turns null when the widget is destroyed, which may happen later than the
    // moment the application lets go of it; hence one immediate check and one that waits.
    QPointer<QSplashScreen> splash = app->Splash();
    QTest::mouseClick(splash.data(), Qt::LeftButton);
    EXPECT_EQ(app->Splash(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 1000));
}

// Brackets the delay instead of measuring it. The splash must still be there after 1.5 seconds and
// be gone within 3 more, so with a nominal 2.5 seconds there is 1 second of slack below and 2
// above for a slow machine.
TEST_F(StartUpTest, TheSplashGoesByItselfAfterTwoAndAHalfSeconds)
{
    QTest::qWait(1500);
    EXPECT_NE(app->Splash(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([this] { return app->Splash() == nullptr; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !app->IdleDriverRunning(); }, 1000));
}

TEST_F(AppTest, TheBarsAreThereInTheirOrderWithTheirControls)
{
    // Each pair holds a view command and whether its bar is shown at start. Only the graph bar
    // starts hidden. The same command number finds both the bar and its menu action, which is how
    // the loop can compare visibility with the check mark.
    const std::vector<std::pair<int, bool>> bars{{cmd::ViewToolbar, true}, {cmd::ViewController, true},
                                                 {cmd::ViewGraphics, true}, {cmd::ViewGraph, false},
                                                 {cmd::ViewCamera, true}};
    for (const auto& [id, shown] : bars) {
        ASSERT_NE(Frame().ToolBar(id), nullptr) << id;
        EXPECT_EQ(Frame().ToolBar(id)->isVisible(), shown) << id;
        EXPECT_EQ(Checked(id), shown) << id;
        EXPECT_EQ(Frame().toolBarArea(Frame().ToolBar(id)), Qt::TopToolBarArea) << id;
    }
    EXPECT_TRUE(Checked(cmd::ViewLog));
    EXPECT_EQ(Frame().dockWidgetArea(Frame().LogBar()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(Frame().LogBar()->windowTitle(), "Log Output");

    // The bar also holds entries that carry no command number. They are skipped, so the comparison
    // below fixes the order of the command buttons alone and is not upset by other items between
    // them.
    QList<QAction*> controller = Frame().ToolBar(cmd::ViewController)->actions();
    std::vector<int> ids;
    for (QAction* action : controller) {
        if (action->data().isValid()) {
            ids.push_back(action->data().toInt());
        }
    }
    EXPECT_EQ(ids, (std::vector<int>{cmd::GotoBeginning, cmd::PreviousEvent, cmd::StepBackward, cmd::StopPlayback,
                                     cmd::Play, cmd::StepForward, cmd::NextEvent, cmd::GotoEnd}));
    EXPECT_EQ(Frame().PlaybackSlider()->size(), QSize(150, 23));
    // Both sliders are disabled before there is anything to play or draw;
    // ARunEndsThroughTheNotificationPath checks the opposite state once rows exist.
    EXPECT_FALSE(Frame().PlaybackSlider()->isEnabled());
    EXPECT_EQ(Frame().QualitySlider()->minimum(), 1);
    EXPECT_EQ(Frame().QualitySlider()->maximum(), 10);
    EXPECT_EQ(Frame().QualitySlider()->value(), 4);
    EXPECT_FALSE(Frame().QualitySlider()->isEnabled());
    EXPECT_EQ(Frame().Action(cmd::Play)->toolTip(), "Play");
    EXPECT_EQ(Frame().Action(cmd::ViewController)->statusTip(), "Show or hide the controller bar");
    EXPECT_EQ(Frame().Action(cmd::SaveImage)->statusTip(), "Save current view as a bmp file");

    // Hiding a bar clears its check mark; showing it again sets it.
    Trigger(cmd::ViewCamera);
    EXPECT_FALSE(Frame().ToolBar(cmd::ViewCamera)->isVisible());
    EXPECT_FALSE(Checked(cmd::ViewCamera));
    Trigger(cmd::ViewCamera);
    EXPECT_TRUE(Checked(cmd::ViewCamera));
    Trigger(cmd::ViewStatusBar);
    EXPECT_FALSE(Frame().statusBar()->isVisible());
    Trigger(cmd::ViewStatusBar);
    EXPECT_TRUE(Frame().statusBar()->isVisible());
}

// The table holds commands with a single shortcut; Copy and Undo have two each and are compared as
// lists further down.
TEST_F(AppTest, AcceleratorsAreThoseOfTheMenus)
{
    const std::vector<std::pair<int, QString>> table{
        {cmd::FileNew, "Ctrl+N"},         {cmd::FileOpen, "Ctrl+O"},       {cmd::FileSave, "Ctrl+S"},
        {cmd::FilePrint, "Ctrl+P"},       {cmd::Play, "F5"},               {cmd::StopPlayback, "Shift+F5"},
        {cmd::SimStart, "Ctrl+F5"},       {cmd::StepForward, "F7"},        {cmd::StepBackward, "Shift+F7"},
        {cmd::DataSets, "Alt+F8"},        {cmd::NewAnimationView, "Alt+1"}, {cmd::NewListView, "Alt+2"},
        {cmd::NewStateView, "Alt+3"},     {cmd::NewParameterView, "Alt+4"}, {cmd::NewGeometryView, "Alt+5"},
        {cmd::NewPlotView, "Alt+6"},
        {cmd::Help, "F1"},                {cmd::HelpContext, "Shift+F1"},  {cmd::NextPane, "F6"},
        {cmd::PreviousPane, "Shift+F6"},
    };
    for (const auto& [id, keys] : table) {
        // toString() gives the portable spelling by default, so "Ctrl+N" compares equal whatever
        // the platform's own way of showing the key. shortcut() returns only the primary key,
        // which is enough for these commands.
        EXPECT_EQ(Frame().Action(id)->shortcut().toString(), keys) << id;
    }
    // The order in the list matters as well as its content: Qt treats the first sequence as the
    // primary one, which is the one shown beside the menu text.
    EXPECT_EQ(Frame().Action(cmd::EditCopy)->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Insert")}));
    EXPECT_EQ(Frame().Action(cmd::EditUndo)->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}));
    // Having a shortcut does not make a command available. With no project open, these must be
    // disabled although several of them appear in the tables above.
    for (int id : {cmd::EditCopy, cmd::EditCut, cmd::EditPaste, cmd::EditUndo, cmd::NextPane, cmd::PreviousPane,
                   cmd::LogObject}) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
}

// ---- New, Open, recent projects, Close --------------------------------------------------

TEST_F(AppTest, NewOpensAProjectWithAnAnimationWindowAndTheProjectMenus)
{
    Trigger(cmd::FileNew);
    ASSERT_NE(Document(), nullptr);
    EXPECT_FALSE(Document()->HasSimulation());
    EXPECT_EQ(MenuTitles(), QStringList({"&File", "&View", "&Simulation", "&Animation", "&Window", "&Help"}));
    ASSERT_EQ(WindowCount(), 1);
    QWidget* view = Frame().CurrentViewWindow()->widget();
    // The same widget is reached through two unrelated-looking types: the document's view
    // interface and the concrete 3D view. Both casts must succeed, since the frame handles windows
    // through the first and picture saving relies on the second.
    EXPECT_NE(dynamic_cast<DocumentView*>(view), nullptr);
    EXPECT_NE(qobject_cast<CQuorva3DView*>(view), nullptr);
    EXPECT_EQ(Frame().CurrentViewWindow()->Kind(), ViewKindId::Animation);
    EXPECT_EQ(Frame().windowTitle(), "Kinovo - Untitled");
    // Compares addresses, so it is not enough for the document to have an equal host; it must be
    // the very object the application owns.
    EXPECT_EQ(&QtHost::Of(*Document()), app->Host());  // what a view's factory reaches
    Screenshot("new-project");
}

// Four attempts run on one modified project: Cancel at the save question, Cancel in the file
// dialog, Cancel on New, and finally Discard. Answers are queued before the command that will ask
// for them, so each push belongs to the next Trigger.
TEST_F(AppTest, OpenAsksToSaveAModifiedProjectAndCancelKeepsIt)
{
    Trigger(cmd::FileNew);
    CQuorvaDoc* before = Document();
    before->SetModifiedFlag();

    prompts->fileAnswers.push_back(ExampleProject());
    prompts->saveAnswers.push_back(SaveAnswer::Cancel);
    Trigger(cmd::FileOpen);
    ASSERT_EQ(prompts->fileRequests.size(), 1u);
    EXPECT_EQ(prompts->fileRequests[0].title, "Open");
    EXPECT_FALSE(prompts->fileRequests[0].save);
    EXPECT_TRUE(prompts->fileRequests[0].filter.startsWith("Project (*.qvp)"));
    // The file dialog and the save question have each been used once. The next attempt shows their
    // order: a cancelled file dialog leaves this count at 1, so the file is chosen before saving
    // is discussed.
    EXPECT_EQ(prompts->saveQuestions, 1);
    EXPECT_EQ(Document(), before);  // still the same project, still modified
    EXPECT_TRUE(before->IsModified());
    EXPECT_EQ(WindowCount(), 1);
    // A project enters the recent list only once it has really been opened; choosing its file and
    // then cancelling is not enough.
    EXPECT_TRUE(app->Recent().Entries().empty());

    // Cancelling the file dialog asks nothing more.
    prompts->fileAnswers.push_back(QString());
    Trigger(cmd::FileOpen);
    EXPECT_EQ(prompts->saveQuestions, 1);
    EXPECT_EQ(Document(), before);
    EXPECT_TRUE(Document()->IsModified());  // not a fresh project in the same place

    // New asks as well; Cancel abandons it.
    prompts->saveAnswers.push_back(SaveAnswer::Cancel);
    Trigger(cmd::FileNew);
    EXPECT_EQ(Document(), before);
    EXPECT_TRUE(Document()->IsModified());  // not a fresh project in the same place

    // Answering No replaces the project.
    prompts->fileAnswers.push_back(ExampleProject());
    prompts->saveAnswers.push_back(SaveAnswer::Discard);
    Trigger(cmd::FileOpen);
    ASSERT_NE(Document(), nullptr);
    EXPECT_TRUE(Document()->HasSimulation());
    // The replaced project's window has gone with it. A leftover one would make this 2.
    EXPECT_EQ(WindowCount(), 1);
    EXPECT_EQ(Frame().windowTitle(), "Kinovo - pendulum.qvp");
}

// Proves the save by its effect. The speed is changed, New is answered with Save, and the project
// is opened again, so the check mark can only come from what was written to the file. Saving needs
// no file name here because the project already has a path.
TEST_F(AppTest, SaveOnTheSaveQuestionWritesTheProjectFirst)
{
    OpenExample();
    Trigger(cmd::Speed25);  // a speed change marks the project modified
    ASSERT_TRUE(Document()->IsModified());
    prompts->saveAnswers.push_back(SaveAnswer::Save);
    Trigger(cmd::FileNew);
    ASSERT_NE(Document(), nullptr);
    // New has replaced the example with a project that has no simulation, so the state seen after
    // reopening cannot be left over in memory.
    EXPECT_FALSE(Document()->HasSimulation());

    OpenExample();
    EXPECT_TRUE(Checked(cmd::Speed25));  // the saved speed came back
}

TEST_F(AppTest, RecentProjectsOpenAndCancelKeepsTheOpenOne)
{
    OpenExample();
    ASSERT_EQ(app->Recent().Entries().size(), 1u);
    // The list stores absolute paths. A relative one would stop working once the working directory
    // changed.
    EXPECT_EQ(QString::fromStdString(app->Recent().Entries()[0]), QFileInfo(ExampleProject()).absoluteFilePath());
    EXPECT_TRUE(Frame().Action(cmd::FileRecentFirst)->isVisible());
    EXPECT_TRUE(Frame().Action(cmd::FileRecentFirst)->text().endsWith("pendulum.qvp"));
    // The recent commands are numbered consecutively from FileRecentFirst. With one entry only the
    // first is visible, and the next one stays hidden instead of showing an empty line.
    EXPECT_FALSE(Frame().Action(cmd::FileRecentFirst + 1)->isVisible());

    Trigger(cmd::FileNew);
    CQuorvaDoc* fresh = Document();
    fresh->SetModifiedFlag();
    prompts->saveAnswers.push_back(SaveAnswer::Cancel);
    Trigger(cmd::FileRecentFirst);
    // Opening from the recent list must ask the same save question as Open, and Cancel must leave
    // the present project alone, flag included.
    EXPECT_EQ(Document(), fresh);
    EXPECT_TRUE(Document()->IsModified());  // not a fresh project in the same place

    prompts->saveAnswers.push_back(SaveAnswer::Discard);
    Trigger(cmd::FileRecentFirst);
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(QString::fromStdString(Document()->PathName()), QFileInfo(ExampleProject()).absoluteFilePath());
    EXPECT_TRUE(Document()->HasSimulation());
    // The settings keep the list for the next start.
    EXPECT_EQ(settings->ReadText("Recent File List", "File1"), app->Recent().Entries()[0]);
}

TEST_F(AppTest, ACorruptProjectFromTheMenuLeavesNoProjectAndChangesNothingElse)
{
    const QString corrupt = projectFolder.filePath("corrupt.qvp");
    {
        // The inner block closes the stream before the project is opened. Without it the text
        // could still sit in the buffer and the reader would find an empty file.
        std::ofstream out(corrupt.toStdString(), std::ios::binary);
        out << "QVP1.0 this is no project";
    }
    // A marker value. Loading a simulation updates this setting, so finding the marker unchanged
    // at the end shows that a failed open did not get as far as altering it.
    settings->Write("Settings", "SimulationDir", "/somewhere/");
    prompts->fileAnswers.push_back(corrupt);
    Trigger(cmd::FileOpen);
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].startsWith("Unable to open the project '")) << prompts->messages[0].toStdString();
    EXPECT_TRUE(prompts->messages[0].contains("corrupt.qvp"));
    // No project was open before, and a failed open must not leave a half-read one behind. Menus,
    // title, window count and recent list are all checked against the empty state for that reason.
    EXPECT_EQ(Document(), nullptr);
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(MenuTitles(), QStringList({"&File", "&View", "&About"}));
    EXPECT_EQ(Frame().windowTitle(), "Kinovo");
    EXPECT_TRUE(app->Recent().Entries().empty());
    EXPECT_EQ(settings->ReadText("Settings", "SimulationDir"), "/somewhere/");
    Screenshot("corrupt-project");
}

TEST_F(AppTest, ARecentProjectThatNoLongerOpensLeavesTheList)
{
    OpenExample();
    Trigger(cmd::FileClose);
    ASSERT_EQ(Document(), nullptr);
    // The file goes away while its entry is still listed, so the next command chooses a name that
    // looks valid and fails only on opening. One message is expected, and the entry is dropped so
    // that the user does not meet the same failure again.
    QFile::remove(ExampleProject());
    Trigger(cmd::FileRecentFirst);
    EXPECT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(Document(), nullptr);
    EXPECT_TRUE(app->Recent().Entries().empty());
    EXPECT_FALSE(Frame().Action(cmd::FileRecentFirst)->isVisible());
}

// Three closings in turn: a window that is not the last leaves the project open without a
// question, the last one on a modified project can be kept by Cancel, and Discard lets it go and
// takes the project with it.
TEST_F(AppTest, ClosingTheLastWindowClosesTheProject)
{
    OpenExample();
    Trigger(cmd::NewListView);
    ASSERT_EQ(WindowCount(), 2);
    EXPECT_EQ(Frame().CurrentViewWindow()->Kind(), ViewKindId::List);
    EXPECT_EQ(Frame().CurrentViewWindow()->size(), QSize(640, 320));

    Frame().CurrentViewWindow()->close();
    // Closing a window may leave work in the event queue. It is processed before counting,
    // otherwise a window already on its way out could still be seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowCount(), 1);
    ASSERT_NE(Document(), nullptr);

    // The last one asks first when there is something to save; Cancel keeps it open.
    Document()->SetModifiedFlag();
    prompts->saveAnswers.push_back(SaveAnswer::Cancel);
    Frame().CurrentViewWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowCount(), 1);
    ASSERT_NE(Document(), nullptr);

    prompts->saveAnswers.push_back(SaveAnswer::Discard);
    Frame().CurrentViewWindow()->close();
    // Waits for the project to go instead of checking at once, since the window's close may still
    // be in progress when the call returns. The second is an upper limit; the wait ends as soon as
    // the condition holds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Document() == nullptr; }, 1000));
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(MenuTitles(), QStringList({"&File", "&View", "&About"}));
    // The time display is emptied with the project, so no times of the closed one stay in the
    // status bar.
    EXPECT_EQ(Frame().TimePane()->text(), "");
}

TEST_F(AppTest, AWindowClosedJustBeforeTheProjectGoesWithIt)
{
    OpenExample();
    Trigger(cmd::NewStateView);
    QPointer<QMdiSubWindow> closed = Frame().CurrentViewWindow();
    closed->close();  // its deletion is still pending when the project closes
    Trigger(cmd::FileClose);
    EXPECT_EQ(Document(), nullptr);
    // No event loop has been run here explicitly since the window was closed, yet it must already
    // be destroyed: closing the project may not leave behind a window whose view still refers to
    // the document.
    EXPECT_TRUE(closed.isNull());
    // Delivers whatever is still queued. An event that reached for the window or the document just
    // destroyed would show itself here, inside this test, and not in a later one.
    QCoreApplication::processEvents();
}

TEST_F(AppTest, ViewWindowsOpenWithTheirSizes)
{
    OpenExample();
    // Command, the kind of window it must open, and that window's initial size. The size is that
    // of the whole subwindow, including its frame, because it is read from the subwindow and not
    // from the view inside it.
    const std::vector<std::tuple<int, ViewKindId, QSize>> table{
        {cmd::NewListView, ViewKindId::List, QSize(640, 320)},
        {cmd::NewStateView, ViewKindId::State, QSize(320, 300)},
        {cmd::NewParameterView, ViewKindId::Parameter, QSize(320, 300)},
        {cmd::NewGeometryView, ViewKindId::Geometry, QSize(320, 400)},
        {cmd::NewPlotView, ViewKindId::Plot, QSize(640, 400)},
    };
    for (const auto& [id, kind, size] : table) {
        Trigger(id);
        ASSERT_NE(Frame().CurrentViewWindow(), nullptr);
        EXPECT_EQ(Frame().CurrentViewWindow()->Kind(), kind);
        EXPECT_EQ(Frame().CurrentViewWindow()->size(), size);
    }
    Trigger(cmd::NewGraph);
    EXPECT_EQ(Frame().CurrentViewWindow()->Kind(), ViewKindId::Graph);
    Trigger(cmd::HtmlDocumentation);
    EXPECT_EQ(Frame().CurrentViewWindow()->Kind(), ViewKindId::Documentation);
    // One animation window from opening the example, five from the table, then the graph and the
    // documentation: 1 + 5 + 2 = 8.
    EXPECT_EQ(WindowCount(), 8);
    Trigger(cmd::WindowCascade);
    const QSize area = Frame().MdiArea()->size();
    const QSize cascaded = Frame().MdiArea()->subWindowList().front()->size();
    EXPECT_GT(cascaded.width(), area.width() / 2);  // two thirds of the area, not the views' own hints
    EXPECT_GT(cascaded.height(), area.height() / 2);
    // Every window is compared with the first, so a cascade that resized only some of them would
    // be noticed.
    for (QMdiSubWindow* window : Frame().MdiArea()->subWindowList()) {
        EXPECT_EQ(window->size(), cascaded);
    }
    EXPECT_EQ(Frame().CurrentViewWindow()->Kind(), ViewKindId::Documentation);  // still the current one

    // The Window menu lists them, the current one checked; choosing one makes it current.
    QMenu* windowMenu = nullptr;
    // The menu is looked up by its title at the time of the test, because the set of menus changes
    // when a project opens or closes.
    for (QAction* item : Frame().menuBar()->actions()) {
        if (item->text() == "&Window") {
            windowMenu = item->menu();
        }
    }
    ASSERT_NE(windowMenu, nullptr);
    // The signal is sent by hand, which makes the menu fill its window list without being shown on
    // screen.
    emit windowMenu->aboutToShow();
    QStringList listed;
    QAction* first = nullptr;
    for (QAction* item : windowMenu->actions()) {
        // The "windowItem" property tells window entries from the fixed commands of the menu. A
        // separator may carry it as well, so separators are excluded from the count.
        if (item->property("windowItem").toBool() && !item->isSeparator()) {
            listed << item->text();
            // Keeps the first entry met and ignores the later ones. It is triggered below and has
            // to be the animation window, which was opened first.
            first = first ? first : item;
            EXPECT_EQ(item->isChecked(), item->text().endsWith("Documentation"));
        }
    }
    EXPECT_EQ(listed.size(), 8);
    EXPECT_EQ(listed.front(), "&1 pendulum.qvp - Animation");
    first->trigger();
    EXPECT_EQ(Frame().CurrentViewWindow()->Kind(), ViewKindId::Animation);
    emit windowMenu->aboutToShow();  // listed again, not twice
    // Counts after a second fill. If the old entries were left in place there would be 16 here
    // instead of 8.
    int items = 0;
    for (QAction* item : windowMenu->actions()) {
        items += item->property("windowItem").toBool() && !item->isSeparator() ? 1 : 0;
    }
    EXPECT_EQ(items, 8);
    Screenshot("all-view-windows");
}

// Several windows of one kind are numbered in the order they were opened; a kind with one
// window is not, and closing the others takes the number away again.
TEST_F(AppTest, WindowsOfOneKindAreNumbered)
{
    OpenExample();
    // Opening the example already gave one animation window, so this is the second, and both get a
    // number. The three graphs that follow form their own series starting again at 1.
    Trigger(cmd::NewAnimationView);
    Trigger(cmd::NewGraph);
    Trigger(cmd::NewGraph);
    Trigger(cmd::NewGraph);
    QStringList titles;
    // Creation order is asked for explicitly, because the expected titles follow the order of
    // opening and not which window was used or stacked last.
    for (QMdiSubWindow* window : Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        titles << window->windowTitle();
    }
    EXPECT_TRUE(titles == QStringList({"pendulum.qvp - Animation:1", "pendulum.qvp - Animation:2",
                                   "pendulum.qvp - Graph:1", "pendulum.qvp - Graph:2", "pendulum.qvp - Graph:3"}))
        << titles.join(", ").toStdString();
    Screenshot("numbered-windows");
    // Index 1 is the second animation window. Once it is gone a single one is left and must lose
    // its ":1", while the graphs keep theirs.
    Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder).at(1)->close();
    // Deferred deletions are sent explicitly, since processEvents() called outside a running event
    // loop need not deliver them. The closed window has to be gone before the titles are read
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    titles.clear();
    for (QMdiSubWindow* window : Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        titles << window->windowTitle();
    }
    EXPECT_TRUE(titles == QStringList({"pendulum.qvp - Animation", "pendulum.qvp - Graph:1", "pendulum.qvp - Graph:2",
                                       "pendulum.qvp - Graph:3"}))
        << titles.join(", ").toStdString();
}

TEST_F(AppTest, TheDocumentationWindowShowsTheGuide)
{
    OpenExample();
    Trigger(cmd::HtmlDocumentation);
    auto* browser = qobject_cast<QTextBrowser*>(Frame().CurrentViewWindow()->widget());
    ASSERT_NE(browser, nullptr);
    // Only the end of the path is compared, so the test does not depend on where the program is
    // built or installed. The text check that follows shows that the page was also loaded, not
    // merely named.
    EXPECT_TRUE(browser->source().toLocalFile().endsWith("docs/index.html")) << browser->source().toString().toStdString();
    EXPECT_TRUE(browser->toPlainText().contains("Kinovo"));
}

// ---- runs and their notices -------------------------------------------------------------

TEST_F(AppTest, ARunEndsThroughTheNotificationPath)
{
    OpenExample();
    RunToEnd();
    const int rows = Document()->RowCount();
    EXPECT_EQ(rows, 201);
    // Rows are numbered from zero, so 201 rows give slider positions 0 to 200. The selection end,
    // by contrast, is one past the last row and equals the row count, 201.
    EXPECT_EQ(Frame().PlaybackSlider()->maximum(), rows - 1);
    EXPECT_EQ(Frame().PlaybackSlider()->SelectionEnd(), rows);
    EXPECT_TRUE(Frame().PlaybackSlider()->isEnabled());
    EXPECT_TRUE(Frame().QualitySlider()->isEnabled());
    EXPECT_EQ(Frame().TimePane()->text(), "0.000 : 0.000 : 10.000");
    Screenshot("after-run");
    for (int id : {cmd::NewListView, cmd::NewStateView, cmd::NewParameterView, cmd::NewGraph}) {
        Trigger(id);
    }
    Trigger(cmd::WindowTileVertically);
    // The animation window of the example plus the four opened in the loop.
    EXPECT_EQ(WindowCount(), 5);
    Screenshot("views-after-run");
}

TEST_F(AppTest, TheStateListIsSortedAndCarriesTheColumns)
{
    OpenExample();
    QComboBox* combo = Frame().VariableCombo();
    // With fewer than two entries the sorting loop would have nothing to compare and the test
    // would pass without checking anything.
    ASSERT_GT(combo->count(), 1);
    for (int i = 1; i < combo->count(); ++i) {
        EXPECT_LE(QString::compare(combo->itemText(i - 1), combo->itemText(i), Qt::CaseInsensitive), 0);
    }
    const SSimulation& simulation = *Document()->Simulation();
    for (int i = 0; i < combo->count(); ++i) {
        // Sorting separates an entry's position from its column in the data, so each entry carries
        // its column as item data. Code that took the combo index for a column would read the
        // wrong state; here the name found through the stored column must match the text shown.
        const int column = combo->itemData(i).toInt();
        ASSERT_GE(column, 0);
        ASSERT_LT(column, static_cast<int>(simulation.stateNames.size()));
        EXPECT_EQ(combo->itemText(i).toStdString(), simulation.stateNames[static_cast<std::size_t>(column)]);
    }
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(AppTest, AStepTooSmallEndReachesTheLogOnce)
{
    Trigger(cmd::FileNew);
    prompts->fileAnswers.push_back(Fixture("blowup.dyn"));
    Trigger(cmd::LoadSimulation);
    ASSERT_TRUE(Document()->HasSimulation());
    // Set after loading and before the run, so that this end time applies to the run. The run is
    // expected to stop with the step notice.
    Document()->totalTime = 2.0;
    RunToEnd(std::nullopt);
    QTest::qWait(50);  // anything still queued behind the end
    // Compares whole log lines with the notice. Zero would mean that it got lost, two that it was
    // delivered more than once.
    EXPECT_EQ(LogLines().count(QString::fromUtf8(texts::stepTooSmall)), 1);
}

TEST_F(AppTest, LoadSimulationAsksForAFileWithTheSimulationFilter)
{
    Trigger(cmd::FileNew);
    // Gives the dialog a start folder that is different from the fixture's own. The request must
    // show this one, and after the load the setting must have changed to the folder of the chosen
    // file, with its closing slash.
    settings->Write("Settings", "SimulationDir", QDir::tempPath().toStdString() + "/");
    prompts->fileAnswers.push_back(Fixture("oscillator.dyn"));
    Trigger(cmd::LoadSimulation);
    ASSERT_EQ(prompts->fileRequests.size(), 1u);
    const FileRequest& request = prompts->fileRequests[0];
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.folder, QDir::tempPath() + "/");
    EXPECT_TRUE(request.filter.startsWith("Simulation Library Files (*.dll *.dyn *.so *.fmu);;All Files (*)"))
        << request.filter.toStdString();
    ASSERT_TRUE(Document()->HasSimulation());
    EXPECT_EQ(settings->ReadText("Settings", "SimulationDir"), QString(KINOVO_FIXTURES "/document/").toStdString());

    // A second load asks first; Cancel keeps the loaded one and shows no dialog.
    prompts->okCancelAnswers.push_back(false);
    Trigger(cmd::LoadSimulation);
    EXPECT_EQ(prompts->questions.back().toStdString(), texts::simulationAlreadyLoaded);
    // The count stays at 1: the question about the loaded simulation comes before the file dialog,
    // so a refusal means no dialog appears at all.
    EXPECT_EQ(prompts->fileRequests.size(), 1u);
}

TEST_F(AppTest, LoadGeometryWithoutASimulationSaysSo)
{
    Trigger(cmd::FileNew);
    // The disabled action is the first guard. Triggering it would do nothing, so the command
    // function is called directly below to reach the second guard, in the document.
    EXPECT_FALSE(Enabled(cmd::LoadGeometry));
    // Also when reached by its command number, the document's precondition holds.
    CommandContext context{*app, Frame(), Document(), nullptr};
    ui::LoadGeometry(context);
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].toStdString(), texts::simulationFirst);
    // The refusal comes before a file is asked for, so the user does not choose one in vain.
    EXPECT_TRUE(prompts->fileRequests.empty());
}

TEST_F(AppTest, SaveDatasetUsesItsDialogSetup)
{
    OpenExample();
    // There must be rows to save, so the run has to be finished before the command is triggered.
    RunToEnd();
    const QString path = projectFolder.filePath("run.qvd");
    prompts->fileAnswers.push_back(path);
    Trigger(cmd::SaveDataset);
    ASSERT_EQ(prompts->fileRequests.size(), 2u);  // Open, then Save Dataset
    const FileRequest& request = prompts->fileRequests[1];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.defaultSuffix, "qvd");
    EXPECT_EQ(request.filter, "Quorva DataSet Files (*.qvd);;All Files (*)");
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(AppTest, ExitAsksToSaveAndCancelKeepsTheWindow)
{
    OpenExample();
    // Exit goes through the same save question as New and Open. Cancel must stop the whole exit,
    // window and project alike, so that the second attempt starts from the same state.
    Document()->SetModifiedFlag();
    prompts->saveAnswers.push_back(SaveAnswer::Cancel);
    Trigger(cmd::AppExit);
    EXPECT_TRUE(Frame().isVisible());
    ASSERT_NE(Document(), nullptr);

    prompts->saveAnswers.push_back(SaveAnswer::Discard);
    Trigger(cmd::AppExit);
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_EQ(Document(), nullptr);
}

// A small shell script stands in for the editor and records its arguments, so the test sees
// exactly what the command passed on.
TEST_F(AppTest, EditSimulationStartsTheUsersEditorWithThePathAsOneArgument)
{
    const QString script = projectFolder.filePath("editor.sh");
    const QString record = projectFolder.filePath("editor-arguments.txt");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // "$@" in quotes keeps each argument whole and printf writes one per line. A path split at
        // a space would therefore give several lines and fail the comparison at the end. %1 is
        // replaced by the record file, while %s is no placeholder for arg() and stays as it is.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
    }
    // The script is started as a program, which needs the execute permission that a newly written
    // file lacks.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Remembered separately because qgetenv() returns an empty array both for an unset variable
    // and for an empty one, and the two have to be restored differently.
    const bool hadVisual = qEnvironmentVariableIsSet("VISUAL");
    const QByteArray oldVisual = qgetenv("VISUAL");
    qputenv("VISUAL", script.toUtf8());

    OpenExample();
    Trigger(cmd::EditSimulation);
    // The editor runs as a process of its own, so its output arrives some time after the command
    // returns. The size of a file that does not exist yet is 0, so the same condition covers both
    // a missing and an empty record.
    const bool written = QTest::qWaitFor([&] { return QFileInfo(record).size() > 0; }, 5000);
    // Restored before the ASSERT, which leaves the test on failure. The other way round, a failure
    // would leave the script set as editor for the tests that follow in the same process.
    if (hadVisual) {
        qputenv("VISUAL", oldVisual);
    } else {
        qunsetenv("VISUAL");
    }
    ASSERT_TRUE(written);
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QString::fromStdString(Document()->simulationPath) + "\n");
}

// ---- files changed on disk, and the questions the document asks ------------------------

TEST_F(AppTest, AGeometryChangedOnDiskIsReadAgainOnce)
{
    OpenExample();
    const QString geometry = projectFolder.filePath("pendulum.geo");
    // Counts the notices in the log, since the reload itself gives no other sign. Both halves of
    // the test use the running total: 1 after the first change, 2 after the second.
    auto changedLines = [this] {
        return LogLines().filter("pendulum.geo changed on disk.").size();
    };
    QTest::qWait(1100);  // a later modification time than the load's
    {
        // The block closes the file, which writes the appended text out before the wait begins.
        QFile file(geometry);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\n// edited\n");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return changedLines() == 1; }, 5000));
    // Waits for three settle periods more, so that a second reload caused by the same save would
    // have had time to appear before the count is checked again.
    QTest::qWait(3 * CFileWatcher::settleMs);
    EXPECT_EQ(changedLines(), 1);  // one save, one reload
    EXPECT_NE(Document()->Geometry(), nullptr);

    // An editor that writes a new file and renames it onto the old one.
    QTest::qWait(1100);
    // The second change is made on a copy beside the original, so the rename stays within one
    // folder and replaces the file in a single step.
    const QString replacement = projectFolder.filePath("pendulum.geo.new");
    ASSERT_TRUE(QFile::copy(geometry, replacement));
    {
        QFile file(replacement);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("// edited again\n");
    }
    // std::rename() replaces an existing target on POSIX systems, whereas QFile::rename() refuses
    // to. The path now leads to a different file, so the watcher must follow the name and not only
    // the file it first saw.
    ASSERT_EQ(std::rename(replacement.toLocal8Bit().constData(), geometry.toLocal8Bit().constData()), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changedLines() == 2; }, 5000));
}

TEST_F(AppTest, TheLibraryQuestionIsAYesNoQuestionWithTheDocumentsText)
{
    Trigger(cmd::FileNew);
    prompts->yesNoAnswers.push_back(true);
    // The host is asked directly, so no library has to exist at this path. The two answers show
    // that the user's choice is returned unaltered, Yes as true and No as false.
    EXPECT_TRUE(app->Host()->ConfirmLibraryLoad("/models/arm.so"));
    EXPECT_EQ(prompts->questions.back().toStdString(), LibraryLoadQuestion("/models/arm.so"));
    prompts->yesNoAnswers.push_back(false);
    EXPECT_FALSE(app->Host()->ConfirmLibraryLoad("/models/arm.so"));
}

TEST_F(StartUpTest, AQuestionTakesTheSplashDownFirst)
{
    ASSERT_NE(app->Splash(), nullptr);
    // An empty name stands for a cancelled dialog. The command therefore ends right after asking,
    // and the only lasting effect to check is that the splash has gone.
    prompts->fileAnswers.push_back(QString());
    Trigger(cmd::FileOpen);
    EXPECT_EQ(prompts->fileRequests.size(), 1u);
    EXPECT_EQ(app->Splash(), nullptr);
}

// Makes each window active in turn and goes through the commands of all view kinds. A command may
// be enabled only if it belongs to the active window's kind and that kind itself allows it for
// this view.
TEST_F(AppTest, AViewsCommandsAreTheCurrentViewsAndNoOneElses)
{
    OpenExample();
    Trigger(cmd::NewListView);
    Trigger(cmd::NewGraph);
    for (QMdiSubWindow* window : Frame().MdiArea()->subWindowList()) {
        Frame().MdiArea()->setActiveSubWindow(window);
        auto* child = qobject_cast<CChildFrame*>(window);
        ASSERT_NE(child, nullptr);
        const ViewKind& kind = ViewKindOf(child->Kind());
        for (const ViewKind& other : ViewKinds()) {
            for (int id : other.commands) {
                // The left side of && comes first for a reason: isCommandEnabled() is called only
                // with a widget of its own kind. The kinds are told apart by address, so
                // ViewKindOf() and ViewKinds() must refer to the same objects.
                const bool expected = &other == &kind && kind.isCommandEnabled(child->widget(), id);
                EXPECT_EQ(Enabled(id), expected) << kind.name << " window, command " << id;
            }
        }
    }
    // Without a project none of them is enabled.
    Trigger(cmd::FileClose);
    for (const ViewKind& kind : ViewKinds()) {
        for (int id : kind.commands) {
            EXPECT_FALSE(Enabled(id)) << id;
        }
    }
}

TEST_F(AppTest, TheGraphWindowOpensOnTheStateChosenInTheGraphBar)
{
    OpenExample();
    QComboBox* combo = Frame().VariableCombo();
    ASSERT_GT(combo->count(), 1);
    // The last entry is chosen so that the selection differs from the initial index 0.
    combo->setCurrentIndex(combo->count() - 1);
    // The host gives the column stored with the entry, not its place in the sorted list. The two
    // can differ, and a graph needs the column.
    EXPECT_EQ(app->Host()->SelectedVariable(), combo->itemData(combo->count() - 1).toInt());
    Trigger(cmd::FileNew);  // no simulation, no states
    // An empty combo has no current entry to take a column from, so 0 is the expected result.
    EXPECT_EQ(app->Host()->SelectedVariable(), 0);
}

TEST_F(AppTest, SaveViewAsImageAsksForABitmapOrPngFileAndWritesIt)
{
    OpenExample();
    auto* view = qobject_cast<CQuorva3DView*>(Frame().CurrentViewWindow()->widget());
    ASSERT_NE(view, nullptr);
    // The renderer is not there as soon as the window opens. Saving the picture needs it, so the
    // test waits for it, up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->HasRenderer(); }, 5000));
    const QString path = projectFolder.filePath("view.bmp");
    prompts->fileAnswers.push_back(path);
    Trigger(cmd::SaveImage);
    ASSERT_EQ(prompts->fileRequests.size(), 2u);  // Open, then the picture
    const FileRequest& request = prompts->fileRequests[1];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.defaultSuffix, "bmp");
    EXPECT_EQ(request.filter, "BMP Files (*.bmp);;PNG Files (*.png)");
    EXPECT_TRUE(request.name.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // "BM" are the first two bytes of every BMP file. This shows that the content has the right
    // format, not just that a file of that name exists.
    EXPECT_EQ(file.read(2), "BM");
    EXPECT_TRUE(prompts->messages.empty());
    // A name ending in .png is written as PNG.
    const QString png = projectFolder.filePath("view.png");
    prompts->fileAnswers.push_back(png);
    Trigger(cmd::SaveImage);
    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    // The PNG signature starts with the byte 0x89 followed by the letters PNG. The escape ends
    // before the P because P is no hexadecimal digit. The .png name has to win here over the
    // default suffix bmp.
    EXPECT_EQ(pngFile.read(4), QByteArray("\x89PNG"));
    EXPECT_TRUE(prompts->messages.empty());

    // A file that cannot be written says so instead of passing in silence.
    prompts->fileAnswers.push_back(projectFolder.filePath("no-such-folder/view.bmp"));
    Trigger(cmd::SaveImage);
    // The two successful saves left the list empty, so the single message belongs to this failure.
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].contains("no-such-folder/view.bmp")) << prompts->messages[0].toStdString();
}
