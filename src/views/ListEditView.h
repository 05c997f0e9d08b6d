#pragma once
// Base of the state and parameter views: a two-column list of names and values that
// draws its own lines (texts fitted to their columns with a trailing "...") and edits
// the value column in place. A click on a value starts editing it; names never edit.
// When editing ends, confirmed or not, the line loses its selection and focus.

#include "document/QuorvaDoc.h"

#include <QStyledItemDelegate>
#include <QTableView>

class VariableListModel;

// Owner drawing and the in-place editor of a CListEditView's lines.
class CListEditDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The gap between a value column's edges and its text.
    static constexpr int kColumnMargin = 6;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CListEditView : public QTableView, public DocumentView {
    Q_OBJECT
public:
    CListEditView(CQuorvaDoc& document, VariableListModel* model, QWidget* parent = nullptr);
    ~CListEditView() override;

    void OnUpdate(CQuorvaDoc& document, int hint) override;

    // The column being edited, -1 when none.
    int EditColumn() const { return editColumn; }
    VariableListModel& Model() const { return *listModel; }

    // `text` shortened to `width` with a trailing "..." (see kinovo::FitText).
    virtual QString FitText(const QFontMetrics& metrics, const QString& text, int width) const;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

    CQuorvaDoc& document;

private:
    VariableListModel* listModel = nullptr;
    int editColumn = -1;
};

class CQuorvaStateView : public CListEditView {
    Q_OBJECT
public:
    explicit CQuorvaStateView(CQuorvaDoc& document, QWidget* parent = nullptr);
};

class CQuorvaParamView : public CListEditView {
    Q_OBJECT
public:
    explicit CQuorvaParamView(CQuorvaDoc& document, QWidget* parent = nullptr);
};
