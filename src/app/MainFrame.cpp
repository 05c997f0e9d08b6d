/*
 * Builds the main window and routes commands between the current view, the command table and the
 * document. One action is made for each table entry; tool bars and menus share these actions, and
 * a triggered one goes to RunCommand, which offers the command to the current view before it turns
 * to the table. RefreshNow brings enabling, check marks, the time pane and the titles up to date,
 * and signals reach it through RequestRefresh, which gathers several requests into one. View
 * windows live in the MDI area and must be deleted before the document they show.
 */
#include "app/MainFrame.h"

#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/LogBar.h"
#include "app/PlaybackSlider.h"
#include "app/QtHost.h"
#include "app/QuorvaVisualApp.h"
#include "app/WindowTitles.h"
#include "document/AtomicFile.h"
#include "document/QuorvaDoc.h"
#include "document/WinBuf.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <iostream>
#include <ostream>

using namespace kinovo;

namespace {

constexpr int barHeight = 28;
const QString timePaneSample = QStringLiteral("999.000000 : 999.000000 : 999.000000");

// Splits the table's text at semicolons, so "Ctrl+C;Ctrl+Ins" gives two key sequences. Empty
// pieces are skipped, and a command with an empty text gets no shortcut.
QList<QKeySequence> ShortcutsOf(const CommandSpec& spec)
{
    QList<QKeySequence> shortcuts;
    for (const QString& text : QString::fromLatin1(spec.shortcuts).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        shortcuts << QKeySequence(text);
    }
    return shortcuts;
}

} // namespace

// ---- CChildFrame --------------------------------------------------------------------------

CChildFrame::CChildFrame(CQuorvaVisualApp& app, ViewKindId kind, QWidget* parent)
    : QMdiSubWindow(parent), app(app), kind(kind)
{
    // An accepted close deletes the window, and the view inside it, only when control is back in
    // the event loop. DestroyViewWindows has to reckon with windows in that state.
    setAttribute(Qt::WA_DeleteOnClose);
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // The application decides whether the window may go. Ignoring the event keeps the window open,
    // and its view with it.
    if (app.ViewWindowClosing(this)) {
        QMdiSubWindow::closeEvent(event);
    } else {
        event->ignore();
    }
}

// ---- CMainFrame ---------------------------------------------------------------------------

CMainFrame::CMainFrame(CQuorvaVisualApp& app) : app(app)
{
    setWindowIcon(QIcon(QStringLiteral(":/kinovo/icons/kinovo.svg")));
    resize(1024, 720);
    mdiArea = new QMdiArea(this);
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);
    // Another current window means another owner for the view commands, so their enabling and
    // check marks must be worked out again. The member is written this->app because the
    // constructor's parameter of the same name is not captured.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        RequestRefresh();
        this->app.UpdateIdleDriver();
    });

    // The actions come first: the tool bars and menus look them up by id, and Action would return
    // null for an id not yet entered. The bars, panes and sliders must all exist before the event
    // loop runs the first RefreshNow, which uses them without a null check.
    CreateActions();
    CreateBars();
    CreateStatusBar();
    CreateLogBar();
    ShowProjectMenus(false);
    UpdateTitle();
}

CMainFrame::~CMainFrame()
{
    // The bars and the MDI area still signal while the window's base parts take them
    // down, when this frame no longer exists as such.
    for (const auto& [id, bar] : toolBars) {
        bar->disconnect(this);
    }
    logBar->disconnect(this);
    mdiArea->disconnect(this);
    for (QAction* menu : menuBar()->actions()) {
        if (menu->menu() != nullptr) {
            menu->menu()->disconnect(this);
        }
    }
    // Standard output gets its own buffer back before the log bar goes.
    if (logBuffer) {
        logBuffer->Uninstall();
        logBuffer.reset();
    }
}

void CMainFrame::OnUpdate(CQuorvaDoc&, int)
{
    // Only asks for a refresh, so a burst of document updates costs one pass over the actions, not
    // one for each update.
    RequestRefresh();
}

CQuorvaDoc* CMainFrame::Document() const
{
    return app.Document();
}

QAction* CMainFrame::Action(int id) const
{
    const auto found = actions.find(id);
    return found != actions.end() ? found->second : nullptr;
}

QToolBar* CMainFrame::ToolBar(int id) const
{
    const auto found = toolBars.find(id);
    return found != toolBars.end() ? found->second : nullptr;
}

