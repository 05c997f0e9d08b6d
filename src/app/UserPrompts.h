#pragma once
// Every question the window puts to the user goes through this one seam: message boxes,
// the save question, file dialogs and the run questions. The program uses QtUserPrompts;
// tests put an answering implementation in its place.

#include "document/QuorvaDoc.h"

#include <QString>

#include <optional>

class QWidget;

enum class SaveAnswer { Save, Discard, Cancel };

struct FileRequest {
    QString title;
    bool save = false;
    QString filter;         // Qt's syntax: "Description (*.a *.b);;All Files (*)"
    QString defaultSuffix;  // without the dot; empty for none
    QString folder;         // initial folder, may be empty
    QString name;           // initial file name or path, may be empty
};

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // A warning: what the user asked for cannot be done as asked.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // An error: something failed (a file that does not load or save).
    virtual void ShowError(QWidget* parent, const QString& text) { ShowMessage(parent, text); }
    // OK/Cancel; true for OK.
    virtual bool AskOkCancel(QWidget* parent, const QString& text) = 0;
    // Yes/No; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
    // "Save changes to NAME?" with Yes, No and Cancel.
    virtual SaveAnswer AskSaveChanges(QWidget* parent, const QString& documentName) = 0;
    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<QString> ChooseFile(QWidget* parent, const FileRequest& request) = 0;
    // The Start Simulation question (Create new / Clear current / Cancel).
    virtual StartAnswer AskStart(QWidget* parent) = 0;
    // The Warning! question of Continue; true for "Append to current DataSet".
    virtual bool AskContinue(QWidget* parent) = 0;
};

// Qt's message boxes and Qt's own (non-native) file dialogs.
class QtUserPrompts : public UserPrompts {
public:
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text) override;
    bool AskOkCancel(QWidget* parent, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& text) override;
    SaveAnswer AskSaveChanges(QWidget* parent, const QString& documentName) override;
    std::optional<QString> ChooseFile(QWidget* parent, const FileRequest& request) override;
    StartAnswer AskStart(QWidget* parent) override;   // DialogCommands.cpp
    bool AskContinue(QWidget* parent) override;       // DialogCommands.cpp
};
