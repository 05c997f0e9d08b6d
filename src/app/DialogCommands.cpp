// The commands that open a modal dialog, and the run questions of the prompts.

#include "app/MainFrame.h"
#include "app/QuorvaVisualApp.h"
#include "app/UserPrompts.h"
#include "app/WindowCommands.h"
#include "app/dialogs/ComparisonTable.h"
#include "app/dialogs/DataSetDialog.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/SimulateContinue.h"
#include "app/dialogs/SimulateStart.h"
#include "app/dialogs/SolverDialog.h"

StartAnswer QtUserPrompts::AskStart(QWidget* parent)
{
    CSimulateStart dialog(parent);
    switch (dialog.exec()) {
    case static_cast<int>(StartAnswer::CreateNewDataSet):
        return StartAnswer::CreateNewDataSet;
    case static_cast<int>(StartAnswer::ClearCurrentDataSet):
        return StartAnswer::ClearCurrentDataSet;
    default:
        return StartAnswer::Cancel;
    }
}

bool QtUserPrompts::AskContinue(QWidget* parent)
{
    CSimulateContinue dialog(parent);
    return dialog.exec() == 1034;
}

namespace kinovo::ui {

void SolverProperties(CommandContext& context)
{
    CSolverDialog dialog(context.document->CurrentSolverSettings(), &context.frame);
    if (dialog.exec() == QDialog::Accepted) {
        context.document->OnSolverProperties(dialog.Settings());
    }
}

void ComparisonTable(CommandContext& context)
{
    CComparisonTable dialog(*context.document, &context.frame);
    dialog.exec();
}

void Preferences(CommandContext& context)
{
    SettingsStore& settings = context.app.Settings();
    CQuorvaDXProp dialog(ReadPreferences(settings), &context.frame);
    if (dialog.exec() == QDialog::Accepted) {
        ApplyPreferences(dialog.Values(), settings, context.document);
    }
}

void DataSets(CommandContext& context)
{
    RunDataSetDialog(*context.document, &context.frame);
}

} // namespace kinovo::ui
