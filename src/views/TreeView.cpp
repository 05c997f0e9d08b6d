/*
 * Shows the document's geometry as an expanded tree and keeps it in step with the document. The
 * constructor sets up the item model, registers the view and fills the tree once; from then on
 * OnUpdate turns a hint into a full rebuild or a lighter refresh. The context menu goes the other
 * way and sets or clears the document's followed body by name.
 */
#include "views/TreeView.h"

#include "geometry/SBody.h"
#include "views/ModelTreeModel.h"

#include <QHeaderView>
#include <QMenu>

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
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = ContextMenuFor(indexAt(at))) {
            menu->exec(viewport()->mapToGlobal(at));
            // exec returns once the menu is closed; without the delete, menus would pile up as
            // children of the view.
            delete menu;
        }
    });
    document.AddView(this);
    Rebuild();
}

CQuorvaTreeView::~CQuorvaTreeView()
{
    // Pairs with AddView in the constructor, so the document does not go on notifying a destroyed
    // view.
    document.RemoveView(this);
}

void CQuorvaTreeView::OnUpdate(CQuorvaDoc&, int hint)
{
    if (hint == HintGeometryLoaded || hint == HintGeometryUnloaded || hint == HintSimulationLoaded ||
        hint == HintSimulationUnloaded) {
        Rebuild();
    } else if (hint == HintValuesChanged) {
        treeModel->ValuesChanged();
    } else if (hint == HintRowsChanged) {
        treeModel->SetNumberFormat(document.numberFormat);  // the precision may have changed
    }
}

QMenu* CQuorvaTreeView::ContextMenuFor(const QModelIndex& index)
{
    auto* menu = new QMenu(this);
    if (const auto* body = dynamic_cast<const SBody*>(treeModel->ObjectAt(index))) {
        // The entry captures a copy of the name, so it does not depend on the body object once the
        // menu is open.
        const std::string name = body->fullName;
        QAction* follow = menu->addAction(QStringLiteral("Follow body"), this,
                                          [this, name] { document.SetFollowedBody(name); });
        follow->setCheckable(true);
        follow->setChecked(document.FollowedBody() == name);
    }
    if (!document.FollowedBody().empty()) {
        menu->addAction(QStringLiteral("Stop following"), this, [this] { document.SetFollowedBody({}); });
    }
    if (menu->isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void CQuorvaTreeView::Rebuild()
{
    treeModel->Rebuild(document.Geometry(), document.Simulation());
    treeModel->SetNumberFormat(document.numberFormat);
    expandAll();
    viewport()->update();
}
