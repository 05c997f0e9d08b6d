/*
 * Supplies the dialogs' message boxes as a pair of functions. Prompts() returns a reference to one
 * shared object, built from MessageBoxPrompts() on the first call, so assigning to it changes what
 * later callers show.
 */
#include "app/dialogs/DialogPrompts.h"

#include <QApplication>
#include <QMessageBox>

namespace kinovo {

DialogPrompts MessageBoxPrompts()
{
    DialogPrompts prompts;
    prompts.warn = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QApplication::applicationDisplayName(), text);
    };
    prompts.askOkCancel = [](QWidget* parent, const QString& text) {
        return QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
    };
    return prompts;
}

DialogPrompts& Prompts()
{
    static DialogPrompts prompts = MessageBoxPrompts();
    return prompts;
}

} // namespace kinovo