void CMainFrame::CreateActions()
{
    for (const CommandSpec& spec : CommandTable()) {
        auto* action = new QAction(QString::fromUtf8(spec.text), this);
        action->setData(spec.id);
        action->setShortcuts(ShortcutsOf(spec));
        const QStringList prompt = QString::fromUtf8(spec.prompt).split(QLatin1Char('\n'));
        // The prompt holds the status bar text and the tool tip, separated by a newline. Without a
        // newline the one text serves for both.
        action->setStatusTip(prompt.value(0));
        action->setToolTip(prompt.value(1, prompt.value(0)));
        if (spec.icon != nullptr) {
            action->setIcon(QIcon(QString::fromLatin1(spec.icon)));
        }
        // Only commands with a check function become checkable, and RefreshNow goes by this flag
        // when it decides whose check mark to set.
        action->setCheckable(spec.checked != nullptr);
        const int id = spec.id;
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        addAction(action);  // the accelerators work whether or not a menu shows the item
        actions[spec.id] = action;
    }
}

QToolBar* CMainFrame::AddToolBar(int id, const QString& title, std::initializer_list<int> buttons)
{
    auto* bar = new QToolBar(title, this);
    bar->setObjectName(QStringLiteral("bar%1").arg(id));
    bar->setIconSize(QSize(16, 16));
    bar->setMinimumHeight(barHeight);
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    for (int button : buttons) {
        // An id of 0 in the list stands for a separator; FillMenus reads its lists the same way.
        if (button == 0) {
            bar->addSeparator();
        } else {
            bar->addAction(Action(button));
        }
    }
    connect(bar, &QToolBar::visibilityChanged, this, &CMainFrame::RequestRefresh);
    toolBars[id] = bar;
    return bar;
}

void CMainFrame::CreateBars()
{
    QToolBar* mainBar = AddToolBar(cmd::ViewToolbar, QStringLiteral("Toolbar"),
                                    {cmd::FileNew, cmd::FileOpen, cmd::FileSave, 0, cmd::SimStop});

    QToolBar* controllerBar = AddToolBar(cmd::ViewController, QStringLiteral("Controller"),
                                         {cmd::GotoBeginning, cmd::PreviousEvent, cmd::StepBackward, cmd::StopPlayback,
                                          cmd::Play, cmd::StepForward, cmd::NextEvent, cmd::GotoEnd});
    playbackSlider = new CPlaybackSlider(controllerBar);
    playbackSlider->setObjectName(QStringLiteral("slider%1").arg(cmd::PlaybackSlider));
    playbackSlider->setAccessibleName(QStringLiteral("Playback Position"));
    playbackSlider->setToolTip(QStringLiteral("Playback Position"));
    playbackSlider->setStatusTip(QStringLiteral("Animation Position"));
    playbackSlider->setFixedSize(150, 23);
    playbackSlider->setRange(0, 0);
    // Stays disabled until RefreshNow finds a document that allows the slider to be used.
    playbackSlider->setEnabled(false);
    controllerBar->addWidget(playbackSlider);
    // actionTriggered reports what is done to the slider, not calls of setValue. A position set by
    // the program therefore does not come back to the document as a scroll request.
    connect(playbackSlider, &QAbstractSlider::actionTriggered, this, &CMainFrame::OnPlaybackSliderAction);

    QToolBar* graphicsBar = AddToolBar(cmd::ViewGraphics, QStringLiteral("Graphics"),
                                       {cmd::VerticesOnly, cmd::Wireframe, cmd::SolidPolygons});
    qualitySlider = new QSlider(Qt::Horizontal, graphicsBar);
    qualitySlider->setObjectName(QStringLiteral("slider%1").arg(cmd::QualitySlider));
    qualitySlider->setAccessibleName(QStringLiteral("Render Performance/Quality"));
    qualitySlider->setToolTip(QStringLiteral("Render Performance/Quality"));
    qualitySlider->setStatusTip(QStringLiteral("Render Performance/Quality"));
    qualitySlider->setFixedSize(150, 23);
    qualitySlider->setRange(1, 10);
    qualitySlider->setValue(4);
    qualitySlider->setPageStep(1);
    qualitySlider->setEnabled(false);
    graphicsBar->addWidget(qualitySlider);
    connect(qualitySlider, &QAbstractSlider::actionTriggered, this, &CMainFrame::OnQualitySliderAction);

    QToolBar* graphBar = AddToolBar(cmd::ViewGraph, QStringLiteral("Graph"), {cmd::NewGraph, cmd::GraphSettings});
    variableCombo = new QComboBox(graphBar);
    variableCombo->setObjectName(QStringLiteral("combo%1").arg(cmd::VariableCombo));
    variableCombo->setAccessibleName(QStringLiteral("State Variables"));
    variableCombo->setToolTip(QStringLiteral("State Variables"));
    variableCombo->setStatusTip(QStringLiteral("State Variables"));
    variableCombo->setFixedWidth(120);
    variableCombo->setMaxVisibleItems(10);  // about 180 pixels of list
    graphBar->addWidget(variableCombo);

    QToolBar* cameraBar = AddToolBar(cmd::ViewCamera, QStringLiteral("Camera"),
                                     {cmd::ResetCamera, cmd::ViewAll, cmd::RotateZoom, cmd::MoveLookAt,
                                      cmd::SaveImage, cmd::SaveMovie});

    // One row at the top: the main bar, then the graph, graphics, controller and camera bars.
    for (QToolBar* bar : {mainBar, graphBar, graphicsBar, controllerBar, cameraBar}) {
        addToolBar(Qt::TopToolBarArea, bar);
    }
    // The graph bar starts hidden but is already in its place in the row, so ToggleBar only needs
    // to show it.
    graphBar->hide();
}

