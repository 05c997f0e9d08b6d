#pragma once
// Comparison Table: per state of the current DataSet, the largest |current − reference|,
// the time of it and the RMS difference, the reference being the DataSet chosen with
// "Compare with current" in the DataSets dialog.

#include <QDialog>

class CQuorvaDoc;
class QTableWidget;

class CComparisonTable : public QDialog {
    Q_OBJECT
public:
    CComparisonTable(const CQuorvaDoc& document, QWidget* parent = nullptr);

    QTableWidget* Table() const { return table; }

private:
    QTableWidget* table = nullptr;
};
