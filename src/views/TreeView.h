#pragma once
// The geometry view: the loaded geometry model as a read-only tree, fully expanded,
// rebuilt when a geometry is loaded or unloaded.

#include "document/QuorvaDoc.h"

#include <QTreeView>

class ModelTreeModel;

class CQuorvaTreeView : public QTreeView, public DocumentView {
    Q_OBJECT
public:
    explicit CQuorvaTreeView(CQuorvaDoc& document, QWidget* parent = nullptr);
    ~CQuorvaTreeView() override;

    void OnUpdate(CQuorvaDoc& document, int hint) override;

    ModelTreeModel& Model() const { return *treeModel; }

private:
    void Rebuild();

    CQuorvaDoc& document;
    ModelTreeModel* treeModel = nullptr;
};
