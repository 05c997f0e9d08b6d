#pragma once
// The rows of the document's current DataSet as a table: one line per row, one column
// per state-name entry and a last column "disc. state". Cells are read from the DataSet
// when the view asks for them; nothing is copied. The number of lines changes only when
// the owner says so (Append, Refill, Clear), so a run's new rows are announced in one
// insertion per view hint.

#include <QAbstractTableModel>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

class CQuorvaDoc;
class SDataSet;

class DataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetTableModel(CQuorvaDoc& document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // One column per state name, then "disc. state"; the lines stay listed.
    void SetColumns();
    // No columns and no lines.
    void ClearColumns();
    // No lines.
    void Clear();
    // Lists the rows not yet listed; true when lines were added. Lists nothing while the
    // DataSet has fewer than 2 rows.
    bool Append();
    // Clear, then Append.
    void Refill();
    // Whether row `row` is where the run had an event (such rows have a background of
    // their own).
    bool IsEventRow(int row) const;

private:
    // The rows the DataSet holds now, or 0 while fewer than 2 would be listed.
    int ListableRows() const;

    CQuorvaDoc& document;
    QStringList titles;
    int lines = 0;
    // The event rows of the current DataSet, taken again when its records change.
    mutable const SDataSet* eventRowsOf = nullptr;
    mutable std::uint64_t eventRowsRevision = 0;
    mutable std::vector<std::size_t> eventRows;
};
