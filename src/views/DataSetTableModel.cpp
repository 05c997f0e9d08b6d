/*
 * Presents the document's current DataSet to Qt views, reading cells on demand. `lines` is the row
 * count the views have been told, which may lag behind the DataSet until Append or Refill compares
 * it with ListableRows. SetColumns takes the titles from the simulation and must come before rows
 * can be listed, since a table without titles lists none. Changes to titles or lines happen
 * between Qt's begin and end calls, so that views stay in step.
 */
#include "views/DataSetTableModel.h"

#include "document/NumberText.h"
#include "document/QuorvaDoc.h"
#include "simulation/Simulation.h"

#include <QColor>

#include <algorithm>
#include <climits>

DataSetTableModel::DataSetTableModel(CQuorvaDoc& document, QObject* parent)
    : QAbstractTableModel(parent), document(document)
{
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks for the children of a cell too; a table has none.
    return parent.isValid() ? 0 : lines;
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(titles.size());
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    if (role == Qt::BackgroundRole) {
        return index.isValid() && IsEventRow(index.row()) ? QVariant(QColor(255, 222, 190)) : QVariant();
    }
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    const SDataSet* dataSet = document.CurrentDataSet();
    const std::size_t row = static_cast<std::size_t>(index.row());
    // The DataSet may have been cleared before the view was told.
    if (dataSet == nullptr || row >= dataSet->rows.size()) {
        return {};
    }
    const int column = index.column();
    // With titles "t", "x" and "disc. state", column 2 reads discStates and columns 0 and 1 read
    // the row itself.
    if (column == columnCount() - 1) {
        return QString::number(dataSet->discStates[row]);  // as "%i" prints it
    }
    // The titles come from the simulation and may outnumber the DataSet's columns; such cells stay
    // blank.
    if (column >= dataSet->columnCount) {
        return {};
    }
    return QString::fromStdString(document.FormatNumber(dataSet->rows[row][column]));
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles.size()) {
        return titles[section];
    }
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void DataSetTableModel::SetColumns()
{
    beginResetModel();
    titles.clear();
    if (const SSimulation* simulation = document.Simulation()) {
        for (const std::string& name : simulation->stateNames) {
            titles.push_back(QString::fromStdString(name));
        }
        titles.push_back("disc. state");
    }
    // New columns keep the lines, now showing the rows in the new columns.
    lines = ListableRows();
    endResetModel();
}

void DataSetTableModel::ClearColumns()
{
    beginResetModel();
    titles.clear();
    lines = 0;
    endResetModel();
}

void DataSetTableModel::Clear()
{
    // With no lines the range below would run from 0 to -1, which Qt does not accept.
    if (lines == 0) {
        return;
    }
    beginRemoveRows(QModelIndex(), 0, lines - 1);
    lines = 0;
    endRemoveRows();
}

int DataSetTableModel::ListableRows() const
{
    const SDataSet* dataSet = document.CurrentDataSet();
    if (dataSet == nullptr || dataSet->rows.size() < 2 || titles.isEmpty()) {
        return 0;
    }
    // Qt counts rows in int, so a larger DataSet is cut off there.
    return static_cast<int>(std::min<std::size_t>(dataSet->rows.size(), INT_MAX));
}

bool DataSetTableModel::Append()
{
    const int available = ListableRows();
    if (available < lines) {
        // Fewer rows than lines: the DataSet was cleared and refilled behind our back.
        Refill();
        return true;
    }
    if (available == lines) {
        return false;
    }
    // Qt wants the first and last new row, both included: going from 10 lines to 25 announces rows
    // 10 to 24.
    beginInsertRows(QModelIndex(), lines, available - 1);
    lines = available;
    endInsertRows();
    return true;
}

void DataSetTableModel::Refill()
{
    beginResetModel();
    lines = ListableRows();
    endResetModel();
}

bool DataSetTableModel::IsEventRow(int row) const
{
    const SDataSet* dataSet = document.CurrentDataSet();
    if (dataSet == nullptr || row < 0) {
        return false;
    }
    const std::uint64_t revision = dataSet->events.Revision();
    // Views ask this for each cell they paint, so the row list is kept and rebuilt only when the
    // DataSet or its event revision differs.
    if (dataSet != eventRowsOf || revision != eventRowsRevision) {
        eventRowsOf = dataSet;
        eventRowsRevision = revision;
        eventRows.clear();
        for (const SRunEvent& record : dataSet->events.Records()) {
            eventRows.push_back(record.row);  // in order already
        }
    }
    // Needs eventRows in ascending order; several events on one row do no harm.
    return std::binary_search(eventRows.begin(), eventRows.end(), static_cast<std::size_t>(row));
}
