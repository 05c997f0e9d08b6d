#pragma once
// The application object: start-up (settings store, window kinds, main frame, splash),
// the idle driver (splash removal and the playback clock), and the project commands
// New, Open, the recent projects, Close, Save, Save As and Exit, which keep at most one
// project open.

#include "app/RecentProjects.h"
#include "app/UserPrompts.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSplashScreen>
#include <QTimer>

#include <memory>

class CChildFrame;
class CMainFrame;
class CQuorvaDoc;
class QSplashScreen;
class QtHost;
class SettingsStore;

class CQuorvaVisualApp : public QObject {
    Q_OBJECT
public:
    static constexpr int splashMs = 2500;

    CQuorvaVisualApp(std::unique_ptr<SettingsStore> settings, std::unique_ptr<UserPrompts> prompts);
    ~CQuorvaVisualApp() override;

    // The start-up steps: the main frame with its bars, shown, and the splash over it
    // unless `showSplash` is false. The program starts without a project.
    bool InitInstance(bool showSplash = true);

    CMainFrame* Frame() const { return frame.get(); }
    CQuorvaDoc* Document() const { return document.get(); }
    QtHost* Host() const { return host.get(); }
    SettingsStore& Settings() const { return *settings; }
    // Whoever asks the user something takes the splash down first, so that no question
    // waits behind it.
    UserPrompts& Prompts()
    {
        DismissSplash();
        return *prompts;
    }
    void SetPrompts(std::unique_ptr<UserPrompts> replacement) { prompts = std::move(replacement); }
    const RecentProjects& Recent() const { return recent; }
    int RecentCount() const { return static_cast<int>(recent.Entries().size()); }
    QSplashScreen* Splash() const { return splash; }
    bool IdleDriverRunning() const { return idleTimer.isActive(); }

    // ---- project commands -----------------------------------------------------------
    void OnFileNew();
    void OnFileOpen();
    void OnOpenRecent(int index);
    // Opens the project at `path` after closing the open one (asking to save it first).
    bool OpenProject(const QString& path);
    void OnFileClose();
    bool OnFileSave();
    bool OnFileSaveAs();
    void OnAppExit();
    void OnAbout();
    // The user guide: a documentation window of the project, or without one a window of
    // its own (GuideWindow()).
    void OnHelp();
    QWidget* GuideWindow() const { return guideWindow; }

    // Asks whether to save a modified project and saves it; false when the user cancelled.
    bool SaveModified();
    // Closes the open project, asking first when `ask`; false when the user cancelled.
    bool CloseProject(bool ask = true);
    // A document window is about to close: false keeps it open. Closing the last one
    // closes the project.
    bool ViewWindowClosing(CChildFrame* window);
    // The main window is about to close: false keeps it open.
    bool FrameClosing();

    // Starts the idle driver when the splash is up or the clock plays.
    void UpdateIdleDriver();
    void DismissSplash();
    QString DocumentTitle() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnIdle();
    bool NewProject();
    void InstallProject(std::unique_ptr<QtHost> newHost, std::unique_ptr<CQuorvaDoc> newDocument);
    void DestroyProject();
    void ShowSplash();
    void ShowGuideWindow();

    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<UserPrompts> prompts;
    RecentProjects recent;
    std::unique_ptr<CMainFrame> frame;
    // The open project: its host outlives its document.
    std::unique_ptr<QtHost> host;
    std::unique_ptr<CQuorvaDoc> document;
    QPointer<QSplashScreen> splash;
    QPointer<QSplashScreen> dismissedSplash;
    QPointer<QWidget> guideWindow;
    QElapsedTimer sinceStartUp;
    QTimer idleTimer;
    bool closingProject = false;
};
