#pragma once
// The main window: the MDI area holding the document windows, the five tool bars with
// the playback slider, the render-quality slider and the state variable list, the log
// bar, the status bar with its time pane, and the menus of the two states (no project,
// a project open). Commands are QActions made from the command table.

#include "app/ViewKinds.h"
#include "document/QuorvaDoc.h"

#include <QMainWindow>
#include <QMdiSubWindow>

#include <map>
#include <utility>
#include <memory>

class CPlaybackSlider;
class CQuorvaDoc;
class CQuorvaVisualApp;
class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QSlider;
class QToolBar;
class SWinBuf;

// A document window's frame in the MDI area; it knows which kind of view it holds.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CQuorvaVisualApp& app, ViewKindId kind, QWidget* parent = nullptr);
    ViewKindId Kind() const { return kind; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CQuorvaVisualApp& app;
    ViewKindId kind;
};

class CMainFrame : public QMainWindow, public DocumentView {
    Q_OBJECT
public:
    explicit CMainFrame(CQuorvaVisualApp& app);
    ~CMainFrame() override;

    // Every view hint of the open project brings the bars and the time pane up to date.
    void OnUpdate(CQuorvaDoc& document, int hint) override;

    QAction* Action(int id) const;
    QMdiArea* MdiArea() const { return mdiArea; }
    CPlaybackSlider* PlaybackSlider() const { return playbackSlider; }
    QSlider* QualitySlider() const { return qualitySlider; }
    QComboBox* VariableCombo() const { return variableCombo; }
    QLabel* TimePane() const { return timePane; }
    // Shown while workers abandoned by Kill Simulation still run.
    QLabel* AbandonedThreadsPane() const { return abandonedPane; }
    QToolBar* ToolBar(int id) const;
    QDockWidget* LogBar() const { return logBar; }
    // Copy (57634) acts on the log's selected lines while the log has the focus.
    bool CanCopyLog() const;
    void CopyLog();
    // Asks for a file and writes the log's lines into it.
    void SaveLog();

    // Runs command `id` as a menu item or button would: the current view first (when its
    // kind owns the command), then the document, then the frame.
    void RunCommand(int id);
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;

    void ToggleBar(int id);
    bool IsBarShown(int id) const;
    void TileWindows(Qt::Orientation orientation);
    // Overlapping windows of two thirds of the area, each one title bar lower and further right.
    void CascadeWindows();

    // "The active document window": the MDI area's current sub-window, which stays set
    // while a dialog or another application has the focus.
    CChildFrame* CurrentViewWindow() const;
    // Opens a new window of `kind` on the document of the current window, resized to `size`
    // when it is not empty. Null (after the command-failure message) without one.
    QWidget* OpenViewWindow(ViewKindId kind, QSize size);
    // A window of `kind` on `document`, for a new or opened project.
    QWidget* CreateViewWindow(CQuorvaDoc& document, ViewKindId kind, QSize size);
    // Deletes every document window at once (the project is being closed).
    void DestroyViewWindows();

    // Menu 129 while a project is open, menu 128 otherwise.
    void ShowProjectMenus(bool projectOpen);
    // The recent-project items' texts.
    void UpdateRecentItems();
    // Brings enabling, check marks, the time pane and the title up to date, once, soon.
    void RequestRefresh();
    void RefreshNow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateBars();
    void CreateLogBar();
    void CreateStatusBar();
    void ShowAbandonedThreads();
    // The buttons of `buttons` in order; 0 stands for a separator.
    QToolBar* AddToolBar(int id, const QString& title, std::initializer_list<int> buttons);
    void FillMenus(bool projectOpen);
    void ListWindows(QMenu* menu);
    void OnPlaybackSliderAction(int action);
    void OnQualitySliderAction(int action);
    void UpdateTitle();
    int CascadeStep() const;
    // Where a window of `size` just added to the area goes, wholly inside its visible part.
    QRect PlaceNewWindow(QSize size) const;
    // The document windows to arrange, shown normal.
    QList<QMdiSubWindow*> ArrangedWindows() const;
    CQuorvaDoc* Document() const;
    // The current window's kind and view when that kind handles command `id`.
    std::pair<const ViewKind*, QWidget*> ViewOwning(int id) const;

    CQuorvaVisualApp& app;
    QMdiArea* mdiArea = nullptr;
    std::map<int, QAction*> actions;
    std::map<int, QToolBar*> toolBars;
    CPlaybackSlider* playbackSlider = nullptr;
    QSlider* qualitySlider = nullptr;
    QComboBox* variableCombo = nullptr;
    QLabel* timePane = nullptr;
    QLabel* abandonedPane = nullptr;
    QDockWidget* logBar = nullptr;
    std::unique_ptr<SWinBuf> logBuffer;
    bool refreshPending = false;
    bool projectMenus = false;
};
