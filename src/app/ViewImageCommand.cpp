// Save view as image: the animation view leaves the file dialog to the window, which then
// has the view write its freshly rendered frame.

#include "app/MainFrame.h"
#include "app/QuorvaVisualApp.h"
#include "app/WindowCommands.h"
#include "render/CQuorva3DView.h"

namespace kinovo::ui {

void SaveViewAsImage(CommandContext& context)
{
    auto* view = qobject_cast<CQuorva3DView*>(context.view);
    if (view == nullptr) {
        return;
    }
    FileDialogSetup setup;
    setup.save = true;
    setup.filter = "BMP Files (*.bmp)|*.bmp||";
    setup.defaultExtension = "bmp";
    const std::optional<QString> path = ChooseFileFor(context, setup, QStringLiteral("Save view as image"));
    if (!path) {
        return;
    }
    std::string error;
    if (!SaveViewImage(*view, path->toStdString(), error)) {
        ReportViewNotSaved(context, *path, error);
    }
}

} // namespace kinovo::ui