void CMainFrame::CreateStatusBar()
{
    timePane = new QLabel(this);
    timePane->setObjectName(QStringLiteral("timePane"));
    // The width is measured from a sample with three times of three digits and six decimals, plus
    // 12 pixels, so the pane does not change its width as shorter times come and go.
    timePane->setMinimumWidth(timePane->fontMetrics().horizontalAdvance(timePaneSample) + 12);
    timePane->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    statusBar()->addPermanentWidget(timePane);
    statusBar()->showMessage(QStringLiteral("Ready"));

    // A worker abandoned by Kill Simulation keeps a processor busy while it is stuck in
    // its model; the pane says so for as long as one is.
    abandonedPane = new QLabel(this);
    abandonedPane->setObjectName(QStringLiteral("abandonedThreadsPane"));
    abandonedPane->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    abandonedPane->hide();
    statusBar()->insertPermanentWidget(0, abandonedPane);
    auto* watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, &CMainFrame::ShowAbandonedThreads);
    // The status is polled four times a second, so the pane appears and disappears within about a
    // quarter of a second without a signal from the workers.
    watch->start(250);
}

void CMainFrame::ShowAbandonedThreads()
{
    const QString text = QString::fromStdString(CQuorvaDoc::AbandonedThreadsStatus());
    if (text != abandonedPane->text()) {
        abandonedPane->setText(text);
    }
    // An empty status means that there is nothing to report, and the pane then takes no room in
    // the status bar.
    abandonedPane->setVisible(!text.isEmpty());
}

void CMainFrame::CreateLogBar()
{
    auto* bar = new CLogBar(this);
    logBar = bar;
    logBar->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, logBar);
    resizeDocks({logBar}, {200}, Qt::Vertical);
    connect(logBar, &QDockWidget::visibilityChanged, this, &CMainFrame::RequestRefresh);

    logBuffer = std::make_unique<SWinBuf>(bar);
    // From here on, what is written to std::cout goes through the buffer to the bar. The buffer
    // refers to the bar as its sink, which is why the destructor uninstalls and deletes the buffer
    // while the bar still exists.
    logBuffer->Install(std::cout);
    // Clearing goes through the stream, so that the kept lines go as well.
    bar->SetClearHandler([this] { logBuffer->Process("\f", 1); });
    connect(bar, &CLogBar::copyStateChanged, this, &CMainFrame::RequestRefresh);
    connect(bar, &CLogBar::saveRequested, this, &CMainFrame::SaveLog);
}

bool CMainFrame::CanCopyLog() const
{
    // The cast holds because CreateLogBar, which sets logBar, always makes it a CLogBar. A dock of
    // another class there would break this method and CopyLog.
    return static_cast<const CLogBar*>(logBar)->CanCopy();
}

void CMainFrame::CopyLog()
{
    static_cast<CLogBar*>(logBar)->CopySelection();
}

