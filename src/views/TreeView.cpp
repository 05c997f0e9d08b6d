#include "views/TreeView.h"

#include "views/ModelTreeModel.h"

#include <QHeaderView>

// The icons live in this static library's resources, which a program must pull in.
static void InitViewResources()
{
    Q_INIT_RESOURCE(views);
}

CQuorvaTreeView::CQuorvaTreeView(CQuorvaDoc& document, QWidget* parent)
    : QTreeView(parent), document(document)
{
    InitViewResources();
    treeModel = new ModelTreeModel(this);
    setWindowTitle("Geometry View");
    setModel(treeModel);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    document.AddView(this);
    Rebuild();
}

CQuorvaTreeView::~CQuorvaTreeView()
{
    document.RemoveView(this);
}

void CQuorvaTreeView::OnUpdate(CQuorvaDoc&, int hint)
{
    if (hint == HintGeometryLoaded || hint == HintGeometryUnloaded || hint == HintSimulationLoaded ||
        hint == HintSimulationUnloaded) {
        Rebuild();
    }
}

void CQuorvaTreeView::Rebuild()
{
    treeModel->Rebuild(document.Geometry(), document.Simulation());
    expandAll();
    viewport()->update();
}
