// Save view as video: the file (through the prompts), the frame rate and size (our own
// little dialog), then the frames of the current DataSet with the view's camera, under a
// progress window whose Cancel removes the unfinished file.

#include "app/MainFrame.h"
#include "app/QuorvaVisualApp.h"
#include "app/WindowCommands.h"
#include "app/dialogs/VideoExportDialog.h"
#include "render/CQuorva3DView.h"
#include "render/ViewVideo.h"

#include <QProgressDialog>

namespace kinovo::ui {

void SaveViewAsVideo(CommandContext& context)
{
    auto* view = qobject_cast<CQuorva3DView*>(context.view);
    if (view == nullptr || !view->IsCommandEnabled(CQuorva3DView::CommandSaveMovie)) {
        return;
    }
    FileDialogSetup setup;
    setup.save = true;
    setup.filter = "Video Files (*.mp4;*.mkv;*.webm)|*.mp4;*.mkv;*.webm||";
    setup.defaultExtension = "mp4";
    const std::optional<QString> path = ChooseFileFor(context, setup, QStringLiteral("Save view as video"));
    if (!path) {
        return;
    }
    CVideoExportDialog settings(view->size(), &context.frame);
    if (settings.exec() != QDialog::Accepted) {
        return;
    }
    QProgressDialog progress(QStringLiteral("Saving %1").arg(*path), QStringLiteral("Cancel"), 0, 0, &context.frame);
    progress.setWindowTitle(QStringLiteral("Save view as video"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const ViewVideoChoice choice{path->toStdString(), settings.FramesPerSecond(), settings.FrameSize().width(),
                                 settings.FrameSize().height()};
    std::string error;
    if (SaveViewVideo(*view, choice, ProgressDialogSteps(progress), error) == VideoExportEnd::Failed) {
        ReportViewNotSaved(context, *path, error);
    }
}

} // namespace kinovo::ui