void CMainFrame::SaveLog()
{
    FileRequest request;
    request.title = QStringLiteral("Save Log");
    request.save = true;
    request.filter = QStringLiteral("Log Files (*.log *.txt);;All Files (*)");
    request.defaultSuffix = QStringLiteral("log");
    request.name = QStringLiteral("kinovo.log");
    const std::optional<QString> path = app.Prompts().ChooseFile(this, request);
    if (!path) {
        return;
    }
    // The lines come from the buffer, not from the list on screen, and are copied after the dialog
    // has closed. Lines logged while the user was choosing a name are thus included, and lines
    // logged during the writing do not disturb the loop.
    const std::vector<std::string> lines = logBuffer->Lines();
    std::string error;
    const bool saved = kinovo::WriteFileAtomically(
        path->toStdString(),
        [&lines](std::ostream& out) {
            for (const std::string& line : lines) {
                out << line << '\n';
            }
            // The stream remembers a failed write, so one test after the loop covers all the
            // lines.
            return static_cast<bool>(out);
        },
        error);
    if (!saved) {
        app.Prompts().ShowError(this, QStringLiteral("The log was not saved as %1: %2").arg(*path, QString::fromStdString(error)));
    }
}

// ---- menus --------------------------------------------------------------------------------

void CMainFrame::ShowProjectMenus(bool projectOpen)
{
    projectMenus = projectOpen;
    FillMenus(projectOpen);
    UpdateRecentItems();
}

void CMainFrame::FillMenus(bool projectOpen)
{
    QMenuBar* bar = menuBar();
    for (QAction* old : bar->actions()) {
        if (QMenu* menu = old->menu()) {
            // The menus are rebuilt from nothing. Deleting the old ones waits for the event loop,
            // so that a menu whose signal is still being handled is not destroyed under it. The
            // command actions belong to the frame and survive their menus.
            menu->deleteLater();
        }
    }
    bar->clear();

    auto addItems = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0) {
                menu->addSeparator();
            } else {
                menu->addAction(Action(id));
            }
        }
    };
    auto addRecent = [this](QMenu* menu) {
        // Every slot gets its item, whether or not there is a project for it. UpdateRecentItems
        // later hides the unused ones, so the menu need not be rebuilt when the list of recent
        // projects changes.
        for (int i = 0; i < cmd::recentProjectCount; ++i) {
            menu->addAction(Action(cmd::FileRecentFirst + i));
        }
        menu->addSeparator();
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    if (projectOpen) {
        addItems(file, {cmd::FileNew, cmd::FileOpen, cmd::FileClose, cmd::FileSave, cmd::FileSaveAs, 0,
                        cmd::LoadSimulation, cmd::LoadGeometry, cmd::ReloadSimulation, cmd::ReloadGeometry,
                        cmd::EditSimulation, cmd::EditGeometry, 0, cmd::Preferences, 0});
    } else {
        addItems(file, {cmd::FileNew, cmd::FileOpen, 0, cmd::Preferences, 0});
    }
    addRecent(file);
    addItems(file, {cmd::AppExit});

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    addItems(view, {cmd::ViewToolbar, cmd::ViewStatusBar, cmd::ViewLog, cmd::ViewController, cmd::ViewGraph,
                    cmd::ViewCamera, cmd::ViewGraphics, 0, cmd::ViewAll, cmd::StopFollowing});

    if (projectOpen) {
        QMenu* simulation = bar->addMenu(QStringLiteral("&Simulation"));
        addItems(simulation, {cmd::SimStart, cmd::SimContinue, cmd::SimStop, cmd::SimKill, 0, cmd::LoadDataset,
                              cmd::SaveDataset, cmd::SaveMatFile, 0, cmd::DataSets, cmd::SolverProperties, 0,
                              cmd::CheckAccuracy, cmd::CompareWith, cmd::ComparisonTable});

        QMenu* animation = bar->addMenu(QStringLiteral("&Animation"));
        addItems(animation, {cmd::Play, cmd::StopPlayback, 0, cmd::GotoBeginning, cmd::GotoEnd, cmd::StepBackward,
                             cmd::StepForward, cmd::PreviousEvent, cmd::NextEvent, 0});
        QMenu* speed = animation->addMenu(QStringLiteral("Playback Speed"));
        addItems(speed, {cmd::SpeedRealtime, cmd::SpeedFastest, cmd::Speed50, cmd::Speed25, cmd::Speed10, cmd::Speed5});

        QMenu* window = bar->addMenu(QStringLiteral("&Window"));
        QMenu* newWindow = window->addMenu(QStringLiteral("New"));
        addItems(newWindow,
                 {cmd::NewAnimationView, cmd::NewListView, cmd::NewStateView, cmd::NewParameterView, cmd::NewGeometryView,
                  0, cmd::NewPlotView});
        addItems(window, {cmd::WindowCascade, cmd::WindowTileHorizontally, cmd::WindowTileVertically});
        // The list is made afresh at each opening, so windows opened, closed or renamed since the
        // last time need no handling of their own.
        connect(window, &QMenu::aboutToShow, this, [this, window] { ListWindows(window); });

        QMenu* help = bar->addMenu(QStringLiteral("&Help"));
        addItems(help, {cmd::HtmlDocumentation, 0, cmd::About});
    } else {
        QMenu* about = bar->addMenu(QStringLiteral("&About"));
        addItems(about, {cmd::About});
    }
    for (QAction* item : bar->actions()) {
        if (QMenu* menu = item->menu()) {
            // The refresh is done at once, not queued, because the menu is about to be drawn and
            // must show the present enabling and check marks.
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::RefreshNow);
        }
    }
}

