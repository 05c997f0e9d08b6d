#pragma once
// A document host without a window, for tests and the batch runner. It records what the
// document asks of the window (slider, variable list, time pane, messages, beeps, scene,
// editor), keeps the settings in memory, and queues the controller's notifications until
// the owner processes them on its own thread.

#include "document/DocumentHost.h"
#include "document/SettingsStore.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CQuorvaDoc;

class HeadlessHost : public DocumentHost {
public:
    HeadlessHost() = default;

    void SetSliderRange(int minimum, int maximum) override;
    void SetSliderSelection(int start, int end) override;
    void SetSliderPosition(int position) override;
    void RedrawSlider() override;
    void SetSliderMarks(const std::vector<int>& rows) override { slider.marks = rows; }
    void ResetVariableCombo() override;
    void AddVariableComboItem(const std::string& name, int number) override;
    void SelectFirstVariableComboItem() override;
    void SetTimePane(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    // Answers libraryLoadAnswer (yes unless a test says otherwise) and notes the path.
    bool ConfirmLibraryLoad(const std::string& path) override;
    // Answers yesNoAnswer and notes the question.
    bool AskYesNo(const std::string& text) override;
    void WatchFiles(const std::vector<std::string>& paths) override { watchedFiles = paths; }
    void Beep() override;
    SettingsStore& Settings() override { return settings; }
    void BuildScene(SModule* geometry) override;
    void SetSceneFrustum(double frontPlane, double backPlane, double fieldOfView) override;
    void StartEditor(const std::string& path) override;
    std::uint32_t MillisecondClock() override;
    void PostRunNotice(RunNotice notice, int rowCount) override;

    // Hands every queued notice to `document`; returns how many there were.
    int ProcessNotices(CQuorvaDoc& document);
    // Processes notices until a run has ended (RunFinished), or until `timeout` passes;
    // true when the run ended.
    bool WaitForRunEnd(CQuorvaDoc& document, std::chrono::milliseconds timeout = std::chrono::minutes(10));
    // The notices of the last run that WaitForRunEnd or ProcessNotices handed over.
    bool SawStepTooSmall() const { return sawStepTooSmall; }
    bool SawRunStopped() const { return sawRunStopped; }
    void ForgetRunNotices();

    // When set, MillisecondClock returns this instead of the steady clock.
    std::optional<std::uint32_t> fixedClock;

    // What the document did to the window.
    struct Slider {
        int minimum = 0;
        int maximum = 0;
        int selectionStart = 0;
        int selectionEnd = 0;
        int position = 0;
        int redraws = 0;
        std::vector<int> marks;
    } slider;
    struct ComboItem {
        std::string name;
        int number = 0;
    };
    std::vector<ComboItem> comboItems;
    int comboSelection = -1;
    std::string timePane;
    std::vector<std::string> messages;
    bool libraryLoadAnswer = true;
    std::vector<std::string> libraryLoadQuestions;  // the paths asked about
    bool yesNoAnswer = false;
    std::vector<std::string> yesNoQuestions;
    std::vector<std::string> watchedFiles;
    int beeps = 0;
    int sceneBuilds = 0;
    SModule* sceneGeometry = nullptr;
    double frontPlane = 0;
    double backPlane = 0;
    double fieldOfView = 0;
    std::vector<std::string> editorsStarted;
    MemorySettingsStore settings;

private:
    // Hands one notice to the document on the caller's thread, noting how the run ended.
    struct Notice {
        RunNotice notice;
        int rowCount;
    };
    void Deliver(CQuorvaDoc& document, Notice notice);

    std::mutex noticeMutex;
    std::condition_variable noticeArrived;
    std::deque<Notice> notices;
    bool sawStepTooSmall = false;
    bool sawRunStopped = false;
};
