// Save view as image: the animation view leaves the file dialog to the window, which then
// has the view write its freshly rendered frame.

#include "app/FileFilters.h"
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
    FileRequest request;
    request.title = QStringLiteral("Save view as image");
    request.save = true;
    request.filter = QtFileFilter(QStringLiteral("BMP Files (*.bmp)|*.bmp||"));
    request.defaultSuffix = QStringLiteral("bmp");
    const std::optional<QString> path = context.app.Prompts().ChooseFile(&context.frame, request);
    if (!path) {
        return;
    }
    std::string error;
    if (!SaveViewImage(*view, path->toStdString(), error)) {
        // Not a silent failure: the user asked for this file.
        context.app.Prompts().ShowMessage(
            &context.frame, QStringLiteral("The view was not saved as %1: %2").arg(*path, QString::fromStdString(error)));
    }
}

} // namespace kinovo::ui