// The Window menu ends with the open document windows, the current one checked.
void CMainFrame::ListWindows(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        // The property marks the items added at an earlier opening, the separator among them. The
        // fixed items do not have it and stay. The loop runs over a copy of the menu's action
        // list, so removing items during it is allowed.
        if (item->property("windowItem").toBool()) {
            menu->removeAction(item);
            item->deleteLater();
        }
    }
    const QList<QMdiSubWindow*> windows = mdiArea->subWindowList();
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        if (window->isHidden()) {
            continue;
        }
        // The separator is added together with the first window listed, so the menu does not end
        // in a bare line when no window is shown.
        if (number == 0) {
            menu->addSeparator()->setProperty("windowItem", true);
        }
        QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(++number).arg(window->windowTitle()));
        item->setProperty("windowItem", true);
        item->setCheckable(true);
        item->setChecked(window == mdiArea->currentSubWindow());
        // The window can be deleted between the listing and the choice. The QPointer then becomes
        // null and the item does nothing.
        connect(item, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(window)] {
            if (target) {
                mdiArea->setActiveSubWindow(target);
            }
        });
    }
}

// Fits the fixed set of recent items to the list. With two entries, the first two items read "&1
// ..." and "&2 ..." and the others are hidden. Must be called again after the list changes, and
// after CreateActions, since the actions are used without a null check.
void CMainFrame::UpdateRecentItems()
{
    const auto& entries = app.Recent().Entries();
    for (int i = 0; i < cmd::recentProjectCount; ++i) {
        QAction* action = Action(cmd::FileRecentFirst + i);
        const auto index = static_cast<std::size_t>(i);
        if (index < entries.size()) {
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(entries[index])));
            action->setVisible(true);
        } else {
            action->setText(QString());
            action->setVisible(false);
        }
    }
}

// ---- commands -----------------------------------------------------------------------------

CChildFrame* CMainFrame::CurrentViewWindow() const
{
    // The current window stays current when the whole application loses the focus, unlike the
    // active one, so commands keep their target while a dialog is in front. The cast gives null
    // when no window is open.
    return qobject_cast<CChildFrame*>(mdiArea->currentSubWindow());
}

// Finds the view that gets a command before the table does. Both members of the pair are null when
// no window is current or when its kind of view does not claim the id, so callers test the first
// one only.
std::pair<const ViewKind*, QWidget*> CMainFrame::ViewOwning(int id) const
{
    if (CChildFrame* window = CurrentViewWindow()) {
        const ViewKind& kind = ViewKindOf(window->Kind());
        if (kind.OwnsCommand(id)) {
            return {&kind, window->widget()};
        }
    }
    return {nullptr, nullptr};
}

// Runs a command in two stages. A view that owns the command is asked first, and if it reports the
// command as handled, that is the end of it. Otherwise the table's function runs, with the view in
// its context, or with a null view if none owns the command.
void CMainFrame::RunCommand(int id)
{
    const auto [kind, view] = ViewOwning(id);
    if (kind != nullptr) {
        if (!kind->isCommandEnabled(view, id)) {
            return;
        }
        if (kind->handleCommand(view, id)) {
            RefreshNow();
            return;
        }
        // The view left the command to the window side (its dialog, say): on to the table.
    }
    const CommandSpec* spec = FindCommand(id);
    // A command that a view owns has passed that view's own enabling test above, so the general
    // test applies only to commands without an owner.
    if (spec == nullptr || spec->run == nullptr || (kind == nullptr && !IsCommandEnabled(id))) {
        return;
    }
    CommandContext context{app, *this, app.Document(), view};
    // A command left over by a view has skipped the scope test in IsCommandEnabled, so the
    // document is checked here before a function that relies on it is called.
    if (spec->scope == CommandScope::Document && context.document == nullptr) {
        return;
    }
    spec->run(context);
    // The command may have opened or closed a project or a window, so nothing from the context is
    // used after it has run.
    app.UpdateIdleDriver();
    // At once, so that the next key press finds its command's enabling up to date.
    RefreshNow();
}

