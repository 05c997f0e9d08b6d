/*
 * Shows the document's DataSets one line each and runs the delete, comment and compare commands on
 * the selected line. A line's index equals the DataSet's position in the simulation, so an index
 * from the list goes straight to the document; sorting or filtering the list would break that. The
 * selection mark and `chosen` are separate: `chosen` starts as the current DataSet, changes by a
 * double-click or a deletion, and reaches the document when RunDataSetDialog passes it on.
 * Deleting and commenting change the document first and then rebuild the list from it.
 */
#include "app/dialogs/DataSetDialog.h"

#include "app/dialogs/DataSetComment.h"
#include "app/dialogs/DialogPrompts.h"
#include "document/QuorvaDoc.h"
#include "simulation/DataSet.h"
#include "simulation/Simulation.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int statusWidth = 60;
constexpr int commentWidth = 120;
constexpr int numberWidth = 60;
constexpr Qt::Alignment leftAligned = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment rightAligned = Qt::AlignRight | Qt::AlignVCenter;

QPushButton* AddButton(QVBoxLayout* column, const QString& text, const char* objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    // Push buttons in a dialog are auto-default, so the focused one would take the Enter key. With
    // that off, Enter stays with Close, the one button made the default.
    button->setAutoDefault(false);
    column->addWidget(button);
    return button;
}

QString StatusOf(const SDataSet& dataSet, bool isChosen)
{
    // Being chosen comes before being empty: a chosen DataSet without rows still reads "Current".
    if (isChosen) {
        return QStringLiteral("Current");
    }
    return dataSet.rows.empty() ? QStringLiteral("Empty") : QStringLiteral("Used");
}

} // namespace

CDataSetDialog::CDataSetDialog(CQuorvaDoc& document, QWidget* parent) : QDialog(parent), document(document)
{
    setWindowTitle(tr("DataSets"));
    // Without a simulation `chosen` keeps its initial 0.
    if (const SSimulation* simulation = document.Simulation()) {
        chosen = simulation->currentDataSet;
    }

    list = new QTreeWidget;
    list->setObjectName(QStringLiteral("dataSets"));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(false);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &CDataSetDialog::ChooseAndClose);
    // The order matters: FillList derives cell positions from the column count, and
    // FitWidthToColumns at the end adds up the widths that FillList has adjusted to the values.
    SetUpColumns();
    FillList();

    auto* buttons = new QVBoxLayout;
    QPushButton* close = AddButton(buttons, tr("&Close"), "close");
    close->setDefault(true);
    QPushButton* remove = AddButton(buttons, tr("&Delete..."), "delete");
    QPushButton* comment = AddButton(buttons, tr("Co&mment"), "comment");
    QPushButton* compare = AddButton(buttons, tr("Compare with c&urrent"), "compare");
    AddButton(buttons, tr("S&ave...."), "save")->setEnabled(false);
    AddButton(buttons, tr("&Load..."), "load")->setEnabled(false);
    buttons->addStretch();
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(remove, &QPushButton::clicked, this, &CDataSetDialog::DeleteSelected);
    connect(comment, &QPushButton::clicked, this, &CDataSetDialog::CommentSelected);
    connect(compare, &QPushButton::clicked, this, &CDataSetDialog::CompareSelected);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    FitWidthToColumns();
}

// Wide enough for every column, as far as the screen allows.
void CDataSetDialog::FitWidthToColumns()
{
    int columnsWidth = 0;
    for (int column = 0; column < list->columnCount(); ++column) {
        columnsWidth += list->columnWidth(column);
    }
    // Room for the frame on both sides and for the vertical scroll bar, so that the bar takes no
    // width from the columns.
    const int frame = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    // With two parameters and no widened column the sum is 60 + 120 + 5 * 60 = 480 plus the frame.
    // Above 900 the minimum stops growing and the list scrolls sideways instead.
    list->setMinimumWidth(std::min(columnsWidth + frame, 900));
    list->setMinimumHeight(200);
}

// FillList relies on this column order: status, comment, one column per parameter name, then the
// three times. Without a simulation the five fixed columns remain.
void CDataSetDialog::SetUpColumns()
{
    QStringList titles{QStringLiteral("Status"), QStringLiteral("Comment")};
    if (const SSimulation* simulation = document.Simulation()) {
        for (const std::string& name : simulation->paramNames) {
            titles << QString::fromStdString(name);
        }
    }
    titles << QStringLiteral("tStart") << QStringLiteral("tDelta") << QStringLiteral("tFinal");
    list->setColumnCount(static_cast<int>(titles.size()));
    list->setHeaderLabels(titles);
    QTreeWidgetItem* header = list->headerItem();
    for (int column = 0; column < list->columnCount(); ++column) {
        const bool isText = column < 2;
        header->setTextAlignment(column, isText ? leftAligned : rightAligned);
        list->setColumnWidth(column, column == 0 ? statusWidth : column == 1 ? commentWidth : numberWidth);
    }
}

