/*
 * Offers three answers to starting a simulation, with a new DataSet as the default; exec() returns
 * the StartAnswer as an int, and Escape counts as Cancel.
 */
#include "app/dialogs/SimulateStart.h"

#include "document/QuorvaDoc.h"

CSimulateStart::CSimulateStart(QWidget* parent)
    : CChoiceDialog(tr("Start Simulation"), QString::fromUtf8(kinovo::texts::startQuestion),
                    static_cast<int>(StartAnswer::Cancel), parent)
{
    AddChoice(tr("Create &new DataSet"), static_cast<int>(StartAnswer::CreateNewDataSet), true);
    AddChoice(tr("C&lear current DataSet"), static_cast<int>(StartAnswer::ClearCurrentDataSet));
    AddChoice(tr("Cancel"), static_cast<int>(StartAnswer::Cancel));
}