bool CMainFrame::IsCommandEnabled(int id) const
{
    // The owning view's answer is final; the table's scope and enabling function are not consulted
    // as well.
    if (const auto [kind, view] = ViewOwning(id); kind != nullptr) {
        return kind->isCommandEnabled(view, id);
    }
    const CommandSpec* spec = FindCommand(id);
    if (spec == nullptr) {
        return false;
    }
    const CommandContext context{app, const_cast<CMainFrame&>(*this), app.Document(), nullptr};
    switch (spec->scope) {
    case CommandScope::Never:
    // A view command that gets this far has no current view to own it, so it is disabled.
    case CommandScope::View:
        return false;
    case CommandScope::Document:
        if (context.document == nullptr) {
            return false;
        }
        break;
    case CommandScope::Frame:
        break;
    }
    // A command without an enabling function is available whenever its scope allows it. With
    // Document scope the function can count on a document that is not null.
    return spec->enabled == nullptr || spec->enabled(context);
}

bool CMainFrame::IsCommandChecked(int id) const
{
    if (const auto [kind, view] = ViewOwning(id); kind != nullptr) {
        return kind->isCommandChecked(view, id);
    }
    const CommandSpec* spec = FindCommand(id);
    if (spec == nullptr || spec->checked == nullptr) {
        return false;
    }
    const CommandContext context{app, const_cast<CMainFrame&>(*this), app.Document(), nullptr};
    // As in IsCommandEnabled, a check function of Document scope is not called without a document.
    if (spec->scope == CommandScope::Document && context.document == nullptr) {
        return false;
    }
    return spec->checked(context);
}

void CMainFrame::ToggleBar(int id)
{
    QWidget* bar = nullptr;
    if (id == cmd::ViewStatusBar) {
        bar = statusBar();
    } else if (id == cmd::ViewLog) {
        bar = logBar;
    } else {
        bar = ToolBar(id);
    }
    if (bar != nullptr) {
        // isHidden is asked instead of isVisible: a bar that is merely out of sight because the
        // frame is hidden still counts as shown. IsBarShown uses the same test, so the toggle and
        // the reported state agree.
        bar->setVisible(bar->isHidden());
    }
}

bool CMainFrame::IsBarShown(int id) const
{
    if (id == cmd::ViewStatusBar) {
        return !statusBar()->isHidden();
    }
    if (id == cmd::ViewLog) {
        return !logBar->isHidden();
    }
    const QToolBar* bar = ToolBar(id);
    return bar != nullptr && !bar->isHidden();
}

QList<QMdiSubWindow*> CMainFrame::ArrangedWindows() const
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : mdiArea->subWindowList()) {
        if (!window->isHidden() && !window->isMinimized()) {
            // A maximized window is brought back to normal, since the callers are about to give it
            // a place and size of its own. Minimized and hidden windows are left alone and take no
            // share of the area.
            window->showNormal();
            windows << window;
        }
    }
    return windows;
}

int CMainFrame::CascadeStep() const
{
    // One step is a title bar and a little more, so the title of the window behind stays readable.
    // The lower limit of 16 also keeps the step from being zero where it is used as a divisor.
    return std::max(16, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2);
}

// A new window goes one cascade step below and right of the window opened before it,
// back to the top left when it would leave the area, and is never larger than the area:
// all of it is in view.
QRect CMainFrame::PlaceNewWindow(QSize size) const
{
    const QRect area = mdiArea->viewport()->rect();
    size = size.boundedTo(area.size()).expandedTo(QSize(1, 1));
    const int step = CascadeStep();
    // The new window is already in the MDI area's list when this is called, so it is taken off the
    // count.
    const int others = static_cast<int>(mdiArea->subWindowList().size()) - 1;
    // Counts the cascade positions that keep the window inside the area. In an area of 1000 x 600,
    // a window of 750 x 450 with a step of 26 has room for 9 steps across and 5 down, so there are
    // 6 positions. With 4 other windows the offset is 104; with 6 it is 0 again. The result is at
    // least 1, so the remainder below is always defined.
    const int rowsThatFit = std::max(1, std::min((area.width() - size.width()) / step,
                                                 (area.height() - size.height()) / step) + 1);
    const int offset = std::max(others, 0) % rowsThatFit * step;
    return QRect(area.topLeft() + QPoint(offset, offset), size);
}

