/*
 * Builds a question dialog whose exec() returns the result number of the pressed button. Buttons
 * join the row through AddChoice, and a dismissed dialog ends in reject(), which answers with the
 * constructor's cancel result.
 */
#include "app/dialogs/ChoiceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CChoiceDialog::CChoiceDialog(const QString& caption, const QString& question, int cancelResult, QWidget* parent)
    : QDialog(parent), cancelAnswer(cancelResult)
{
    setWindowTitle(caption);
    auto* text = new QLabel(question);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    buttons = new QDialogButtonBox;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
}

QPushButton* CChoiceDialog::AddChoice(const QString& text, int result, bool isDefault)
{
    // ActionRole buttons raise neither accepted nor rejected, so the clicked connection below is
    // what closes the dialog.
    auto* button = buttons->addButton(text, QDialogButtonBox::ActionRole);
    button->setProperty("result", result);
    button->setAutoDefault(isDefault);
    button->setDefault(isDefault);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

void CChoiceDialog::reject()
{
    done(cancelAnswer);
}
