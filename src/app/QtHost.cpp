/*
 * Carries out the document's requests on the frame's widgets, the prompts, the settings and the
 * shared scene, and passes events back to the document. The host exists before its document, so
 * file changes and run notices check the document pointer, which stays null until Attach. Run
 * notices are posted from a worker thread and delivered through the event queue of the host's
 * thread.
 */
#include "app/QtHost.h"

#include "app/EditorCommand.h"
#include "app/MainFrame.h"
#include "app/PlaybackSlider.h"
#include "app/QuorvaVisualApp.h"
#include "app/UserPrompts.h"
#include "document/LibraryTrust.h"
#include "document/QuorvaDoc.h"
#include "support/Log.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QSlider>

QtHost::QtHost(CQuorvaVisualApp& app, CMainFrame& frame)
    : app(app), frame(frame), fileWatcher([this](const std::string& path) {
          if (document != nullptr) {
              document->OnFileChanged(path);
              // Inside the constructor a plain `frame` would name the parameter, which the lambda
              // doesn't capture; `this->frame` reaches the member, which is still there when the
              // callback runs later.
              this->frame.RequestRefresh();
          }
      })
{
    clock.start();
    // A new project's views draw with the quality the slider shows.
    scene.SetQualityFromSlider(frame.QualitySlider()->value());
}

QtHost& QtHost::Of(CQuorvaDoc& document)
{
    // The cast is unchecked, so it holds only for documents constructed with a QtHost.
    return static_cast<QtHost&>(document.Host());
}

SettingsStore& QtHost::Settings()
{
    return app.Settings();
}

void QtHost::SetSliderRange(int minimum, int maximum)
{
    frame.PlaybackSlider()->setRange(minimum, maximum);
}

void QtHost::SetSliderSelection(int start, int end)
{
    frame.PlaybackSlider()->SetSelection(start, end);
}

void QtHost::SetSliderPosition(int position)
{
    // Qt clamps the value to the slider's current range, so a new range has to be set before a
    // position that lies outside the old one.
    frame.PlaybackSlider()->setValue(position);
}

void QtHost::SetSliderMarks(const std::vector<int>& rows)
{
    frame.PlaybackSlider()->SetMarks(rows);
}

void QtHost::RedrawSlider()
{
    frame.PlaybackSlider()->update();
}

void QtHost::ResetVariableCombo()
{
    frame.VariableCombo()->clear();
}

// Sorted by name, as a sorted list box would keep them; the item data is the column.
void QtHost::AddVariableComboItem(const std::string& name, int number)
{
    QComboBox* combo = frame.VariableCombo();
    const QString text = QString::fromStdString(name);
    int position = 0;
    // The `<=` puts a name after those equal to it apart from case: adding "b", "A", "B" gives A,
    // b, B. List positions therefore differ from column numbers, which is why the number travels
    // as item data.
    while (position < combo->count() && QString::compare(combo->itemText(position), text, Qt::CaseInsensitive) <= 0) {
        ++position;
    }
    combo->insertItem(position, text, number);
}

void QtHost::SelectFirstVariableComboItem()
{
    QComboBox* combo = frame.VariableCombo();
    // Index -1 leaves no current item, and SelectedVariable then returns 0.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

void QtHost::SetTimePane(const std::string& text)
{
    frame.TimePane()->setText(QString::fromStdString(text));
}

void QtHost::ShowMessage(const std::string& text)
{
    app.Prompts().ShowMessage(&frame, QString::fromStdString(text));
}

void QtHost::ShowError(const std::string& text)
{
    app.Prompts().ShowError(&frame, QString::fromStdString(text));
}

bool QtHost::ConfirmLibraryLoad(const std::string& path)
{
    return AskYesNo(kinovo::LibraryLoadQuestion(path));
}

bool QtHost::AskYesNo(const std::string& text)
{
    return app.Prompts().AskYesNo(&frame, QString::fromStdString(text));
}

void QtHost::WatchFiles(const std::vector<std::string>& paths)
{
    fileWatcher.Watch(paths);
}

void QtHost::Beep()
{
    QApplication::beep();
}

void QtHost::BuildScene(SModule* geometry)
{
    // Read afresh and set ahead of each build, so the scene is built with the setting as it stands
    // now.
    scene.Scene().drawComponents = Settings().ReadInt("GLSettings", "DrawComponents") != 0;
    scene.BuildScene(geometry);
}

void QtHost::SetSceneFrustum(double frontPlane, double backPlane, double fieldOfView)
{
    scene.SetSceneFrustum(frontPlane, backPlane, fieldOfView);
}

void QtHost::StartEditor(const std::string& path)
{
    if (!StartEditorFor(QString::fromStdString(path))) {
        kinovo::LogLine("Unable to start an editor for " + path +
                        " (set VISUAL or EDITOR, or install a desktop handler for the file)");
    }
}

std::uint32_t QtHost::MillisecondClock()
{
    // Counts from the host's construction and wraps to 0 after 2^32 ms, about 49.7 days. Unsigned
    // differences between two readings stay right across one wrap.
    return static_cast<std::uint32_t>(clock.elapsed());
}

int QtHost::DisplayFrameMs()
{
    const QScreen* screen = frame.screen();
    const double rate = screen != nullptr ? screen->refreshRate() : 60.0;
    // Truncates to whole milliseconds: 60 Hz gives 16, 144 Hz gives 6. A reported rate below 1
    // falls back to 16, which also keeps a zero rate out of the division.
    return rate >= 1.0 ? static_cast<int>(1000.0 / rate) : 16;
}

// Worker thread: hand the notice (already coalesced by the document's relay) to the GUI
// thread. The call is dropped if this host (and so its document) is gone by then.
void QtHost::PostRunNotice(RunNotice notice, int rowCount)
{
    // The arguments are captured by value because this call returns before the lambda runs.
    QMetaObject::invokeMethod(this, [this, notice, rowCount] { DeliverRunNotice(notice, rowCount); }, Qt::QueuedConnection);
}

void QtHost::DeliverRunNotice(RunNotice notice, int rowCount)
{
    if (document != nullptr) {
        document->OnRunNotice(notice, rowCount);
    }
    // Asked for after the document has handled the notice, and also when no document is attached.
    frame.RequestRefresh();
}

int QtHost::SelectedVariable() const
{
    const QVariant column = frame.VariableCombo()->currentData();
    return column.isValid() ? column.toInt() : 0;
}
