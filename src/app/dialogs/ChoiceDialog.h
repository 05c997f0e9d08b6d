#pragma once
// A question with a row of buttons, each closing the dialog with its own result. Closing
// the window or pressing Escape gives the cancel result.

#include <QDialog>

class QDialogButtonBox;
class QPushButton;

class CChoiceDialog : public QDialog {
    Q_OBJECT
public:
    CChoiceDialog(const QString& caption, const QString& question, int cancelResult, QWidget* parent = nullptr);

    // Adds a button that closes the dialog with `result`.
    QPushButton* AddChoice(const QString& text, int result, bool isDefault = false);

    void reject() override;

private:
    int cancelAnswer;
    QDialogButtonBox* buttons = nullptr;
};
