#pragma once
// The document's host in the desktop program: the frame's slider, variable list and time
// pane, message boxes through the prompts, the settings store, the scene the animation
// views share, the user's editor, the millisecond clock, and the hand-over of the
// controller's notifications to the GUI thread. One host per open project.

#include "app/FileWatcher.h"
#include "document/DocumentHost.h"
#include "render/SDocumentScene.h"

#include <QElapsedTimer>
#include <QObject>

class CMainFrame;
class CQuorvaDoc;
class CQuorvaVisualApp;

class QtHost : public QObject, public DocumentHost {
    Q_OBJECT
public:
    QtHost(CQuorvaVisualApp& app, CMainFrame& frame);

    // The host of a document of the desktop program (every one is made with a QtHost).
    static QtHost& Of(CQuorvaDoc& document);

    // The document that receives the notifications (set once it exists).
    void Attach(CQuorvaDoc* document) { this->document = document; }

    void SetSliderRange(int minimum, int maximum) override;
    void SetSliderSelection(int start, int end) override;
    void SetSliderPosition(int position) override;
    void RedrawSlider() override;
    void SetSliderMarks(const std::vector<int>& rows) override;
    void ResetVariableCombo() override;
    void AddVariableComboItem(const std::string& name, int number) override;
    void SelectFirstVariableComboItem() override;
    void SetTimePane(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool ConfirmLibraryLoad(const std::string& path) override;
    bool AskYesNo(const std::string& text) override;
    void Beep() override;
    SettingsStore& Settings() override;
    void BuildScene(SModule* geometry) override;
    void SetSceneFrustum(double frontPlane, double backPlane, double fieldOfView) override;
    void StartEditor(const std::string& path) override;
    void WatchFiles(const std::vector<std::string>& paths) override;
    std::uint32_t MillisecondClock() override;
    int DisplayFrameMs() override;
    void PostRunNotice(RunNotice notice, int rowCount) override;

    // The scene the project's animation views share.
    SDocumentScene& Scene() { return scene; }
    // The column of the state chosen in the graph bar's list (its item data); 0 for none.
    int SelectedVariable() const;
    // The render-quality slider's position 1 ... 10.
    void SetSceneQuality(int sliderPosition) { scene.SetQualityFromSlider(sliderPosition); }

private:
    void DeliverRunNotice(RunNotice notice, int rowCount);

    CQuorvaVisualApp& app;
    CMainFrame& frame;
    CQuorvaDoc* document = nullptr;
    SDocumentScene scene;
    QElapsedTimer clock;
    CFileWatcher fileWatcher;
};
