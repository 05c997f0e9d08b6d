/*
 * Keeps a label registered with its document from construction to destruction, so the document
 * must outlive it, and remembers the latest update hint.
 */
#include "app/PlaceholderView.h"

CPlaceholderView::CPlaceholderView(CQuorvaDoc& document, const QString& text, QWidget* parent)
    : QLabel(text, parent), document(document)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(12);
    document.AddView(this);
}

CPlaceholderView::~CPlaceholderView()
{
    document.RemoveView(this);
}

void CPlaceholderView::OnUpdate(CQuorvaDoc&, int hint)
{
    lastHint = hint;
}