void CMainFrame::CascadeWindows()
{
    const QList<QMdiSubWindow*> windows = ArrangedWindows();
    QMdiSubWindow* current = mdiArea->currentSubWindow();
    const QRect area = mdiArea->viewport()->rect();
    const QSize size = QSize(area.width() * 2 / 3, area.height() * 2 / 3).expandedTo(QSize(240, 180));
    const int step = CascadeStep();
    // Only the height limits the cascade. In an area of 900 x 600 the windows are 600 x 400, and
    // with a step of 26 eight of them go down the diagonal before the ninth starts again at the
    // top left.
    const int rowsThatFit = std::max(1, (area.height() - size.height()) / step + 1);
    for (int i = 0; i < windows.size(); ++i) {
        const int offset = static_cast<int>(i % rowsThatFit) * step;
        windows[i]->setGeometry(QRect(QPoint(offset, offset), size));
        windows[i]->raise();
    }
    // Raising each window in turn has changed the stacking order, so the window that was current
    // before is activated again.
    if (current != nullptr) {
        mdiArea->setActiveSubWindow(current);
    }
}

void CMainFrame::TileWindows(Qt::Orientation orientation)
{
    const QList<QMdiSubWindow*> windows = ArrangedWindows();
    // Without this return the divisions by the number of windows below would divide by zero.
    if (windows.isEmpty()) {
        return;
    }
    const QRect area = mdiArea->viewport()->rect();
    const int count = static_cast<int>(windows.size());
    for (int i = 0; i < count; ++i) {
        QRect cell;
        if (orientation == Qt::Vertical) {  // one above the other
            // The division rounds down: three windows in a height of 500 get 166 pixels each, and
            // the last 2 pixels stay free. The widths below are treated alike.
            const int height = area.height() / count;
            cell = QRect(0, i * height, area.width(), height);
        } else {  // side by side
            const int width = area.width() / count;
            cell = QRect(i * width, 0, width, area.height());
        }
        windows[i]->setGeometry(cell);
    }
}

// ---- document windows ---------------------------------------------------------------------

QWidget* CMainFrame::OpenViewWindow(ViewKindId kind, QSize size)
{
    CQuorvaDoc* document = Document();
    // The condition applies to windows asked for on top of an open one. CreateViewWindow does not
    // make it, and so can also create the first window of a project.
    if (CurrentViewWindow() == nullptr || document == nullptr) {
        app.Prompts().ShowMessage(this, QStringLiteral("A new window needs an open project window."));
        return nullptr;
    }
    return CreateViewWindow(*document, kind, size);
}

QWidget* CMainFrame::CreateViewWindow(CQuorvaDoc& document, ViewKindId kindId, QSize size)
{
    const ViewKind& kind = ViewKindOf(kindId);
    auto* child = new CChildFrame(app, kindId);
    QWidget* view = kind.create(document, child);
    if (view == nullptr) {
        // The frame is not in the MDI area yet and has no other owner, so it is deleted here.
        // Callers must expect null.
        delete child;
        return nullptr;
    }
    child->setWidget(view);
    child->setWindowIcon(windowIcon());
    // The numbers in the titles of the windows left change when one goes.
    connect(child, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &CMainFrame::UpdateTitle); });
    // Must come before PlaceNewWindow, which assumes that this window is among those it counts.
    mdiArea->addSubWindow(child);
    if (size.isEmpty()) {
        // Without a requested size the window takes three quarters of the area, but at least 320 x
        // 240. PlaceNewWindow then cuts this down if the area itself is smaller.
        size = QSize(mdiArea->width() * 3 / 4, mdiArea->height() * 3 / 4).expandedTo(QSize(320, 240));
    }
    child->show();
    child->setGeometry(PlaceNewWindow(size));
    // A view is created as a plain widget, and only one that is also a DocumentView can take the
    // initial update.
    if (auto* documentView = dynamic_cast<DocumentView*>(view)) {
        documentView->OnUpdate(document, 0);  // the initial update: show the document as it is
    }
    mdiArea->setActiveSubWindow(child);
    UpdateTitle();
    RequestRefresh();
    return view;
}

