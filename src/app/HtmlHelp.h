#pragma once
// The documentation window: the user guide (HTML) in a browser view of the project. It
// goes to the "documentationPage" setting, or to the guide that ships with the program,
// when it is first shown. Without a project the same browser is a window of its own.

#include "document/QuorvaDoc.h"

#include <QTextBrowser>

class CHtmlHelp : public QTextBrowser, public DocumentView {
    Q_OBJECT
public:
    explicit CHtmlHelp(CQuorvaDoc& document, QWidget* parent = nullptr);
    // The guide outside any project.
    explicit CHtmlHelp(const SettingsStore& settings, QWidget* parent = nullptr);
    ~CHtmlHelp() override;

    void OnUpdate(CQuorvaDoc&, int) override {}
    bool HandleCommand(int) { return false; }
    bool IsCommandEnabled(int) const { return false; }
    bool IsCommandChecked(int) const { return false; }

    // The page shown: the setting, else the installed guide's index page.
    static QUrl DocumentationPage(const SettingsStore& settings);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CQuorvaDoc* document = nullptr;
    const SettingsStore& settings;
    bool navigated = false;
};
