/*
 * Holds the constant list of commands, each row joining a number with its texts, icon, scope and
 * up to three function pointers, and hands it out whole or by number. The functions all take a
 * CommandContext, through which they reach the application, the frame or the open document.
 * Templates and lambdas without captures supply many of them, since a plain function pointer
 * cannot carry a bar, speed or view kind along. Functions of Document rows may dereference the
 * document without a test, so a caller has to check the row's scope before it calls a query or
 * handler.
 */
#include "app/CommandTable.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/QuorvaVisualApp.h"
#include "app/ViewKinds.h"
#include "app/WindowCommands.h"
#include "document/PlaybackClock.h"
#include "document/QuorvaDoc.h"
#include "render/ViewVideo.h"

#include <QMdiArea>

#include <array>

namespace {

using namespace kinovo;
using Scope = CommandScope;
using Ctx = CommandContext;

// Short forms for the queries and handlers of the table.
#define DOC(expr) [](Ctx& c) { CQuorvaDoc& doc = *c.document; expr; }
// The query counterpart of DOC: it sees the document as const, so asking whether a command is
// enabled can call just const members. DOC_IF(doc.CanStart()) becomes a lambda that returns
// doc.CanStart(). The document pointer is dereferenced first, so the macro belongs in rows of
// Document scope, where it is not null. The lambda captures nothing, which is what lets it convert
// to the function pointer in CommandSpec; an expression that used a local variable would not
// compile there.
#define DOC_IF(expr) [](const Ctx& c) { const CQuorvaDoc& doc = *c.document; return (expr); }
// The expression is pasted in as written, so a row has to use the names these macros declare: doc,
// frame or app. This one leaves the document alone and also suits rows of Frame scope, such as the
// one that copies the log. In the tiling rows the orientation is the direction in which the
// windows follow one another: "Tile Horizontally" passes Qt::Vertical, because it puts them one
// above the other.
#define FRAME(expr) [](Ctx& c) { CMainFrame& frame = c.frame; expr; }
// Does not touch the document either. Close, Save and Save As go through the application although
// they have Document scope; there the scope is what disables them without a project. The Play row
// uses the document and the application together, so its lambda is written out: playback is
// started first, and the idle driver is updated after that.
#define APP(expr) [](Ctx& c) { CQuorvaVisualApp& app = c.app; expr; }

// The bar is named by the number of the command that toggles it, so no second numbering has to be
// kept in step: ToggleBar<cmd::ViewLog> passes 32772 to the frame. Each number makes a separate
// function that fits the run pointer.
template <int bar>
void ToggleBar(Ctx& c)
{
    c.frame.ToggleBar(bar);
}

// The check mark is asked from the frame at each query and not stored here. A row has to give this
// template the same number as ToggleBar; with two different numbers the menu would show the state
// of one bar and switch another.
template <int bar>
bool BarShown(const Ctx& c)
{
    return c.frame.IsBarShown(bar);
}

// The speed is one of the PlaybackClock constants, not a command number. The speed rows have no
// enabling query, so their Document scope alone keeps this from running with a null document.
template <int speed>
void SetSpeed(Ctx& c)
{
    c.document->OnPlaybackSpeed(speed);
}

// Each speed row asks about its own constant. Nothing here clears the marks of the other speeds;
// which row is checked rests entirely on the document's answer, so the queries have to be asked
// again after a change of speed.
template <int speed>
bool SpeedChecked(const Ctx& c)
{
    return c.document->IsSpeedChecked(speed);
}

// The size comes from the entry of the view kind, so a new window of that kind needs no size in
// the table. The function itself does not use the document. Most rows built on it also require an
// existing view window through HasViewWindow; the row for a new graph does not and stays available
// in an open project when there is no such window.
template <ViewKindId kind>
void OpenView(Ctx& c)
{
    c.frame.OpenViewWindow(kind, ViewKindOf(kind).defaultSize);
}

// The index counts from zero and equals the offset of the command number from FileRecentFirst:
// 57618 is 57616 + 2 and runs OpenRecent<2>. The number, this index and the one in HasRecent have
// to agree within a row.
template <int index>
void OpenRecent(Ctx& c)
{
    c.app.OnOpenRecent(index);
}

// The index is valid while it is below the count: with two recent projects, rows 0 and 1 are
// enabled and rows 2 and 3 are not. This also keeps OpenRecent from being offered for a project
// that is not in the list. The table has exactly four such rows, so a larger recentProjectCount
// needs further rows here.
template <int index>
bool HasRecent(const Ctx& c)
{
    return c.app.RecentCount() > index;
}

// Guards the commands that arrange windows and most of those that open one. It looks at the frame
// alone; that a project is open follows from the Document scope of the rows that use it.
bool HasViewWindow(const Ctx& c)
{
    return c.frame.CurrentViewWindow() != nullptr;
}

// Shared by the four help commands. The command number is not passed on, so F1, Shift+F1 and the
// two menu entries without keys all do the same.
void ShowHelp(Ctx& c)
{
    c.app.OnHelp();
}

// Fills the shortcuts column of a command without keys. That column is never null in the table, so
// it can be split at ";" without a test, whereas a missing icon, handler or query is a null
// pointer.
constexpr const char* none = "";

// The fields are filled by position, in the order of CommandSpec; the last three are the handler,
// the enabling query and the check query. Swapping the two queries would still compile, as they
// have the same type. The handler is null just in some View rows, which the view carries out
// itself, and in the Never rows, so it has to be tested before a call. Going to the first or last
// row shares its query with the single step in that direction. The array takes its length from the
// rows, so a new command needs no count changed.
const std::array commandTable{
    // ---- File -----------------------------------------------------------------------------
    CommandSpec{cmd::FileNew, "&New", "Ctrl+N", "Create a new project\nNew", ":/kinovo/icons/new.svg", Scope::Frame,
                APP(app.OnFileNew()), nullptr, nullptr},
    CommandSpec{cmd::FileOpen, "&Open...", "Ctrl+O", "Open an existing project\nOpen", ":/kinovo/icons/open.svg",
                Scope::Frame, APP(app.OnFileOpen()), nullptr, nullptr},
    CommandSpec{cmd::FileClose, "&Close", none, "Close the project\nClose", nullptr, Scope::Document,
                APP(app.OnFileClose()), nullptr, nullptr},
    CommandSpec{cmd::FileSave, "&Save", "Ctrl+S", "Save the project\nSave", ":/kinovo/icons/save.svg", Scope::Document,
                APP(app.OnFileSave()), nullptr, nullptr},
    CommandSpec{cmd::FileSaveAs, "Save &As...", none, "Save the project under a new name\nSave As", nullptr,
                Scope::Document, APP(app.OnFileSaveAs()), nullptr, nullptr},
    CommandSpec{cmd::LoadSimulation, "Load S&imulation...", none,
                "Load a simulation library or equation file\nLoad Simulation", nullptr, Scope::Document,
                ui::LoadSimulation, DOC_IF(doc.CanLoadSimulation()), nullptr},
    CommandSpec{cmd::LoadGeometry, "Load &Geometry...", none, "Load a geometry file\nLoad Geometry", nullptr,
                Scope::Document, ui::LoadGeometry, DOC_IF(doc.CanLoadGeometry()), nullptr},
    CommandSpec{cmd::ReloadSimulation, "Reload Simula&tion", none, "Load the simulation again from its file\nReload Simulation",
                nullptr, Scope::Document, ui::ReloadSimulation, DOC_IF(doc.CanReloadSimulation()), nullptr},
    CommandSpec{cmd::ReloadGeometry, "&Reload Geometry", none, "Load the geometry again from its file\nReload Geometry",
                nullptr, Scope::Document, DOC(doc.OnReloadGeometry()), DOC_IF(doc.CanReloadGeometry()), nullptr},
    CommandSpec{cmd::EditSimulation, "E&dit Simulation", none, "Open the simulation file in the text editor\nEdit Simulation",
                nullptr, Scope::Document, DOC(doc.OnEditSimulation()), DOC_IF(doc.CanEditSimulation()), nullptr},
    CommandSpec{cmd::EditGeometry, "&Edit Geometry", none, "Open the geometry file in the text editor\nEdit Geometry",
                nullptr, Scope::Document, DOC(doc.OnEditGeometry()), DOC_IF(doc.CanEditGeometry()), nullptr},
    CommandSpec{cmd::Preferences, "&Preferences...", none, "Change the viewing and display preferences\nPreferences",
                nullptr, Scope::Frame, ui::Preferences, nullptr, nullptr},
    CommandSpec{cmd::FileRecentFirst + 0, "", none, "Open this project", nullptr, Scope::Frame, OpenRecent<0>,
                HasRecent<0>, nullptr},
    CommandSpec{cmd::FileRecentFirst + 1, "", none, "Open this project", nullptr, Scope::Frame, OpenRecent<1>,
                HasRecent<1>, nullptr},
    CommandSpec{cmd::FileRecentFirst + 2, "", none, "Open this project", nullptr, Scope::Frame, OpenRecent<2>,
                HasRecent<2>, nullptr},
    CommandSpec{cmd::FileRecentFirst + 3, "", none, "Open this project", nullptr, Scope::Frame, OpenRecent<3>,
                HasRecent<3>, nullptr},
    CommandSpec{cmd::AppExit, "E&xit", none, "Quit Kinovo; asks to save the project\nExit", nullptr, Scope::Frame,
                APP(app.OnAppExit()), nullptr, nullptr},
    CommandSpec{cmd::FilePrint, "&Print...", "Ctrl+P", "Print the active view\nPrint", nullptr, Scope::View, nullptr,
                nullptr, nullptr},

    // ---- View -----------------------------------------------------------------------------
    CommandSpec{cmd::ViewToolbar, "&Toolbar", none, "Show or hide the toolbar\nToggle ToolBar", nullptr, Scope::Frame,
                ToggleBar<cmd::ViewToolbar>, nullptr, BarShown<cmd::ViewToolbar>},
    CommandSpec{cmd::ViewStatusBar, "&Status Bar", none, "Show or hide the status bar\nToggle StatusBar", nullptr,
                Scope::Frame, ToggleBar<cmd::ViewStatusBar>, nullptr, BarShown<cmd::ViewStatusBar>},
    CommandSpec{cmd::ViewLog, "&Log", none, "Show or hide the log output\nToggle Log", nullptr, Scope::Frame,
                ToggleBar<cmd::ViewLog>, nullptr, BarShown<cmd::ViewLog>},
    CommandSpec{cmd::ViewController, "&Controller", none, "Show or hide the controller bar\nToggle Controller", nullptr,
                Scope::Frame, ToggleBar<cmd::ViewController>, nullptr, BarShown<cmd::ViewController>},
    CommandSpec{cmd::ViewGraph, "&Graph", none, "Show or hide the graph bar\nToggle Graph", nullptr, Scope::Frame,
                ToggleBar<cmd::ViewGraph>, nullptr, BarShown<cmd::ViewGraph>},
    CommandSpec{cmd::ViewCamera, "C&amera", none, "Show or hide the camera bar\nToggle Camera", nullptr, Scope::Frame,
                ToggleBar<cmd::ViewCamera>, nullptr, BarShown<cmd::ViewCamera>},
    CommandSpec{cmd::ViewGraphics, "&Graphics", none, "Show or hide the graphics bar\nToggle Graphics", nullptr,
                Scope::Frame, ToggleBar<cmd::ViewGraphics>, nullptr, BarShown<cmd::ViewGraphics>},
    CommandSpec{cmd::LogObject, "&Object", none, "Object\nObject", nullptr, Scope::Never, nullptr, nullptr, nullptr},

    // ---- Simulation -----------------------------------------------------------------------
    CommandSpec{cmd::SimStart, "&Start", "Ctrl+F5", "Start a simulation run\nStart Simulation", nullptr,
                Scope::Document, ui::StartSimulation, DOC_IF(doc.CanStart()), nullptr},
    CommandSpec{cmd::SimContinue, "&Continue", none, "Continue the run from the last row\nContinue Simulation",
                nullptr, Scope::Document, ui::ContinueSimulation, DOC_IF(doc.CanContinue()), nullptr},
    CommandSpec{cmd::SimStop, "St&op", "Ctrl+Shift+F5", "Stop the running simulation\nStop the simulation",
                ":/kinovo/icons/stopsimulation.svg", Scope::Document,
                DOC(doc.OnStopSimulation()), DOC_IF(doc.CanStopSimulation()), nullptr},
    CommandSpec{cmd::SimKill, "&Kill Simulation", none, "Stop the simulation at once\nKill Simulation", nullptr,
                Scope::Document, DOC(doc.OnKillSimulation()), DOC_IF(doc.CanKillSimulation()), nullptr},
    CommandSpec{cmd::LoadDataset, "&Load Dataset...", none, "Load a DataSet file\nLoad Dataset", nullptr,
                Scope::Document, ui::LoadDataset, DOC_IF(doc.CanLoadDataset()), nullptr},
    CommandSpec{cmd::SaveDataset, "Save &Dataset...", none, "Save the current DataSet\nSave Dataset", nullptr,
                Scope::Document, ui::SaveDataset, DOC_IF(doc.CanSaveDataset()), nullptr},
    CommandSpec{cmd::SaveMatFile, "Save &MAT file...", none, "Save the current DataSet as a MAT file\nSave MAT file", nullptr,
                Scope::Document, ui::SaveMatFile, DOC_IF(doc.CanSaveMatFile()), nullptr},
    CommandSpec{cmd::DataSets, "DataSets...", "Alt+F8", "Manage the DataSets of the simulation\nDataSets", nullptr,
                Scope::Document, ui::DataSets, DOC_IF(doc.CanShowDataSets()), nullptr},
    CommandSpec{cmd::SolverProperties, "Solver Properties...", none, "Change the solver and the timing\nSolver Properties",
                nullptr, Scope::Document, ui::SolverProperties, DOC_IF(doc.CanShowSolverProperties()), nullptr},
    CommandSpec{cmd::CompareWith, "Compare &With...", none,
                "Choose the DataSet the current run is compared with and drawn beside as ghosts\nCompare With",
                nullptr, Scope::Document, ui::CompareWith, DOC_IF(doc.CanShowDataSets()), nullptr},
    CommandSpec{cmd::ComparisonTable, "Compa&rison Table...", none,
                "The current run against the DataSet chosen with Compare with current in DataSets, state by "
                "state\nComparison Table",
                nullptr, Scope::Document, ui::ComparisonTable, DOC_IF(doc.ReferenceDataSet() != nullptr), nullptr},
    CommandSpec{cmd::CheckAccuracy, "Check &Accuracy", none,
                "Run the current DataSet again with both tolerances divided by 100 and say whether it was "
                "resolved\nCheck Accuracy",
                nullptr, Scope::Document, DOC(doc.OnCheckAccuracy()), DOC_IF(doc.CanCheckAccuracy()), nullptr},

    // ---- Animation ------------------------------------------------------------------------
    CommandSpec{cmd::Play, "&Play", "F5", "Play the animation\nPlay", ":/kinovo/icons/play.svg", Scope::Document,
                [](Ctx& c) { c.document->OnPlay(); c.app.UpdateIdleDriver(); }, DOC_IF(doc.CanPlay()), nullptr},
    CommandSpec{cmd::StopPlayback, "&Stop", "Shift+F5", "Stop the animation\nStop", ":/kinovo/icons/stop.svg",
                Scope::Document, DOC(doc.OnStopPlayback()), DOC_IF(doc.CanStopPlayback()), nullptr},
    CommandSpec{cmd::GotoBeginning, "Goto &Beginning", none, "Go to the first row\nGoto Beginning",
                ":/kinovo/icons/begin.svg", Scope::Document, DOC(doc.OnGotoBeginning()), DOC_IF(doc.CanStepBackward()),
                nullptr},
    CommandSpec{cmd::GotoEnd, "Goto &End", none, "Go to the last row\nGoto End", ":/kinovo/icons/end.svg",
                Scope::Document, DOC(doc.OnGotoEnd()), DOC_IF(doc.CanStepForward()), nullptr},
    CommandSpec{cmd::StepBackward, "Step Backward", "Shift+F7", "Go one row back\nStep Backward",
                ":/kinovo/icons/back.svg", Scope::Document, DOC(doc.OnStepBackward()), DOC_IF(doc.CanStepBackward()),
                nullptr},
    CommandSpec{cmd::StepForward, "Step &Forward", "F7", "Go one row on\nStep Forward", ":/kinovo/icons/forward.svg",
                Scope::Document, DOC(doc.OnStepForward()), DOC_IF(doc.CanStepForward()), nullptr},
    CommandSpec{cmd::PreviousEvent, "Pre&vious Event", "Ctrl+Shift+F7", "Go to the previous event of the run\nPrevious Event",
                ":/kinovo/icons/previousevent.svg", Scope::Document, DOC(doc.OnPreviousEvent()),
                DOC_IF(doc.CanGoToPreviousEvent()), nullptr},
    CommandSpec{cmd::NextEvent, "&Next Event", "Ctrl+F7", "Go to the next event of the run\nNext Event",
                ":/kinovo/icons/nextevent.svg", Scope::Document, DOC(doc.OnNextEvent()), DOC_IF(doc.CanGoToNextEvent()),
                nullptr},
    CommandSpec{cmd::SpeedRealtime, "&Realtime", none, "Play at the speed of the simulated time\nRealtime", nullptr,
                Scope::Document, SetSpeed<PlaybackClock::Realtime>, nullptr, SpeedChecked<PlaybackClock::Realtime>},
    CommandSpec{cmd::SpeedFastest, "&Fastest", none, "Play as fast as possible, every other row\nFastest", nullptr,
                Scope::Document, SetSpeed<PlaybackClock::Fastest>, nullptr, SpeedChecked<PlaybackClock::Fastest>},
    CommandSpec{cmd::Speed50, "5&0 fps", none, "Play 50 rows a second\n50 fps", nullptr, Scope::Document,
                SetSpeed<PlaybackClock::Fps50>, nullptr, SpeedChecked<PlaybackClock::Fps50>},
    CommandSpec{cmd::Speed25, "&25 fps", none, "Play 25 rows a second\n25 fps", nullptr, Scope::Document,
                SetSpeed<PlaybackClock::Fps25>, nullptr, SpeedChecked<PlaybackClock::Fps25>},
    CommandSpec{cmd::Speed10, "&10 fps", none, "Play 10 rows a second\n10 fps", nullptr, Scope::Document,
                SetSpeed<PlaybackClock::Fps10>, nullptr, SpeedChecked<PlaybackClock::Fps10>},
    CommandSpec{cmd::Speed5, "  &5 fps", none, "Play 5 rows a second\n5 fps", nullptr, Scope::Document,
                SetSpeed<PlaybackClock::Fps5>, nullptr, SpeedChecked<PlaybackClock::Fps5>},

    // ---- Window ---------------------------------------------------------------------------
    CommandSpec{cmd::NewAnimationView, "&Animation View", "Alt+1", "Open another animation view\nAnimation View",
                nullptr, Scope::Document, OpenView<ViewKindId::Animation>, HasViewWindow, nullptr},
    CommandSpec{cmd::NewListView, "&List View", "Alt+2", "Open a list of all variables\nList View", nullptr,
                Scope::Document, OpenView<ViewKindId::List>, HasViewWindow, nullptr},
    CommandSpec{cmd::NewStateView, "&State View", "Alt+3", "Open the list of states\nState View", nullptr,
                Scope::Document, OpenView<ViewKindId::State>, HasViewWindow, nullptr},
    CommandSpec{cmd::NewParameterView, "&Parameter View", "Alt+4", "Open the list of parameters\nParameter View",
                nullptr, Scope::Document, OpenView<ViewKindId::Parameter>, HasViewWindow, nullptr},
    CommandSpec{cmd::NewGeometryView, "&Geometry View", "Alt+5", "Open the model tree\nGeometry View", nullptr,
                Scope::Document, OpenView<ViewKindId::Geometry>, HasViewWindow, nullptr},
    CommandSpec{cmd::NewPlotView, "P&lot View", "Alt+6", "Open a plot of whole runs\nPlot View", nullptr,
                Scope::Document, OpenView<ViewKindId::Plot>, HasViewWindow, nullptr},
    CommandSpec{cmd::WindowCascade, "&Cascade", none, "Arrange the windows so they overlap\nCascade Windows", nullptr,
                Scope::Document, FRAME(frame.CascadeWindows()), HasViewWindow, nullptr},
    CommandSpec{cmd::WindowTileHorizontally, "Tile Horizontally", none,
                "Arrange the windows one above the other\nTile Horizontally", nullptr, Scope::Document,
                FRAME(frame.TileWindows(Qt::Vertical)), HasViewWindow, nullptr},
    CommandSpec{cmd::WindowTileVertically, "&Tile Vertically", none, "Arrange the windows side by side\nTile Vertically",
                nullptr, Scope::Document, FRAME(frame.TileWindows(Qt::Horizontal)), HasViewWindow, nullptr},

    // ---- Graph bar --------------------------------------------------------------------------
    CommandSpec{cmd::NewGraph, "Display new graph", none, "Display new graph\nDisplay new graph",
                ":/kinovo/icons/graph.svg", Scope::Document, OpenView<ViewKindId::Graph>, nullptr, nullptr},
    CommandSpec{cmd::GraphSettings, "Graph settings", none, "Graph settings\nGraph settings",
                ":/kinovo/icons/graphsettings.svg", Scope::View, nullptr, nullptr, nullptr},

    // ---- Camera and graphics bars (the animation view's) --------------------------------
    CommandSpec{cmd::ResetCamera, "Reset camera", none, "Reset camera position\nReset camera",
                ":/kinovo/icons/resetcamera.svg", Scope::View, nullptr, nullptr, nullptr},
    CommandSpec{cmd::ViewAll, "View All", "Ctrl+Shift+F",
                "Aim the camera at the whole model over the run and fit it into the view\nView All",
                ":/kinovo/icons/viewall.svg", Scope::View, nullptr, nullptr, nullptr},
    CommandSpec{cmd::StopFollowing, "Stop following", none, "The camera stops following a body\nStop following",
                nullptr, Scope::View, nullptr, nullptr, nullptr},
    CommandSpec{cmd::RotateZoom, "Rotate and zoom", none, "Rotate and zoom with camera\nRotate and zoom",
                ":/kinovo/icons/rotate.svg", Scope::View, nullptr, nullptr, nullptr},
    CommandSpec{cmd::MoveLookAt, "Move look at", none, "Move camera look at position\nMove look at",
                ":/kinovo/icons/lookat.svg", Scope::View, nullptr, nullptr, nullptr},
    CommandSpec{cmd::SaveImage, "Save view as image", none, "Save current view as a bmp file\nSave view as image",
                ":/kinovo/icons/image.svg", Scope::View, ui::SaveViewAsImage, nullptr, nullptr},
    CommandSpec{cmd::SaveMovie, "Save view as video", none, saveViewAsVideoPrompt, ":/kinovo/icons/movie.svg",
                Scope::View, ui::SaveViewAsVideo, nullptr, nullptr},
    CommandSpec{cmd::VerticesOnly, "Verticies only", none, "Verticies only\nVerticies only",
                ":/kinovo/icons/points.svg", Scope::View, nullptr, nullptr, nullptr},
    CommandSpec{cmd::Wireframe, "Wireframe", none, "Wireframe\nWireframe", ":/kinovo/icons/wireframe.svg",
                Scope::View, nullptr, nullptr, nullptr},
    CommandSpec{cmd::SolidPolygons, "Solid polygons", none, "Solid polygons\nSolid polygons",
                ":/kinovo/icons/solid.svg", Scope::View, nullptr, nullptr, nullptr},

    // ---- Help -----------------------------------------------------------------------------
    CommandSpec{cmd::HtmlDocumentation, "Html Documentation", none, "Show the user guide\nHtml Documentation", nullptr,
                Scope::Document, OpenView<ViewKindId::Documentation>, HasViewWindow, nullptr},
    CommandSpec{cmd::About, "&About Kinovo...", none, "Show the program's version and credits\nAbout", nullptr,
                Scope::Frame, APP(app.OnAbout()), nullptr, nullptr},
    CommandSpec{cmd::Help, "Help Topics", "F1", "Show the user guide\nHelp", nullptr, Scope::Frame, ShowHelp, nullptr,
                nullptr},
    CommandSpec{cmd::HelpIndex, "Help Index", none, "Show the user guide\nHelp Index", nullptr, Scope::Frame, ShowHelp,
                nullptr, nullptr},
    CommandSpec{cmd::HelpUsing, "Using Help", none, "Show the user guide\nUsing Help", nullptr, Scope::Frame, ShowHelp,
                nullptr, nullptr},
    CommandSpec{cmd::HelpContext, "Context Help", "Shift+F1", "Help on a part of the window\nHelp", nullptr,
                Scope::Frame, ShowHelp, nullptr, nullptr},

    // ---- editing: Copy in the log; the others have no handler --------------------------
    CommandSpec{cmd::EditCopy, "&Copy", "Ctrl+C;Ctrl+Insert", "Copy the selected log lines\nCopy", nullptr, Scope::Frame,
                FRAME(frame.CopyLog()), [](const Ctx& c) { return c.frame.CanCopyLog(); }, nullptr},
    CommandSpec{cmd::EditCut, "Cu&t", "Ctrl+X;Shift+Delete", "Cut\nCut", nullptr, Scope::Never, nullptr, nullptr,
                nullptr},
    CommandSpec{cmd::EditPaste, "&Paste", "Ctrl+V;Shift+Insert", "Paste\nPaste", nullptr, Scope::Never, nullptr,
                nullptr, nullptr},
    CommandSpec{cmd::EditUndo, "&Undo", "Ctrl+Z;Alt+Backspace", "Undo\nUndo", nullptr, Scope::Never, nullptr, nullptr,
                nullptr},
    CommandSpec{cmd::NextPane, "Next Pane", "F6", "Next pane\nNext Pane", nullptr, Scope::Never, nullptr, nullptr,
                nullptr},
    CommandSpec{cmd::PreviousPane, "Previous Pane", "Shift+F6", "Previous pane\nPrevious Pane", nullptr, Scope::Never,
                nullptr, nullptr, nullptr},
};

#undef DOC
#undef DOC_IF
#undef FRAME
#undef APP

} // namespace

// Hands out a view of the array itself, in the order of the rows and without a copy. The array
// lasts as long as the program, so pointers to its entries stay usable, and an entry reached here
// has the same address as the one FindCommand returns.
std::span<const CommandSpec> CommandTable()
{
    return commandTable;
}

// Searches from the front, because the rows are grouped by menu and not sorted by number:
// NewGraph, 32812, comes after WindowTileVertically, 57652. If a number were entered twice, the
// first row would win and the second would never be found, so numbers have to be unique.
const CommandSpec* FindCommand(int id)
{
    // Has to be a reference: the address of a copy would be invalid once the function returns.
    for (const CommandSpec& spec : commandTable) {
        if (spec.id == id) {
            return &spec;
        }
    }
    // Not every number in CommandIds.h has a row. The playback slider, 32810, the variable combo,
    // 32811, and the quality slider, 32883, end here, so callers have to expect null.
    return nullptr;
}
