/*
 * Builds the Continue warning from two shared texts and offers two choices, whose codes become the
 * answer that exec() gives back.
 */
#include "app/dialogs/SimulateContinue.h"

#include "document/QuorvaDoc.h"

CSimulateContinue::CSimulateContinue(QWidget* parent)
    : CChoiceDialog(tr("Warning!"),
                    QString::fromUtf8(kinovo::texts::continueWarning) + QLatin1Char(' ') +
                        QString::fromUtf8(kinovo::texts::continueEditsNotUsed),
                    cancelResult, parent)
{
    AddChoice(tr("&Append to current DataSet"), appendResult, true);
    AddChoice(tr("&Cancel"), cancelResult);
}
