#pragma once
// The list view: every row of the current DataSet, one line per row and one column per
// variable, growing while a run appends rows. Double-clicking a line moves the time
// cursor to that row. With "Follow Time Cursor" (its context menu, kept in the settings,
// off by default) the line of the cursor's row is selected and scrolled into view
// whenever the cursor moves. The rows of the run's events have a background of their own.

#include "document/QuorvaDoc.h"

#include <QTableView>
#include <QTimer>

class DataSetTableModel;

class CQuorvaListView : public QTableView, public DocumentView {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 80;

    explicit CQuorvaListView(CQuorvaDoc& document, QWidget* parent = nullptr);
    ~CQuorvaListView() override;

    void OnUpdate(CQuorvaDoc& document, int hint) override;

    DataSetTableModel& Model() const { return *tableModel; }
    bool FollowsTimeCursor() const { return followTimeCursor; }
    void SetFollowTimeCursor(bool follow);
    QAction* FollowTimeCursorAction() const { return followAction; }

protected:
    void updateGeometries() override;

private:
    void AppendRows();
    void ScrollToEnd();
    void ShowCursorRow();

    CQuorvaDoc& document;
    DataSetTableModel* tableModel = nullptr;
    // The last line is to be scrolled into view once the view has its size.
    bool scrollToEndPending = false;
    // Rows arrive with a hint each; they are listed once per pass of the event loop.
    QTimer appendTimer;
    bool followTimeCursor = false;
    QAction* followAction = nullptr;
};
