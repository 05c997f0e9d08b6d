/*
 * Puts messages and questions on screen as modal Qt message boxes and a QFileDialog, and turns the
 * button pressed into the bool, SaveAnswer or optional path that the caller works with. Each call
 * blocks until the user has answered. Nothing is remembered between calls; the message boxes share
 * just a constant caption.
 */
#include "app/UserPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {
const QString caption = QStringLiteral("Kinovo");
}

void QtUserPrompts::ShowMessage(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, caption, text);
}

void QtUserPrompts::ShowError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, caption, text);
}

bool QtUserPrompts::AskOkCancel(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
           QMessageBox::Ok;
}

bool QtUserPrompts::AskYesNo(QWidget* parent, const QString& text)
{
    // No is the default button, so pressing Enter without reading changes nothing, unlike
    // AskOkCancel, where Enter agrees.
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

SaveAnswer QtUserPrompts::AskSaveChanges(QWidget* parent, const QString& documentName)
{
    const auto answer = QMessageBox::question(parent, caption, QStringLiteral("Save changes to %1?").arg(documentName),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    switch (answer) {
    case QMessageBox::Yes:
        return SaveAnswer::Save;
    case QMessageBox::No:
        return SaveAnswer::Discard;
    // Cancel and Escape both arrive here, so changes are discarded only on an explicit No.
    default:
        return SaveAnswer::Cancel;
    }
}

std::optional<QString> QtUserPrompts::ChooseFile(QWidget* parent, const FileRequest& request)
{
    QFileDialog dialog(parent, request.title, request.folder, request.filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile accepts a name that does not exist yet, which saving needs; opening insists on
        // an existing file.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.defaultSuffix.isEmpty()) {
        // Completes a name typed without a suffix: with "mp4", "run" comes back as "run.mp4".
        dialog.setDefaultSuffix(request.defaultSuffix);
    }
    if (!request.name.isEmpty()) {
        dialog.selectFile(request.name);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}
