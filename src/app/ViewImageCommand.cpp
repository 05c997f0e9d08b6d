// Save view as image: the animation view leaves the file dialog to the window, which then
// has the view write its freshly rendered frame (BMP, or PNG for a name ending in .png).

#include "app/MainFrame.h"
#include "app/QuorvaVisualApp.h"
#include "app/WindowCommands.h"
#include "render/CQuorva3DView.h"
#include "render/ImageFile.h"

namespace kinovo::ui {

void SaveViewAsImage(CommandContext& context)
{
    auto* view = qobject_cast<CQuorva3DView*>(context.view);
    if (view == nullptr) {
        return;
    }
    const std::optional<QString> path =
        ChooseFileFor(context, ImageSaveDialogSetup(), QStringLiteral("Save view as image"));
    if (!path) {
        return;
    }
    std::string error;
    if (!SaveViewImage(*view, path->toStdString(), error)) {
        ReportViewNotSaved(context, *path, error);
    }
}

} // namespace kinovo::ui
