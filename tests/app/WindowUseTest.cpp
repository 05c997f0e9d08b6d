// What makes the window easy or hard to work with, driven as a user drives it: the log
// (sideways scroll, Copy, Clear, Save Log), where new windows open, the guide without a
// project, the icons of messages, the messages of a damaged project, the DataSets
// dialog's selection and columns, Graph Settings' message and Load Geometry's folder.

#include "AppHarness.h"
#include "AppTestSupport.h"

#include "app/HtmlHelp.h"
#include "geometry/SNumber.h"
#include "app/dialogs/PreferencesDialog.h"
#include "render/CQuorva3DView.h"
#include "document/WinBuf.h"
#include "simulation/DataSet.h"
#include "simulation/Simulation.h"
#include "support/Log.h"
#include "views/GraphSettings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace kinovo;

namespace {

// Works the main window through its commands and real dialogs and checks what the user then sees
// in the log, the document windows, the guide and the messages. File dialogs and simple questions
// are answered from queues in prompts, which must be filled before the command that asks. Modal
// dialogs are handled by a ModalWatch set up beforehand, because the command returns only once the
// dialog is closed. MessageIcons stands apart from the fixture: it builds its own application with
// real message boxes.
class WindowUseTest : public AppTest {
protected:
    CLogBar& Log() const { return *static_cast<CLogBar*>(Frame().LogBar()); }
    QAction* LogMenuItem(const QString& text) const
    {
        // Compares the full text including the & of the access key, so callers pass "&Copy" and
        // not "Copy". Without a match the result is null, which the tests assert on before using
        // it.
        for (QAction* action : Log().ContextMenu()->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
};

// ---- the log --------------------------------------------------------------------------

TEST_F(WindowUseTest, ALongLineAfterAShortOneKeepsTheSidewaysScrollAndIsNotCutShort)
{
    const std::string longLine = "Loading Geometry /" + std::string(700, 'p') + "/arm.geo : error 101: the end";
    // The short line goes first on purpose: the list must widen again for the long line after it
    // has measured a short one.
    LogLine("short");
    LogLine(longLine);
    // Log lines reach the list through the event loop, so it has to run before the items are read.
    QCoreApplication::processEvents();
    QListWidget* list = Log().List();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text().toStdString(), longLine);
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    // Sideways over 4096 pixels at least, and over the whole long line.
    const int lineWidth = list->fontMetrics().horizontalAdvance(QString::fromStdString(longLine));
    // A guard for the test itself: if the line were not wider than the 4096 pixel minimum, the
    // checks below could not tell the two widths apart.
    ASSERT_GT(lineWidth, 4096);
    // The scroll bar's maximum plus the visible width is the whole width that can be reached. A
    // line of 5000 pixels in a viewport of 700 needs a maximum of at least 4300.
    EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), lineWidth);
    // The short line gets the minimum width, the long one its full text width.
    EXPECT_GE(list->visualItemRect(list->item(0)).width(), 4096);
    EXPECT_GE(list->visualItemRect(list->item(1)).width(), lineWidth);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    Screenshot("log-long-line-scrolled-to-its-end");
}