void CDataSetDialog::FillList()
{
    // Clearing deletes the items and the selection with them, so item pointers must not be kept
    // across a refill. SelectChosen then marks the chosen line, whichever line was selected
    // before.
    list->clear();
    const SSimulation* simulation = document.Simulation();
    if (simulation == nullptr) {
        return;
    }
    // The times are the last three columns. Two parameters make seven columns, so the parameters
    // fill 2 and 3 and the times start at 4.
    const int timeColumn = list->columnCount() - 3;
    for (std::size_t position = 0; position < simulation->dataSets.size(); ++position) {
        const SDataSet& dataSet = *simulation->dataSets[position];
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, StatusOf(dataSet, position == chosen));
        item->setText(1, QString::fromStdString(dataSet.comment));
        for (int column = 2; column < list->columnCount(); ++column) {
            item->setTextAlignment(column, rightAligned);
        }
        // Without rows there is no first or last time to read, so the parameter and time cells
        // stay blank and the row accesses below are skipped.
        if (dataSet.rows.empty()) {
            continue;
        }
        for (int column = 2; column < timeColumn; ++column) {
            const std::size_t parameter = static_cast<std::size_t>(column - 2);
            // A DataSet may hold fewer values than the simulation has parameter names; the cells
            // left over stay blank.
            if (parameter < dataSet.params.size()) {
                item->setText(column, QString::fromStdString(document.FormatNumber(dataSet.params[parameter])));
            }
        }
        // The first number of a row is its time: the start comes from the first row and the end
        // from the last, while the step is the stored dt.
        item->setText(timeColumn, QString::fromStdString(document.FormatNumber(dataSet.rows[0][0])));
        item->setText(timeColumn + 1, QString::fromStdString(document.FormatNumber(dataSet.dt)));
        item->setText(timeColumn + 2, QString::fromStdString(document.FormatNumber(dataSet.rows.back()[0])));
    }
    WidenColumnsToValues();
    SelectChosen();
}

// No column cuts its values short: each is as wide as its widest value needs, and never
// narrower than it starts.
void CDataSetDialog::WidenColumnsToValues()
{
    // The status column is left out and keeps its fixed width.
    for (int column = 1; column < list->columnCount(); ++column) {
        const int minimum = column == 1 ? commentWidth : numberWidth;
        list->resizeColumnToContents(column);
        // Fitting to the contents can also shrink a column, so the minimum is applied afterwards:
        // a fitted 35 goes back to 60, a fitted 90 stays.
        list->setColumnWidth(column, std::max(minimum, list->columnWidth(column)));
    }
}

// The chosen DataSet's line is the one the buttons act on until another is clicked.
void CDataSetDialog::SelectChosen()
{
    // topLevelItem gives null for an index outside the list, so an empty list simply gets no
    // selection.
    if (QTreeWidgetItem* item = list->topLevelItem(static_cast<int>(chosen))) {
        list->setCurrentItem(item);
        item->setSelected(true);
    }
}

int CDataSetDialog::SelectedPosition() const
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    // Callers must test for -1 before converting to an unsigned position, where it would turn into
    // a huge index.
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.front());
}

void CDataSetDialog::DeleteSelected()
{
    const SSimulation* simulation = document.Simulation();
    const int selected = SelectedPosition();
    if (simulation == nullptr || selected < 0) {
        return;
    }
    const std::size_t position = static_cast<std::size_t>(selected);
    // A single DataSet only changes the question; OK leads to the same DeleteDataSet call in both
    // cases.
    const bool onlyOne = simulation->dataSets.size() == 1;
    const char* question = onlyOne ? kinovo::texts::cannotDeleteLast : kinovo::texts::confirmDelete;
    if (!kinovo::Prompts().askOkCancel(this, QString::fromUtf8(question))) {
        return;
    }
    document.DeleteDataSet(position);
    // Keeps `chosen` on the same DataSet after the lines have shifted. With `chosen` at 3,
    // deleting 1 makes it 2 and deleting 4 leaves it. If the chosen one itself went, the last
    // remaining DataSet takes over; the size is read after the deletion, so four DataSets give
    // position 2.
    if (position == chosen) {
        chosen = simulation->dataSets.size() - 1;
    } else if (position < chosen) {
        // The chosen DataSet moved up by one line.
        --chosen;
    }
    FillList();
}

void CDataSetDialog::CommentSelected()
{
    const SSimulation* simulation = document.Simulation();
    const int selected = SelectedPosition();
    if (simulation == nullptr || selected < 0) {
        return;
    }
    const std::size_t position = static_cast<std::size_t>(selected);
    // The dialog edits its own text, so Cancel leaves the document's comment as it was.
    CDataSetComment dialog(simulation->dataSets[position]->comment, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    document.SetDataSetComment(position, dialog.Comment());
    FillList();
}

void CDataSetDialog::ChooseAndClose(QTreeWidgetItem* item)
{
    const int position = list->indexOfTopLevelItem(item);
    if (position < 0) {
        return;
    }
    // Only records the choice and closes; the document learns of it in RunDataSetDialog.
    chosen = static_cast<std::size_t>(position);
    accept();
}

void RunDataSetDialog(CQuorvaDoc& document, QWidget* parent)
{
    CDataSetDialog dialog(document, parent);
    dialog.exec();
    // The result of exec is ignored on purpose: deletions have already taken effect and may have
    // moved `chosen`, so the document needs the position however the dialog was closed.
    document.ChooseDataSet(dialog.ChosenDataSet());
}

void CDataSetDialog::CompareSelected()
{
    const int selected = SelectedPosition();
    if (selected >= 0) {
        // The list needs no refill, as its status column does not show which DataSet is the
        // reference.
        document.SetReferenceDataSet(static_cast<std::size_t>(selected));
    }
}
