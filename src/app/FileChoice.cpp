// The file dialogs of the window's commands, set up from the document's and the views'
// descriptions, and the message when a view's file could not be written.

#include "app/FileFilters.h"
#include "app/MainFrame.h"
#include "app/QuorvaVisualApp.h"
#include "app/UserPrompts.h"
#include "app/WindowCommands.h"

namespace kinovo::ui {

std::optional<QString> ChooseFileFor(CommandContext& context, const FileDialogSetup& setup, const QString& title,
                                     const QStringList& extraPatterns)
{
    FileRequest request;
    request.title = title;
    request.save = setup.save;
    request.filter = QtFileFilter(QString::fromStdString(setup.filter), extraPatterns);
    request.defaultSuffix = QString::fromStdString(setup.defaultExtension);
    request.folder = QString::fromStdString(setup.initialFolder);
    request.name = QString::fromStdString(setup.initialName);
    return context.app.Prompts().ChooseFile(&context.frame, request);
}

void ReportViewNotSaved(CommandContext& context, const QString& path, const std::string& error)
{
    // Not a silent failure: the user asked for this file.
    context.app.Prompts().ShowError(
        &context.frame, QStringLiteral("The view was not saved as %1: %2").arg(path, QString::fromStdString(error)));
}

} // namespace kinovo::ui