TEST_F(WindowUseTest, CopyIsOfferedWhileTheLogHasTheFocusAndASelection)
{
    LogLine("first line");
    LogLine("second line");
    LogLine("third line");
    QCoreApplication::processEvents();
    QListWidget* list = Log().List();
    EXPECT_FALSE(Enabled(cmd::EditCopy));
    // The focus as the main window keeps it (the tests share one X server, so the window
    // need not be the active one).
    list->setFocus();
    ASSERT_EQ(Frame().focusWidget(), list);
    EXPECT_FALSE(Enabled(cmd::EditCopy));  // nothing selected yet
    // Selected from the bottom up, to show that the copied text follows the order of the list and
    // not that of the selection.
    list->item(2)->setSelected(true);
    list->item(0)->setSelected(true);
    EXPECT_TRUE(Enabled(cmd::EditCopy));
    // Emptied first, so that text left from elsewhere cannot pass for the result.
    QGuiApplication::clipboard()->clear();
    Trigger(cmd::EditCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first line\nthird line");
    Screenshot("log-selection");
    // Elsewhere the command is not the log's.
    Frame().MdiArea()->setFocus();
    ASSERT_EQ(Frame().focusWidget(), Frame().MdiArea());
    // The lines are still selected; the lost focus alone turns the command off.
    EXPECT_FALSE(Enabled(cmd::EditCopy));
}

TEST_F(WindowUseTest, TheLogsMenuClearsItAndSavesItsLines)
{
    for (int n = 1; n <= 70; ++n) {
        LogLine("line " + std::to_string(n));
    }
    QCoreApplication::processEvents();
    QAction* save = LogMenuItem("Save &Log...");
    QAction* clear = LogMenuItem("C&lear");
    QAction* copy = LogMenuItem("&Copy");
    ASSERT_NE(save, nullptr);
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(copy, nullptr);
    // The item carries the id of the window's Copy command, so both are meant to do the same.
    EXPECT_EQ(copy->data().toInt(), cmd::EditCopy);
    // popup returns at once, unlike exec, so the test can look at the open menu and hide it again.
    Log().ContextMenu()->popup(Frame().mapToGlobal(QPoint(60, 60)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(copy->isEnabled());  // nothing selected
    if (const QString folder = qEnvironmentVariable("KINOVO_SCREENSHOTS"); !folder.isEmpty()) {
        Log().ContextMenu()->grab().save(QDir(folder).filePath("log-context-menu.png"));
    }
    Log().ContextMenu()->hide();

    const QString path = projectFolder.filePath("saved.log");
    prompts->fileAnswers.push_back(path);
    save->trigger();
    ASSERT_EQ(prompts->fileRequests.size(), 1u);
    // The request must be for saving, not for opening a file.
    EXPECT_TRUE(prompts->fileRequests[0].save);
    std::ifstream in(path.toStdString());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string expected;
    for (int n = 6; n <= 70; ++n) {
        expected += "line " + std::to_string(n) + "\n";
    }
    EXPECT_EQ(text, expected);  // the 65 lines kept

    // A save that fails says so and where.
    prompts->fileAnswers.push_back(projectFolder.filePath("no/such/folder/saved.log"));
    // The folder does not exist, so the file cannot be created. The failure has to reach the user
    // as a message, of which only the beginning is compared, since a reason may follow the path.
    save->trigger();
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].startsWith("The log was not saved as " + projectFolder.filePath("no/such")));

    clear->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Log().List()->count(), 0);
    LogLine("after clearing");
    QCoreApplication::processEvents();
    // Clearing must not stop the log: a later line appears, and it appears alone.
    EXPECT_EQ(LogLines(), QStringList{"after clearing"});
}

// ---- document windows -----------------------------------------------------------------

TEST_F(WindowUseTest, EveryNewWindowOpensWhollyInsideTheVisibleArea)
{
    Frame().resize(760, 560);  // smaller than the list view's and the plot's own sizes
    QCoreApplication::processEvents();
    OpenExample();
    for (int command : {cmd::NewListView, cmd::NewGraph, cmd::NewStateView, cmd::NewParameterView, cmd::NewPlotView,
                        cmd::HtmlDocumentation, cmd::NewGeometryView, cmd::NewAnimationView, cmd::NewListView,
                        cmd::NewGraph, cmd::NewStateView, cmd::NewPlotView, cmd::NewListView, cmd::NewStateView}) {
        // Several kinds are opened more than once, so the fourteen windows crowd the small area
        // and a position that moves on with each window would run out of it.
        Trigger(command);
        QCoreApplication::processEvents();
        const QRect area = Frame().MdiArea()->viewport()->rect();
        // The list is in order of creation by default, so its last entry is the window just
        // opened.
        QMdiSubWindow* added = Frame().MdiArea()->subWindowList().back();
        // A subwindow's geometry is relative to the viewport, so it can be compared with the
        // viewport's own rectangle directly. The message prints both, to show which side sticks
        // out.
        EXPECT_TRUE(area.contains(added->geometry())) << command << ": " << added->geometry().x() << ","
                                                     << added->geometry().y() << " " << added->width() << "x"
                                                     << added->height() << " in " << area.width() << "x"
                                                     << area.height();
    }
    // A scroll bar would appear if even one window reached beyond the area, so this covers the
    // example's own windows as well.
    EXPECT_FALSE(Frame().MdiArea()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(Frame().MdiArea()->verticalScrollBar()->isVisible());
    Screenshot("new-windows-inside-the-area");
}

TEST_F(WindowUseTest, HelpWithoutAProjectShowsTheGuideInKinovosOwnWindow)
{
    ASSERT_EQ(Document(), nullptr);
    Trigger(cmd::Help);
    // Without a project there is no document window to hold the guide, so it is a top-level window
    // that the application keeps.
    auto* guide = qobject_cast<CHtmlHelp*>(app->GuideWindow());
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(guide));
    EXPECT_TRUE(guide->isWindow());
    // The page comes from the settings, and the two checks after it make sure that it is a file
    // that exists on this machine.
    EXPECT_EQ(guide->source(), CHtmlHelp::DocumentationPage(*settings));
    EXPECT_TRUE(guide->source().isLocalFile());
    EXPECT_TRUE(QFileInfo::exists(guide->source().toLocalFile()));
    EXPECT_FALSE(guide->toPlainText().isEmpty());
    if (const QString folder = qEnvironmentVariable("KINOVO_SCREENSHOTS"); !folder.isEmpty()) {
        guide->grab().save(QDir(folder).filePath("guide-without-project.png"));
    }
    // F1 again brings back the same window.
    Trigger(cmd::Help);
    // The same address means that the window was reused and not opened a second time.
    EXPECT_EQ(app->GuideWindow(), guide);
    // With a project, the guide is one of its windows.
    OpenExample();
    Trigger(cmd::Help);
    EXPECT_EQ(Frame().CurrentViewWindow()->Kind(), ViewKindId::Documentation);
}

