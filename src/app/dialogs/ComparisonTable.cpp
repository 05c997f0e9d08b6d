/*
 * Asks the document for one comparison while the dialog is being built and shows the result as a
 * read-only table. The optional result decides both heading and rows: without a reference the
 * heading says how to choose one, and the table keeps its column titles but has no rows. The
 * numbers are not computed again, so a later change to the document does not show in an open
 * dialog.
 */
#include "app/dialogs/ComparisonTable.h"

#include "document/QuorvaDoc.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidgetItem* NumberItem(double value)
{
    // Six significant digits, with an exponent once the number needs it: 1234567 becomes
    // 1.23457e+06.
    auto* item = new QTableWidgetItem(QString::number(value, 'g', 6));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

CComparisonTable::CComparisonTable(const CQuorvaDoc& document, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Comparison Table"));
    const std::optional<kinovo::RunComparison> comparison = document.CompareWithReference();
    // The position counts from zero and the heading from one, so position 0 reads as DataSet 1.
    auto* heading = new QLabel(
        comparison ? tr("The current DataSet minus DataSet %1, on the current run's times (%2 rows compared)")
                         .arg(document.ReferencePosition() + 1)
                         .arg(comparison->comparedRows)
                   : tr("No DataSet to compare with: choose one with \"Compare with current\" in DataSets"));
    heading->setObjectName(QStringLiteral("heading"));
    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("comparison"));
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({tr("State"), tr("Largest |difference|"), tr("At time"), tr("RMS difference")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (comparison) {
        // The rows must exist before the loop, because setItem places nothing in a row outside the
        // table.
        table->setRowCount(static_cast<int>(comparison->states.size()));
        int row = 0;
        for (const kinovo::StateDifference& state : comparison->states) {
            table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(state.name)));
            table->setItem(row, 1, NumberItem(state.maxAbsDifference));
            table->setItem(row, 2, NumberItem(state.timeOfMax));
            table->setItem(row, 3, NumberItem(state.rmsDifference));
            ++row;
        }
    }
    table->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(table, 1);
    layout->addWidget(buttons);
    resize(560, 320);
}
