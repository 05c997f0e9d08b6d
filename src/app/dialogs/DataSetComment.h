#pragma once
// DataSet Comment: edits one DataSet's comment, at most 256 characters.

#include <QDialog>

#include <string>

class QPlainTextEdit;

class CDataSetComment : public QDialog {
    Q_OBJECT
public:
    static constexpr int maxLength = 256;

    CDataSetComment(const std::string& comment, QWidget* parent = nullptr);

    // The edited text; meaningful once the dialog was accepted.
    std::string Comment() const;

    void accept() override;

private:
    void KeepWithinLimit();

    QPlainTextEdit* edit = nullptr;
    QString lastText;
};
