/*
 * A table view over the document's rows, driven by the document's hints. Added rows start a
 * zero-length timer, whose timeout appends them to the table model together and scrolls to the
 * end. Changed rows refill the model at once, and a moved time cursor selects its row while
 * following is on. A table row and the document's time index are the same number, in both
 * directions.
 */
#include "views/ListView.h"

#include "views/DataSetTableModel.h"

#include "document/SettingsStore.h"

#include <QAction>
#include <QHeaderView>

CQuorvaListView::CQuorvaListView(CQuorvaDoc& document, QWidget* parent)
    : QTableView(parent), document(document), tableModel(new DataSetTableModel(document, this))
{
    setWindowTitle("List View");
    setModel(tableModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Every line the same height, so a million lines need no measuring.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    appendTimer.setSingleShot(true);
    appendTimer.setInterval(0);
    connect(&appendTimer, &QTimer::timeout, this, &CQuorvaListView::AppendRows);
    // The constructor's parameter hides the member of the same name, so the lambda, which captures
    // just this, has to reach the document through this->.
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { this->document.SetTimeIndex(index.row()); });
    followAction = new QAction(QStringLiteral("Follow Time Cursor"), this);
    followAction->setCheckable(true);
    followTimeCursor = document.Host().Settings().ReadInt("Settings", "FollowTimeCursor") != 0;
    // Set before the signal is connected, so restoring the stored choice does not run
    // SetFollowTimeCursor and write the setting back.
    followAction->setChecked(followTimeCursor);
    connect(followAction, &QAction::toggled, this, &CQuorvaListView::SetFollowTimeCursor);
    addAction(followAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    document.AddView(this);
    // A view made after the simulation was loaded got no hint for it, so it plays the hint to
    // itself and lists the rows without waiting for the timer.
    if (document.HasSimulation()) {
        OnUpdate(document, HintSimulationLoaded);
        AppendRows();
    }
}

CQuorvaListView::~CQuorvaListView()
{
    document.RemoveView(this);
}

void CQuorvaListView::OnUpdate(CQuorvaDoc&, int hint)
{
    switch (hint) {
    case HintSimulationLoaded:
        tableModel->SetColumns();
        break;
    case HintSimulationUnloaded:
        // A pending append must not run once the model is cleared.
        appendTimer.stop();
        tableModel->Clear();
        break;
    case HintRowsAdded:
        if (!appendTimer.isActive()) {
            appendTimer.start();
        }
        break;
    case HintRowsChanged:
        appendTimer.stop();
        tableModel->Refill();
        ScrollToEnd();
        break;
    case HintValuesChanged:
        if (followTimeCursor) {
            ShowCursorRow();
        }
        break;
    default:
        break;
    }
}

void CQuorvaListView::AppendRows()
{
    // The initial update lists every row already with the columns, and scrolls too.
    const bool initial = !isVisible();
    if (tableModel->Append() || initial) {
        ScrollToEnd();
    }
}

void CQuorvaListView::ScrollToEnd()
{
    if (tableModel->rowCount() == 0) {
        return;
    }
    scrollToBottom();
    // Before the view is shown its scroll range is not known yet.
    scrollToEndPending = !isVisible();
}

void CQuorvaListView::updateGeometries()
{
    QTableView::updateGeometries();
    if (scrollToEndPending && isVisible()) {
        // Cleared first, so that a geometry update set off by the scrolling does not scroll again.
        scrollToEndPending = false;
        scrollToBottom();
    }
}

void CQuorvaListView::SetFollowTimeCursor(bool follow)
{
    followTimeCursor = follow;
    // Called from code with a new value, this emits toggled and enters the method once more; the
    // inner call finds the action already set, so the recursion ends there.
    followAction->setChecked(follow);
    document.Host().Settings().WriteInt("Settings", "FollowTimeCursor", follow ? 1 : 0);
    if (follow) {
        ShowCursorRow();
    }
}

void CQuorvaListView::ShowCursorRow()
{
    const int row = static_cast<int>(document.timeIndex);
    // The cursor can stand on a row that the timer has not appended yet; there is no line to
    // select then.
    if (row < 0 || row >= tableModel->rowCount()) {
        return;
    }
    const QModelIndex index = tableModel->index(row, 0);
    if (selectionModel()->currentIndex().row() != row) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    scrollTo(index, QAbstractItemView::EnsureVisible);
}