void CMainFrame::DestroyViewWindows()
{
    // Also the windows closed a moment ago, which the MDI area no longer lists but which
    // still wait for their deletion: their views must go while the document exists.
    for (CChildFrame* window : mdiArea->findChildren<CChildFrame*>()) {
        // The windows are deleted outright, not closed: ViewWindowClosing is not asked and cannot
        // refuse, and all the views are gone on return. A deletion still pending for one of them
        // lapses with it.
        delete window;
    }
}

// ---- sliders ------------------------------------------------------------------------------

// The slider's actions as the scroll codes the document knows: line up/down 0/1, page
// up/down 2/3, thumb being dragged 5, top 6, bottom 7.
void CMainFrame::OnPlaybackSliderAction(int action)
{
    CQuorvaDoc* document = Document();
    if (document == nullptr || CurrentViewWindow() == nullptr) {
        return;
    }
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = 0; break;
    case QAbstractSlider::SliderSingleStepAdd: code = 1; break;
    case QAbstractSlider::SliderPageStepSub: code = 2; break;
    case QAbstractSlider::SliderPageStepAdd: code = 3; break;
    case QAbstractSlider::SliderMove: code = 5; break;
    case QAbstractSlider::SliderToMinimum: code = 6; break;
    case QAbstractSlider::SliderToMaximum: code = 7; break;
    default: return;
    }
    // When this signal arrives, the slider's position already reflects the action, but its value
    // does not yet. Reading value() here would hand the document the previous position.
    const int position = playbackSlider->sliderPosition();
    document->OnPlaybackSlider(code, position, position);
    RequestRefresh();
}

void CMainFrame::OnQualitySliderAction(int action)
{
    CQuorvaDoc* document = Document();
    if (document == nullptr || CurrentViewWindow() == nullptr || action == QAbstractSlider::SliderNoAction) {
        return;
    }
    // The quality is set before the views are told, so a view that redraws on the hint already
    // finds the new setting.
    app.Host()->SetSceneQuality(qualitySlider->sliderPosition());
    document->UpdateAllViews(HintQualityChanged);
}

// ---- keeping the window up to date ------------------------------------------------------

void CMainFrame::RequestRefresh()
{
    // Gathers any number of requests made before control returns to the event loop into one
    // refresh. The flag is cleared before RefreshNow runs, so that a request made during the
    // refresh leads to another one and is not lost.
    if (!refreshPending) {
        refreshPending = true;
        QTimer::singleShot(0, this, [this] {
            refreshPending = false;
            RefreshNow();
        });
    }
}

void CMainFrame::RefreshNow()
{
    for (const auto& [id, action] : actions) {
        action->setEnabled(IsCommandEnabled(id));
        if (action->isCheckable()) {
            // Setting the check mark does not emit triggered, so no command is run by it. It also
            // corrects the mark that Qt flips by itself when the user clicks a checkable action.
            action->setChecked(IsCommandChecked(id));
        }
    }
    const CQuorvaDoc* document = Document();
    playbackSlider->setEnabled(document != nullptr && document->CanUsePlaybackSlider());
    qualitySlider->setEnabled(document != nullptr && document->CanUseQualitySlider());
    if (document == nullptr) {
        timePane->clear();
    } else if (!document->Playing()) {
        timePane->setText(QString::fromStdString(document->StatusText()));
    }
    UpdateTitle();
}

void CMainFrame::UpdateTitle()
{
    if (Document() == nullptr) {
        setWindowTitle(QStringLiteral("Kinovo"));
        return;
    }
    const QString title = app.DocumentTitle();
    setWindowTitle(QStringLiteral("Kinovo - %1").arg(title));
    std::vector<CChildFrame*> children;
    std::vector<ViewKindId> kinds;
    // The windows are taken in the order they were created, not by stacking or activation, so that
    // titles do not change places when the user moves from one window to another.
    for (QMdiSubWindow* window : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* child = qobject_cast<CChildFrame*>(window)) {
            children.push_back(child);
            kinds.push_back(child->Kind());
        }
    }
    const std::vector<QString> titles =
        WindowTitles(title, kinds, [](ViewKindId kind) { return QString::fromLatin1(ViewKindOf(kind).name); });
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Titles and windows are matched by index, which relies on WindowTitles returning one
        // title for each kind, in the order given.
        children[i]->setWindowTitle(titles[i]);
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The application can refuse, and the frame then stays open with everything in it.
    if (app.FrameClosing()) {
        event->accept();
    } else {
        event->ignore();
    }
}
