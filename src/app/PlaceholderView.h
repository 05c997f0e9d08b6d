#pragma once
// Stands in for a document window whose real view is not built yet: it says so, follows
// the document like any view and handles no command.

#include "document/QuorvaDoc.h"

#include <QLabel>

class CPlaceholderView : public QLabel, public DocumentView {
    Q_OBJECT
public:
    CPlaceholderView(CQuorvaDoc& document, const QString& text, QWidget* parent = nullptr);
    ~CPlaceholderView() override;

    void OnUpdate(CQuorvaDoc& document, int hint) override;
    bool HandleCommand(int) { return false; }
    bool IsCommandEnabled(int) const { return false; }
    bool IsCommandChecked(int) const { return false; }

    int LastHint() const { return lastHint; }

private:
    CQuorvaDoc& document;
    int lastHint = 0;
};
