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
#include "document/QuorvaDoc.h"
#include "simulation/DataSet.h"
#include "simulation/Simulation.h"

#include <QInputDialog>
#include <QStringList>

// Maps the dialog's integer result to an answer by comparing it with the enum's own numbers.
// Whatever is not one of the two data set choices counts as Cancel, so an unexpected result clears
// nothing.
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
    // The document gets the settings only after the dialog was accepted; otherwise its solver
    // settings are not touched from here.
    if (dialog.exec() == QDialog::Accepted) {
        context.document->OnSolverProperties(dialog.Settings());
    }
}

void ComparisonTable(CommandContext& context)
{
    CComparisonTable dialog(*context.document, &context.frame);
    dialog.exec();
}

void CompareWith(CommandContext& context)
{
    CQuorvaDoc& document = *context.document;
    const SSimulation* simulation = document.Simulation();
    if (simulation == nullptr) {
        return;
    }
    // "None" takes row 0, so each DataSet stands one row below its position.
    QStringList items{QObject::tr("None")};
    for (std::size_t position = 0; position < simulation->dataSets.size(); ++position) {
        const std::string& comment = simulation->dataSets[position]->comment;
        // The number makes each label different even when comments repeat, which the search by
        // text below relies on. The comment is filled in last, so a "%1" inside it is not taken
        // for a placeholder.
        items << QObject::tr("DataSet %1%2")
                     .arg(position + 1)
                     .arg(comment.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(comment));
    }
    // Preselects the present reference: none gives row 0, position 2 gives row 3.
    const int current = document.ReferenceDataSet() == nullptr ? 0 : static_cast<int>(document.ReferencePosition()) + 1;
    bool ok = false;
    const QString choice = QInputDialog::getItem(&context.frame, QObject::tr("Compare With"),
                                                 QObject::tr("Compare the current run with:"), items, current, false, &ok);
    if (!ok) {
        return;
    }
    const auto chosen = items.indexOf(choice);
    // Turns the row back into a position, so row 3 sets position 2. "None" and a text that is not
    // found both clear the reference.
    if (chosen <= 0) {
        document.ClearReferenceDataSet();
    } else {
        document.SetReferenceDataSet(static_cast<std::size_t>(chosen - 1));
    }
}

void Preferences(CommandContext& context)
{
    SettingsStore& settings = context.app.Settings();
    CQuorvaDXProp dialog(ReadPreferences(settings), &context.frame);
    if (dialog.exec() == QDialog::Accepted) {
        // The Preferences command has Frame scope, so the document handed on is null when no
        // project is open.
        ApplyPreferences(dialog.Values(), settings, context.document);
    }
}

void DataSets(CommandContext& context)
{
    RunDataSetDialog(*context.document, &context.frame);
}

} // namespace kinovo::ui
