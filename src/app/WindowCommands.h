#pragma once
// The window side of the commands: the questions and file dialogs each document command
// shows before it calls the document (SimulationCommands.cpp), the file dialogs of the
// animation view's picture (ViewImageCommand.cpp) and video (ViewVideoCommand.cpp), and
// the commands that open a dialog (DialogCommands.cpp).

#include "app/CommandTable.h"
#include "document/QuorvaDoc.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace kinovo::ui {

// FileChoice.cpp: the file dialog that `setup` describes, titled `title`, through the
// prompts; `extraPatterns` join the filter's first entry. The chosen path or nothing.
std::optional<QString> ChooseFileFor(CommandContext& context, const FileDialogSetup& setup, const QString& title,
                                     const QStringList& extraPatterns = {});
// Tells the user that the view was not written to `path`, and why.
void ReportViewNotSaved(CommandContext& context, const QString& path, const std::string& error);

// SimulationCommands.cpp
void LoadSimulation(CommandContext& context);
void ReloadSimulation(CommandContext& context);
void LoadGeometry(CommandContext& context);
void LoadDataset(CommandContext& context);
void SaveDataset(CommandContext& context);
void SaveMatFile(CommandContext& context);
void StartSimulation(CommandContext& context);
void ContinueSimulation(CommandContext& context);

// ViewImageCommand.cpp
void SaveViewAsImage(CommandContext& context);

// ViewVideoCommand.cpp
void SaveViewAsVideo(CommandContext& context);

// DialogCommands.cpp
void SolverProperties(CommandContext& context);
// The current run against the DataSet chosen with "Compare with current".
void ComparisonTable(CommandContext& context);
// Chooses that DataSet (or none) from a list of the DataSets.
void CompareWith(CommandContext& context);
void Preferences(CommandContext& context);
void DataSets(CommandContext& context);

} // namespace kinovo::ui