// ---- smooth realtime playback ------------------------------------------------------------

TEST_F(WindowUseTest, SmoothRealtimePlaybackIsAPreferenceThatMovesOnlyTheAnimationBetweenRows)
{
    OpenExample();
    // Off by default; the Preferences box turns it on.
    EXPECT_FALSE(Document()->SmoothRealtime());
    kinovo::test::ModalWatch watch([&](QWidget* modal) {
        auto* box = modal->findChild<QCheckBox*>("smoothRealtime");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Smooth realtime playback");
        EXPECT_FALSE(box->isChecked());
        // The click only changes the box; the preference is stored when OK closes the dialog.
        QTest::mouseClick(box, Qt::LeftButton);
        kinovo::test::SaveScreenshot(modal, "preferences-smooth-realtime");
        kinovo::test::ClickOk(modal);
    });
    Trigger(cmd::Preferences);
    ASSERT_TRUE(watch.Ran());
    // The choice must arrive in three places: the settings, the document already open, and the
    // preferences read back from the settings.
    EXPECT_EQ(settings->ReadInt("Settings", "SmoothRealtime"), 1);
    EXPECT_TRUE(Document()->SmoothRealtime());
    EXPECT_TRUE(ReadPreferences(*settings).smoothRealtime);

    // Rows 2 s apart, played at Realtime: one row every two seconds.
    Document()->timeStep = 2.0;
    // 6.0 / 2.0 + 1 = 4 rows. The wide spacing leaves two seconds between rows in which an
    // intermediate pose can be caught.
    Document()->totalTime = 6.0;
    RunToEnd(StartAnswer::ClearCurrentDataSet);
    ASSERT_EQ(Document()->RowCount(), 4);
    Document()->OnGotoBeginning();
    // The variable table lists the parameters first, then the time, then phi. With four
    // parameters, for example, the time would be at index 4 and phi at 5.
    const std::size_t phi = Document()->Simulation()->paramNames.size() + 1;
    // This is the number the animation is posed with. It may differ from the value field of the
    // same entry, which stays with the row, and that difference is what the test looks for.
    const SAnimatedNumber* posed = Document()->VariableTable()[phi].number;
    // phi of the cursor's row, as the DataSet holds it.
    auto rowPhi = [this] {
        const SDataSet& rows = *Document()->CurrentDataSet();
        // Column 0 of a row is the time, column 1 is phi. The index is read on each call, because
        // playback moves the cursor while the test waits.
        return rows.rows[static_cast<std::size_t>(Document()->timeIndex)][1];
    };
    Trigger(cmd::Play);
    // Soon the animation shows a pose that no row holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return posed->Value() != rowPhi(); }, 5000));
    // A whole number equals its floor, so the cursor stays on a row although the animation is
    // between two.
    EXPECT_EQ(Document()->timeIndex, std::floor(Document()->timeIndex));
    EXPECT_EQ(Document()->VariableTable()[phi].value, rowPhi());  // what the lists show
    // The simulation's state must stay that of the row too; an in-between pose is for the eye only
    // and not a value from which to go on.
    EXPECT_EQ(Document()->Simulation()->state[1], rowPhi());
    EXPECT_EQ(Frame().TimePane()->text().toStdString(), Document()->StatusText());
    Screenshot("smooth-realtime-between-rows");
    // Playback is ended here, so that it does not go on into the teardown of the window.
    Trigger(cmd::StopPlayback);
}

// ---- messages -------------------------------------------------------------------------

