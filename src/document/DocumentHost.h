#pragma once
// What the document needs from the window it lives in: the playback slider, the variable
// list of the graph bar, the status bar's time pane, message boxes, the settings store,
// the scene shared by the animation views, the text editor, the millisecond clock, and
// the hand-over of the controller's notifications to the GUI thread. The Qt main frame
// implements it; HeadlessHost implements it for tests and the batch runner.

#include <cstdint>
#include <string>
#include <vector>

class SModule;
class SettingsStore;

// The four notifications of a run, in the order of the controller's messages.
enum class RunNotice { RowAdded = 0, RunFinished = 1, RunStopped = 2, StepTooSmall = 3 };

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // Playback slider.
    virtual void SetSliderRange(int minimum, int maximum) = 0;
    virtual void SetSliderSelection(int start, int end) = 0;
    virtual void SetSliderPosition(int position) = 0;
    virtual void RedrawSlider() = 0;
    // The rows at which the current DataSet's runs had events, marked along the slider.
    virtual void SetSliderMarks(const std::vector<int>& rows) { (void)rows; }

    // The graph bar's variable list.
    virtual void ResetVariableCombo() = 0;
    virtual void AddVariableComboItem(const std::string& name, int number) = 0;
    virtual void SelectFirstVariableComboItem() = 0;

    // The status bar's time pane.
    virtual void SetTimePane(const std::string& text) = 0;

    // A modal message box with an OK button: a warning (a command that cannot be carried
    // out as asked) or an error (something failed: a file that does not load or save).
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) { ShowMessage(text); }
    // Asked before a project loads the compiled model library at `path`, whose native
    // code would then run: a modal Yes/No question with the text
    // kinovo::LibraryLoadQuestion(path) (document/LibraryTrust.h); true for Yes. The
    // document asks only when no answer is remembered for that library and remembers the
    // answer itself. A host that cannot ask the user says no.
    virtual bool ConfirmLibraryLoad(const std::string& path)
    {
        (void)path;
        return false;
    }
    // A question with Yes and No; true for Yes. A host that cannot ask says no.
    virtual bool AskYesNo(const std::string& text)
    {
        (void)text;
        return false;
    }
    // The warning beep.
    virtual void Beep() = 0;

    virtual SettingsStore& Settings() = 0;

    // The scene drawn by the animation views: built from a geometry (null clears it) and
    // its viewing frustum.
    virtual void BuildScene(SModule* geometry) = 0;
    virtual void SetSceneFrustum(double frontPlane, double backPlane, double fieldOfView) = 0;

    // Starts the user's text editor on `path` without waiting for it.
    virtual void StartEditor(const std::string& path) = 0;

    // The files to watch for changes on disk (the loaded simulation and geometry; empty:
    // none). When one changes the host calls the document's OnFileChanged on the GUI
    // thread, also after an editor replaced the file by renaming another onto it.
    virtual void WatchFiles(const std::vector<std::string>& paths) { (void)paths; }

    // The system's millisecond clock.
    virtual std::uint32_t MillisecondClock() = 0;
    // Milliseconds between two frames of the display.
    virtual int DisplayFrameMs() { return 16; }

    // Called on the controller's worker thread, already coalesced (ControllerRelay): a
    // RowAdded notice says "rows up to rowCount exist" and comes at most every few
    // milliseconds; the other notices carry the row count at the run's end. The host hands
    // the notice to the GUI thread and there calls document.OnRunNotice(notice, rowCount).
    virtual void PostRunNotice(RunNotice notice, int rowCount) = 0;
};
