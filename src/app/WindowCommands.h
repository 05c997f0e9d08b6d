#pragma once
// The window side of the commands: the questions and file dialogs each document command
// shows before it calls the document (SimulationCommands.cpp), the file dialogs of the
// animation view's picture (ViewImageCommand.cpp) and video (ViewVideoCommand.cpp), and
// the commands that open a dialog (DialogCommands.cpp).

#include "app/CommandTable.h"
#include "document/QuorvaDoc.h"

namespace kinovo::ui {

// SimulationCommands.cpp
void LoadSimulation(CommandContext& context);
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
void Preferences(CommandContext& context);
void DataSets(CommandContext& context);

} // namespace kinovo::ui
