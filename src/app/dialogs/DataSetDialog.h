#pragma once
// DataSets: the simulation's DataSets as a report list (status, comment, parameters and
// times). Delete and Comment act on the document at once, each asking first where the
// document's texts say so; "Compare with current" makes the selected DataSet the one the
// current run is compared with; a double-click chooses a DataSet and closes the dialog.

#include <QDialog>

#include <cstddef>

class CQuorvaDoc;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CDataSetDialog : public QDialog {
    Q_OBJECT
public:
    CDataSetDialog(CQuorvaDoc& document, QWidget* parent = nullptr);

    // The DataSet that becomes current when the dialog has closed.
    std::size_t ChosenDataSet() const { return chosen; }

    // The buttons' commands, for the line with the selection mark.
    void DeleteSelected();
    void CommentSelected();
    // Makes the selected DataSet the one the current run is compared with.
    void CompareSelected();

private:
    void FillList();
    void SetUpColumns();
    void FitWidthToColumns();
    void WidenColumnsToValues();
    void SelectChosen();
    // The position of the line with the selection mark, or -1.
    int SelectedPosition() const;
    void ChooseAndClose(QTreeWidgetItem* item);

    CQuorvaDoc& document;
    std::size_t chosen = 0;
    QTreeWidget* list = nullptr;
};

// Shows the dialog modally; when it has closed in any way, the chosen DataSet becomes
// the current one.
void RunDataSetDialog(CQuorvaDoc& document, QWidget* parent);
