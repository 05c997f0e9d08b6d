/*
 * Lists a simulation's states or parameters as lines of a table whose values are edited in place.
 * CListEditView registers with the document and passes its update hints on to the list model,
 * while CListEditDelegate draws the cells and supplies the line editor. Both depend on the view's
 * edit column: edit() sets it once an editor is open, closeEditor() puts it back to -1, and the
 * delegate drops the selection highlight in between. The two classes at the end choose the model
 * and the window title.
 */
#include "views/ListEditView.h"

#include <QScrollBar>

#include "views/FitText.h"
#include "views/VariableListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>

// ---- the delegate -----------------------------------------------------------------------

namespace {

const CListEditView* OwningView(const QStyleOptionViewItem& option)
{
    return qobject_cast<const CListEditView*>(option.widget);
}

// The dotted frame around the focused line, drawn piecewise by each of its cells.
void DrawLineFocus(QPainter& painter, const QRect& cell, bool firstColumn, bool lastColumn, const QColor& colour)
{
    painter.save();
    painter.setPen(QPen(colour, 1, Qt::DotLine));
    painter.drawLine(cell.topLeft(), cell.topRight());
    painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    if (firstColumn) {
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
    }
    if (lastColumn) {
        painter.drawLine(cell.topRight(), cell.bottomRight());
    }
    painter.restore();
}

} // namespace

void CListEditDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CListEditView* view = OwningView(option);
    const bool editing = view != nullptr && view->EditColumn() != -1;
    // While an editor is open no cell is drawn highlighted, selected or not, so the editor alone
    // marks the place.
    const bool highlighted = (option.state & QStyle::State_Selected) && !editing;
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, palette.color(highlighted ? QPalette::Highlight : QPalette::Base));
    painter->setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);

    const QRect textRect = index.column() == 0
                               ? option.rect.adjusted(2, 0, -2, 0)
                               : option.rect.adjusted(kColumnMargin, 0, -kColumnMargin, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(option.font);
    const QString fitted = view != nullptr ? view->FitText(metrics, text, textRect.width())
                                           : kinovo::FitText(metrics, text, textRect.width());
    // Only the horizontal part of the model's alignment is used, since the vertical one is fixed
    // to centred; a model that gives none yields 0 and the text goes left.
    const Qt::Alignment horizontal =
        Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
    painter->drawText(textRect, Qt::TextSingleLine | Qt::AlignVCenter | (horizontal ? horizontal : Qt::AlignLeft),
                      fitted);

    // Rows are compared, not indexes, so every cell of the current line draws its share of the
    // frame.
    if (view != nullptr && view->hasFocus() && view->currentIndex().isValid() &&
        view->currentIndex().row() == index.row()) {
        const int lastColumn = index.model()->columnCount() - 1;
        DrawLineFocus(*painter, option.rect, index.column() == 0, index.column() == lastColumn,
                      palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
    }
    painter->restore();
}

QWidget* CListEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
}

void CListEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cast relies on createEditor() returning a QLineEdit. setModelData() makes the same
    // assumption, so a new editor type has to change all three.
    auto* line = static_cast<QLineEdit*>(editor);
    line->setText(index.data(Qt::DisplayRole).toString());
    line->selectAll();
}

void CListEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

void CListEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // At the column's left edge plus 2 and the line's top minus 1, as large as the cell.
    editor->setGeometry(option.rect.left() + 2, option.rect.top() - 1, option.rect.width(), option.rect.height());
}

// ---- the view ---------------------------------------------------------------------------

CListEditView::CListEditView(CQuorvaDoc& document, VariableListModel* model, QWidget* parent)
    : QTableView(parent), document(document), listModel(model)
{
    // The derived constructors create the model without a parent; from here the view owns it and
    // deletes it with its other children.
    listModel->setParent(this);
    setModel(listModel);
    setItemDelegate(new CListEditDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A header has sections only once a model supplies its columns, so the widths come after
    // setModel().
    horizontalHeader()->resizeSection(0, 100);
    horizontalHeader()->resizeSection(1, 200);
    // A single click on a value edits it.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // The edit() of this class hides the one-argument slot, hence the qualified name. The slot
        // still reaches that edit() through a virtual call, so clicks on names are turned away
        // there.
        QTableView::edit(index);
    });
    document.AddView(this);
    // A view opened before a simulation is loaded waits for HintSimulationLoaded to fill its list.
    if (document.HasSimulation()) {
        OnUpdate(document, HintSimulationLoaded);
    }
}

CListEditView::~CListEditView()
{
    document.RemoveView(this);
}

void CListEditView::OnUpdate(CQuorvaDoc&, int hint)
{
    switch (hint) {
    case HintSimulationLoaded:
        listModel->Rebuild();
        break;
    case HintSimulationUnloaded:
        listModel->Clear();
        break;
    case HintValuesChanged:
        listModel->RefreshValues();
        break;
    default:
        break;
    }
}

QString CListEditView::FitText(const QFontMetrics& metrics, const QString& text, int width) const
{
    return kinovo::FitText(metrics, text, width);
}

bool CListEditView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Names, and places beside the columns, never edit.
    if (!index.isValid() || index.column() == 0 || !(model()->flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    if (!QTableView::edit(index, trigger, event)) {
        return false;
    }
    editColumn = index.column();
    // The line may have been painted highlighted before the edit began, so its cells from the name
    // to the value are drawn again without it.
    viewport()->update(visualRect(index.siblingAtColumn(0)).united(visualRect(index)));
    return true;
}

void CListEditView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Passing the hint on would let Tab open an editor in the next cell; NoHint makes each edit
    // end here.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    (void)hint;
    // Any other value left here would keep the highlight off for every later selection.
    editColumn = -1;
    clearSelection();
    // Without a current index the delegate draws no focus frame either.
    selectionModel()->clearCurrentIndex();
    // Editing a value scrolls a narrow list sideways to it; the names come back in view.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    viewport()->update();
}

CQuorvaStateView::CQuorvaStateView(CQuorvaDoc& document, QWidget* parent)
    : CListEditView(document, new StateListModel(document), parent)
{
    setWindowTitle("State View");
}

CQuorvaParamView::CQuorvaParamView(CQuorvaDoc& document, QWidget* parent)
    : CListEditView(document, new ParamListModel(document), parent)
{
    setWindowTitle("Parameter View");
}
