#pragma once
// The geometry view: the loaded geometry model as a read-only tree, fully expanded,
// rebuilt when a geometry is loaded or unloaded, its values repainted when the values at
// the time cursor change. A body's context menu lets the animation cameras follow it.

#include "document/QuorvaDoc.h"

#include <QTreeView>

class ModelTreeModel;
class QMenu;

class CQuorvaTreeView : public QTreeView, public DocumentView {
    Q_OBJECT
public:
    explicit CQuorvaTreeView(CQuorvaDoc& document, QWidget* parent = nullptr);
    ~CQuorvaTreeView() override;

    void OnUpdate(CQuorvaDoc& document, int hint) override;

    ModelTreeModel& Model() const { return *treeModel; }

    // The context menu of a line: "Follow body" on a body's line, and "Stop following"
    // while a body is followed; null when it would be empty. The caller owns it.
    QMenu* ContextMenuFor(const QModelIndex& index);

private:
    void Rebuild();

    CQuorvaDoc& document;
    ModelTreeModel* treeModel = nullptr;
};
