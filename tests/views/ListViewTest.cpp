/*
 * Drives the list view of a run's rows through a document and the Qt event loop, and checks its
 * text, counts, scrolling and selection. Tests change the current DataSet directly, tell the
 * document about it, and read the list back through its Qt model. One test lets a second thread
 * append rows while the list is being read. Tests that depend on geometry or the mouse first show
 * the list and wait until its window is exposed, since positions before that need not be final.
 */
#include "ViewsHarness.h"

#include "simulation/Simulation.h"
#include "views/DataSetTableModel.h"
#include "views/ListView.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

namespace kinovo::test {
namespace {

class ListViewTest : public ViewTest {
protected:
    // The document is told of new rows; the view lists them once the event loop runs.
    void TellRowsAdded()
    {
        // The argument is the total row count, not the number of new rows, so repeating the call
        // with nothing appended leaves the list as it is.
        document.OnRowsAdded(document.RowCount());
        QCoreApplication::processEvents();
    }
    QString Cell(const CQuorvaListView& list, int row, int column)
    {
        return list.model()->data(list.model()->index(row, column)).toString();
    }
    // Appends rows [time, x, v] after the last one of the current DataSet.
    void AppendRows(int count)
    {
        SDataSet& dataSet = *document.CurrentDataSet();
        for (int i = 0; i < count; ++i) {
            // An empty DataSet starts at 0 and later rows follow at 0.05: three rows on an empty
            // one get 0, 0.05 and 0.1. After a run the times go on from its end.
            const double time = dataSet.rows.empty() ? 0.0 : dataSet.rows.back()[0] + 0.05;
            const double row[3] = {time, 0.25, -0.5};
            dataSet.AppendRow(row, 7);
        }
    }
};

TEST_F(ListViewTest, ColumnsAreTheStatesAndTheDiscreteState)
{
    LoadOscillator();
    CQuorvaListView list(document);
    EXPECT_EQ(list.windowTitle(), "List View");
    ASSERT_EQ(list.model()->columnCount(), 4);
    const QStringList titles{"t", "x", "v", "disc. state"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(list.model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        EXPECT_EQ(list.columnWidth(c), CQuorvaListView::kColumnWidth);
        EXPECT_EQ(list.model()->index(0, c).isValid(), false);
    }
    EXPECT_EQ(list.model()->rowCount(), 0);
}

TEST_F(ListViewTest, ListsNothingBelowTwoRows)
{
    LoadOscillator();
    CQuorvaListView list(document);
    AppendRows(1);
    TellRowsAdded();
    EXPECT_EQ(list.model()->rowCount(), 0);
    document.SetCurrentDataSet(0);  // hint 4 with one row
    EXPECT_EQ(list.model()->rowCount(), 0);
    AppendRows(1);
    TellRowsAdded();
    EXPECT_EQ(list.model()->rowCount(), 2);
}

TEST_F(ListViewTest, ShowsTheRunWithTheNumberFormat)
{
    RunOscillator();
    // The list is built after the run and gets no notice, so its constructor has to pick up the
    // rows that exist.
    CQuorvaListView list(document);
    const int rows = document.RowCount();
    ASSERT_GT(rows, 100);
    ASSERT_EQ(list.model()->rowCount(), rows);
    EXPECT_EQ(Cell(list, 0, 0), "0.000");
    EXPECT_EQ(Cell(list, 0, 1), "1.000");
    EXPECT_EQ(Cell(list, 0, 3), "0");
    EXPECT_EQ(Cell(list, 20, 0), "1.000");  // 20 steps of 0.05
    EXPECT_EQ(Cell(list, rows - 1, 0), QString::fromStdString(document.FormatNumber(document.CurrentDataSet()->rows[rows - 1][0])));
    EXPECT_EQ(list.model()->data(list.model()->index(3, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    // Precision 5: hint 4 refills every line with the new format.
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    document.SetPrecision(5);
    EXPECT_GE(resets.count(), 1);
    EXPECT_EQ(list.model()->rowCount(), rows);
    EXPECT_EQ(Cell(list, 20, 0), "1.00000");
}

TEST_F(ListViewTest, NewRowsAreAnnouncedAndScrolledIntoView)
{
    RunOscillator();
    CQuorvaListView list(document);
    list.resize(400, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const int before = list.model()->rowCount();
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    // One notice per row, as a run sends them: one insertion per pass of the loop.
    for (int i = 0; i < 25; ++i) {
        AppendRows(1);
        document.OnRowsAdded(document.RowCount());
    }
    QCoreApplication::processEvents();
    // The 25 notices of one pass merge into one insertion. The signal carries the parent, the
    // first and the last row, both inclusive, so 25 new rows end at before + 24.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), before);
    EXPECT_EQ(inserted[0][2].toInt(), before + 24);
    EXPECT_EQ(list.model()->rowCount(), before + 25);
    EXPECT_EQ(Cell(list, before + 24, 3), "7");
    QCoreApplication::processEvents();
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
    // rowAt gives -1 below the last row, so this also shows that the last line reaches down to the
    // bottom of the viewport.
    EXPECT_EQ(list.rowAt(list.viewport()->height() - 2), before + 24);
    // Nothing new: nothing announced.
    TellRowsAdded();
    EXPECT_EQ(inserted.count(), 1);
}

TEST_F(ListViewTest, UnloadEmptiesAndReloadKeepsOnlyTheNewColumns)
{
    RunOscillator();
    CQuorvaListView list(document);
    document.UnloadSimulation();
    EXPECT_EQ(list.model()->rowCount(), 0);
    ASSERT_TRUE(document.OnLoadSimulation(Fixture("oscillator_extra_param.dyn")));
    EXPECT_EQ(list.model()->columnCount(), static_cast<int>(document.Simulation()->stateNames.size()) + 1);
    EXPECT_EQ(list.model()->rowCount(), 0);
}

TEST_F(ListViewTest, DoubleClickMovesTheTimeCursor)
{
    RunOscillator();
    CQuorvaListView list(document);
    list.resize(400, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The list opens scrolled to its end, so row 5 has to be brought into the viewport before its
    // rectangle can be clicked.
    list.scrollToTop();
    const QRect cell = list.visualRect(list.model()->index(5, 1));
    // A window system's double click: press, release, press, double click, release.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    // The cursor is a row index, not a time: row 5 stands at t = 0.25.
    EXPECT_FLOAT_EQ(document.timeIndex, 5.0f);
}

TEST_F(ListViewTest, FollowsRowsAppendedByAnotherThread)
{
    LoadOscillator();
    CQuorvaListView list(document);
    // Two rows put the list above its minimum before the thread starts. They also shift the
    // thread's rows: its value i lands in row i + 2.
    AppendRows(2);
    TellRowsAdded();
    SDataSet* dataSet = document.CurrentDataSet();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            const double row[3] = {2 + i * 0.05, double(i), -double(i)};
            dataSet->AppendRow(row, i);
        }
        // Set after the last append, so once the loop sees it the rows are all there, though some
        // may not be listed yet. The notice after join takes those in.
        done = true;
    });
    int lastSeen = 0;
    while (!done) {
        TellRowsAdded();
        const int lines = list.model()->rowCount();
        ASSERT_GE(lines, lastSeen);
        lastSeen = lines;
        if (lines > 2) {
            // The newest listed line is complete: its values are those written for it.
            const int i = lines - 3;
            // The newest line has index lines - 1 and holds i = lines - 3: with 10 lines, row 9
            // shows i = 7.
            EXPECT_EQ(Cell(list, lines - 1, 1), QString::fromStdString(document.FormatNumber(i)));
            EXPECT_EQ(Cell(list, lines - 1, 3), QString::number(i));
        }
    }
    writer.join();
    TellRowsAdded();
    EXPECT_EQ(list.model()->rowCount(), 20002);
}

TEST_F(ListViewTest, OpensOnAMillionRowsWithoutCopyingThem)
{
    LoadOscillator();
    SDataSet& dataSet = *document.CurrentDataSet();
    // The last row, i = 999999, has the time 999.999 and the discrete state 999999 % 5 = 4, which
    // the cells are compared with below.
    for (int i = 0; i < 1000000; ++i) {
        const double row[3] = {i * 0.001, std::sin(i * 0.001), std::cos(i * 0.001)};
        dataSet.AppendRow(row, i % 5);
    }
    document.SetCurrentDataSet(0);
    CQuorvaListView list(document);
    list.resize(500, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.model()->rowCount(), 1000000);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.rowAt(list.viewport()->height() - 2), 999999);
    EXPECT_EQ(Cell(list, 999999, 0), "999.999");
    EXPECT_EQ(Cell(list, 999999, 3), "4");
    list.scrollToTop();
    EXPECT_EQ(list.rowAt(1), 0);
}

TEST_F(ListViewTest, FollowingTheTimeCursorSelectsAndShowsItsRowAndIsKept)
{
    RunOscillator();
    CQuorvaListView list(document);
    list.resize(400, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_FALSE(list.FollowsTimeCursor());  // off by default
    EXPECT_TRUE(list.actions().contains(list.FollowTimeCursorAction()));
    const int before = list.verticalScrollBar()->value();
    document.SetTimeIndex(5);
    EXPECT_EQ(list.verticalScrollBar()->value(), before);
    EXPECT_FALSE(list.selectionModel()->isRowSelected(5, QModelIndex()));

    // Switching it on selects the cursor's present row, 5, without waiting for the next move.
    list.FollowTimeCursorAction()->trigger();
    EXPECT_TRUE(list.FollowsTimeCursor());
    EXPECT_TRUE(list.selectionModel()->isRowSelected(5, QModelIndex()));
    // The jumps go down, up and down again by more rows than a list 200 pixels high can show, so a
    // list that stood still would fail.
    for (int row : {150, 20, 190}) {
        document.SetTimeIndex(row);
        EXPECT_TRUE(list.selectionModel()->isRowSelected(row, QModelIndex())) << row;
        const QRect shown = list.visualRect(list.model()->index(row, 0));
        EXPECT_TRUE(list.viewport()->rect().contains(shown.center())) << row;
    }
    // A new list view follows as the last one was set.
    EXPECT_EQ(host.Settings().ReadInt("Settings", "FollowTimeCursor"), 1);
    CQuorvaListView second(document);
    EXPECT_TRUE(second.FollowsTimeCursor());
    list.FollowTimeCursorAction()->trigger();
    EXPECT_EQ(host.Settings().ReadInt("Settings", "FollowTimeCursor"), 0);
}

TEST_F(ListViewTest, TheRowsOfEventsHaveABackgroundOfTheirOwn)
{
    LoadOscillator();
    AppendRows(6);
    document.CurrentDataSet()->events.Append({3, 0.15, 1, 7, 7, SRunEventKind::Event});
    CQuorvaListView list(document);
    TellRowsAdded();
    for (int row = 0; row < 6; ++row) {
        const QVariant background = list.model()->data(list.model()->index(row, 1), Qt::BackgroundRole);
        // An invalid QVariant leaves the background to the view's default, so just row 3 may
        // return a valid one.
        EXPECT_EQ(background.isValid(), row == 3) << row;
    }
    // Records added later are seen too.
    document.CurrentDataSet()->events.Append({5, 0.25, 0, 7, 7, SRunEventKind::Guard});
    // No notice was sent after the append, so the model has to consult the events when asked for a
    // background. A Guard record marks its row as an Event one does.
    EXPECT_TRUE(list.model()->data(list.model()->index(5, 0), Qt::BackgroundRole).isValid());
}

} // namespace
} // namespace kinovo::test