TEST_F(WindowUseTest, ADamagedProjectSaysWhatItMeansBeforeTheDetail)
{
    std::ifstream in(ExampleProject().toStdString(), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        std::string content;
        QString says;
    };
    // Half of a real project begins correctly and breaks off later, so it fails while its content
    // is being read; the other file is not recognised at all. The expected texts start with a
    // quote because they follow the path inside the message.
    for (const Case& c : {Case{"cut.qvp", whole.substr(0, whole.size() / 2),
                               "'. The project file is damaged or was written by a newer Kinovo: Archive "},
                          Case{"other.qvp", "PK\x03\x04 a zip file", "': the file is not a Kinovo project."}}) {
        const QString path = projectFolder.filePath(c.name);
        std::ofstream(path.toStdString(), std::ios::binary) << c.content;
        prompts->fileAnswers.push_back(path);
        // Cleared for each case, so that the count of one below belongs to this file alone.
        prompts->messages.clear();
        Trigger(cmd::FileOpen);
        ASSERT_EQ(prompts->messages.size(), 1u) << c.name;
        EXPECT_TRUE(prompts->messages[0].startsWith("Unable to open the project '" + path + c.says))
            << prompts->messages[0].toStdString();
        // A failed open leaves no half-read document behind.
        EXPECT_EQ(Document(), nullptr);
    }
}

// The real message boxes: errors with the critical icon, warnings with the warning icon.
TEST(MessageIcons, ErrorsAreCriticalAndRefusalsAreWarnings)
{
    QTemporaryDir folder;
    const QString corrupt = folder.filePath("corrupt.qvp");
    std::ofstream(corrupt.toStdString(), std::ios::binary) << "QVP1.0 this is no project";
    struct Case {
        // The action receives the application as an argument, since each case builds a new one.
        std::function<void(CQuorvaVisualApp&)> action;
        QMessageBox::Icon icon;
        const char* screenshot;
    };
    const std::vector<Case> cases{
        {[&](CQuorvaVisualApp& app) { app.OpenProject(corrupt); }, QMessageBox::Critical, "message-error"},
        {[](CQuorvaVisualApp& app) {
             app.OnFileNew();
             app.Document()->OnStart();  // "No Simulation Library loaded!"
         },
         QMessageBox::Warning, "message-warning"},
    };
    for (const Case& c : cases) {
        // Settings kept in memory leave those of the user alone, while QtUserPrompts brings up the
        // real boxes whose icon is wanted.
        CQuorvaVisualApp app(std::make_unique<MemorySettingsStore>(), std::make_unique<QtUserPrompts>());
        ASSERT_TRUE(app.InitInstance(false));
        // Starts as NoIcon, a value that no case expects, so a box that was not read cannot pass.
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        // Set up before the action, which does not return until the box has been accepted.
        kinovo::test::ModalWatch watch([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->icon();
            kinovo::test::SaveScreenshot(box, c.screenshot);
            box->accept();
        });
        c.action(app);
        ASSERT_TRUE(watch.Ran()) << c.screenshot;
        EXPECT_EQ(shown, c.icon) << c.screenshot;
        if (app.Document() != nullptr) {
            // The second case leaves a new project open; with the flag cleared there is nothing to
            // ask about when the application goes away at the end of the loop.
            app.Document()->SetModifiedFlag(false);
        }
    }
}

// ---- dialogs --------------------------------------------------------------------------

TEST_F(WindowUseTest, TheDataSetsDialogOpensOnTheCurrentLineWithColumnsWideEnough)
{
    OpenExample();
    Document()->totalTime = 0.5;
    RunToEnd(StartAnswer::ClearCurrentDataSet);
    Document()->CurrentDataSet()->SetComment("swing with the long arm and the heavy bob");
    // A long run, as a DataSet file would bring it.
    SSimulation& simulation = *Document()->Simulation();
    // Built by hand, because only its last time of 100000 matters here and a real run of that
    // length would take long. The sizes come from the simulation, so the rows match its columns.
    auto longRun = std::make_unique<SDataSet>(static_cast<int>(simulation.paramNames.size()),
                                              static_cast<int>(simulation.stateNames.size()));
    longRun->params = simulation.params;
    longRun->dt = 50000.0;
    std::vector<double> row(simulation.stateNames.size(), 0.0);
    for (double time : {0.0, 50000.0, 100000.0}) {
        // Element 0 is the time. The remaining states stay zero, and the same buffer serves for
        // all three rows.
        row[0] = time;
        longRun->AppendRow(row.data(), 0);
    }
    // The move hands the DataSet to the simulation and leaves longRun empty, so from here on it is
    // reached as DataSet 1.
    simulation.dataSets.push_back(std::move(longRun));
    Document()->SetCurrentDataSet(1);
    kinovo::test::PromptRecorder dialogPrompts;
    // The one answer is yes, for the question that Delete asks. The recorder has to be there
    // before the dialog opens.
    dialogPrompts.answers = {true};
    kinovo::test::ModalWatch watch([&](QWidget* modal) {
        auto* list = modal->findChild<QTreeWidget*>("dataSets");
        ASSERT_NE(list, nullptr);
        // The final time is in the last column, whatever the number of columns before it.
        const int tFinal = list->columnCount() - 1;
        ASSERT_EQ(list->topLevelItem(1)->text(tFinal), "100000.000");
        ASSERT_EQ(list->selectedItems().size(), 1);
        // The selection must be on the current DataSet without a click, since Delete further down
        // relies on it.
        EXPECT_EQ(list->selectedItems().front(), list->topLevelItem(1));
        for (int column : {1, tFinal}) {
            for (int line = 0; line < 2; ++line) {
                const QString text = list->topLevelItem(line)->text(column);
                // Strictly wider than the text, so that something is left over for the cell's
                // margins.
                EXPECT_GT(list->columnWidth(column), list->fontMetrics().horizontalAdvance(text)) << text.toStdString();
            }
        }
        kinovo::test::SaveScreenshot(modal, "datasets-dialog-in-window");
        // Delete... acts on the current line at once.
        QTest::mouseClick(kinovo::test::ButtonWithText(modal, "&Delete..."), Qt::LeftButton);
        QTest::mouseClick(kinovo::test::ButtonWithText(modal, "&Close"), Qt::LeftButton);
    });
    Trigger(cmd::DataSets);
    ASSERT_TRUE(watch.Ran());
    EXPECT_EQ(dialogPrompts.questions, QStringList{texts::confirmDelete});
    ASSERT_EQ(Document()->Simulation()->dataSets.size(), 1u);
    // The comment identifies the survivor: the long run was deleted, and the first DataSet has
    // become the current one.
    EXPECT_EQ(Document()->CurrentDataSet()->comment, "swing with the long arm and the heavy bob");
}

TEST_F(WindowUseTest, GraphSettingsRefusesZeroSayingTheWindowMustBeGreaterThanZero)
{
    OpenExample();
    Trigger(cmd::NewGraph);
    ASSERT_EQ(Frame().CurrentViewWindow()->Kind(), ViewKindId::Graph);
    QString shown;
    kinovo::test::ModalWatch watch([&](QWidget* modal) {
        auto* settingsDialog = qobject_cast<CGraphSettings*>(modal);
        ASSERT_NE(settingsDialog, nullptr);
        kinovo::test::TypeInto(settingsDialog->TimeWindowEdit(), "0");
        // OK opens a message box that blocks ClickOk, so the timer is started first and fires
        // inside the box's event loop. There the box, and not the settings dialog, is the active
        // modal widget.
        QTimer::singleShot(50, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                kinovo::test::SaveScreenshot(box, "graph-settings-zero");
                box->accept();
            }
        });
        kinovo::test::ClickOk(settingsDialog);
        // A refused value must leave the dialog open for a correction. Rejecting it afterwards
        // lets the command return.
        EXPECT_TRUE(settingsDialog->isVisible());
        settingsDialog->reject();
    });
    Trigger(cmd::GraphSettings);
    ASSERT_TRUE(watch.Ran());
    EXPECT_EQ(shown, "Please enter a value greater than 0 for \"Time window\".");
}

TEST_F(WindowUseTest, LoadGeometryStartsInTheSimulationsFolderUntilAGeometryFolderIsKnown)
{
    OpenExample();
    // The trailing slash belongs to the form in which the file request gives its folder.
    const QString simulationFolder = QFileInfo(QString::fromStdString(Document()->simulationPath)).absolutePath() + "/";
    // Each of the two loads first asks whether the geometry already loaded may go, hence two
    // answers.
    prompts->okCancelAnswers = {true, true};
    prompts->fileAnswers.push_back(QString());  // cancelled
    Trigger(cmd::LoadGeometry);
    ASSERT_EQ(prompts->fileRequests.back().title, "Load Geometry");
    EXPECT_EQ(prompts->fileRequests.back().folder, simulationFolder);

    // Once this setting has a value it takes precedence over the simulation's folder. The file
    // dialog is cancelled again, as only the folder it was asked to start in is of interest.
    settings->Write("Settings", "ComponentDir", "/geometry/");
    prompts->fileAnswers.push_back(QString());
    Trigger(cmd::LoadGeometry);
    EXPECT_EQ(prompts->fileRequests.back().folder, "/geometry/");
}

} // namespace
