// The run's timeline in the window: event marks on the playback slider and the Next Event
// and Previous Event commands of the Animation menu and the controller bar.

#include "AppHarness.h"

#include "app/PlaybackSlider.h"
#include "simulation/DataSet.h"
#include "simulation/Simulation.h"
#include "views/ListView.h"
#include "views/PlotView.h"
#include "app/dialogs/ComparisonTable.h"
#include "app/dialogs/DataSetDialog.h"
#include "render/CQuorva3DView.h"

#include <QInputDialog>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <QMdiArea>
#include <QMdiSubWindow>

#include <QImage>
#include <QToolBar>

using namespace kinovo;

namespace {

// Runs simulations in the main window and checks what is made of the results: marks and commands
// that follow a run's events, views that follow the time cursor, and one DataSet compared with
// another. RunBall supplies a run with events; EventRows then gives the rows to expect, Row the
// cursor's row, and MarkPixels finds the marks in the slider's picture. The comparison tests run
// the example twice from different start states instead. A run must have ended before its rows or
// events are read, and a modal dialog needs its timer set before the command that opens it.
class TimelineWindowTest : public AppTest {
protected:
    // The bouncing ball FMU run to its end: bounces, then the step-size guard.
    void RunBall()
    {
        Trigger(cmd::FileNew);
        prompts->fileAnswers.push_back(QStringLiteral(KINOVO_FIXTURE_LIBS "/bouncing_ball.fmu"));
        Trigger(cmd::LoadSimulation);
        ASSERT_TRUE(Document()->HasSimulation());
        // No start answer is given, since a freshly loaded simulation has no stored run that Start
        // would have to ask about.
        RunToEnd(std::nullopt);
        // The tests index the second event and the last but one, so they depend on this minimum.
        ASSERT_GE(Document()->CurrentDataSet()->events.Size(), 3u);
    }

    int Row() const { return static_cast<int>(Document()->timeIndex); }

    std::vector<int> EventRows() const
    {
        // One entry for each record, in the order recorded. The test that steps through the events
        // needs these rows to rise without repeats, as each Next Event must land on the following
        // entry.
        std::vector<int> rows;
        for (const SRunEvent& record : Document()->CurrentDataSet()->events.Records()) {
            rows.push_back(static_cast<int>(record.row));
        }
        return rows;
    }
};

// Pixels of the marks' colour in a column of the slider's picture.
int MarkPixels(const QImage& picture, int x)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const QColor colour = picture.pixelColor(x, y);
        // The comparison counts as 0 or 1. A pixel of (200, 90, 20) is counted, a grey of (128,
        // 128, 128) is not, and the ranges leave room for blended edges.
        count += colour.red() > 180 && colour.green() > 60 && colour.green() < 120 && colour.blue() < 40;
    }
    return count;
}

} // namespace

TEST_F(TimelineWindowTest, TheSliderMarksEveryEventRow)
{
    RunBall();
    CPlaybackSlider& slider = *Frame().PlaybackSlider();
    // Marks are rows of the DataSet, while MarkColumns below are x positions in the widget, which
    // serve directly as columns of the grabbed picture.
    EXPECT_EQ(slider.Marks(), EventRows());
    const std::vector<int> columns = slider.MarkColumns();
    ASSERT_FALSE(columns.empty());
    const QImage picture = slider.grab().toImage();
    for (int x : columns) {
        EXPECT_GT(MarkPixels(picture, x), 2) << "at x = " << x;
    }
    // Away from the marks there is none of their colour.
    int far = -1;
    for (int x = 2; x < picture.width() - 2 && far < 0; ++x) {
        // Takes the first column more than two pixels from every mark, since a mark is wider than
        // its centre column. With a mark at 3, columns 2 to 5 are passed over and 6 is taken.
        if (std::all_of(columns.begin(), columns.end(), [&](int c) { return std::abs(c - x) > 2; })) {
            far = x;
        }
    }
    // Fails if the marks leave no free column, in which case the colour check after it would have
    // no place to look.
    ASSERT_GE(far, 0);
    EXPECT_EQ(MarkPixels(picture, far), 0);
    Screenshot(QStringLiteral("timeline-slider-marks"));

    // A new project shows none.
    Document()->SetModifiedFlag(false);
    Trigger(cmd::FileNew);
    // The slider belongs to the frame, so the reference outlives the old document.
    EXPECT_TRUE(slider.Marks().empty());
}

TEST_F(TimelineWindowTest, NextAndPreviousEventMoveTheCursorFromTheMenuAndTheBar)
{
    RunBall();
    const std::vector<int> rows = EventRows();
    EXPECT_EQ(Frame().Action(cmd::NextEvent)->shortcut(), QKeySequence(QStringLiteral("Ctrl+F7")));
    EXPECT_EQ(Frame().Action(cmd::PreviousEvent)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F7")));
    // The bar is the slider's parent widget, and it holds the same actions as the menu.
    const QList<QAction*> barActions = Frame().PlaybackSlider()->parentWidget()->actions();
    EXPECT_TRUE(barActions.contains(Frame().Action(cmd::NextEvent)));
    EXPECT_TRUE(barActions.contains(Frame().Action(cmd::PreviousEvent)));

    Trigger(cmd::GotoBeginning);
    // At the first row there is no event further back.
    EXPECT_FALSE(Enabled(cmd::PreviousEvent));
    // Steps through the events one by one. The command must be on before each step and go off
    // after the last, and the slider has to move along with the document's cursor.
    for (int row : rows) {
        ASSERT_TRUE(Enabled(cmd::NextEvent));
        Trigger(cmd::NextEvent);
        EXPECT_EQ(Row(), row);
        EXPECT_EQ(Frame().PlaybackSlider()->value(), row);
    }
    EXPECT_FALSE(Enabled(cmd::NextEvent));
    Screenshot(QStringLiteral("timeline-last-event"));
    Trigger(cmd::PreviousEvent);
    // From the last event back to the one before it; RunBall's minimum of three events keeps the
    // index valid.
    EXPECT_EQ(Row(), rows[rows.size() - 2]);
    EXPECT_TRUE(Enabled(cmd::NextEvent));
    MenuScreenshots(QStringLiteral("timeline-menu"));
}

TEST_F(TimelineWindowTest, CheckAccuracyRunsAgainAndWritesTheVerdictToTheLog)
{
    OpenExample();
    EXPECT_FALSE(Enabled(cmd::CheckAccuracy));  // nothing run yet
    RunToEnd();
    ASSERT_TRUE(Enabled(cmd::CheckAccuracy));
    Trigger(cmd::CheckAccuracy);
    // The check makes a run of its own, so both the controller and the check itself must have
    // finished before the report is read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Document()->ControllerIdle() && !Document()->AccuracyCheckRunning(); },
                                20000));
    ASSERT_TRUE(Document()->LastAccuracyReport().has_value());
    const QString verdict = QString::fromStdString(Document()->LastAccuracyReport()->verdict);
    EXPECT_TRUE(verdict.startsWith("resolved: ")) << verdict.toStdString();
    // The verdict may reach the log list later than the report, so the event loop is given time to
    // bring it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return LogLines().contains(verdict); }, 5000));
    // The repeated run is kept as a DataSet of its own beside the one that was checked.
    EXPECT_EQ(Document()->Simulation()->dataSets.size(), 2u);
    Screenshot(QStringLiteral("timeline-accuracy-check"));
    Document()->SetModifiedFlag(false);
}

TEST_F(TimelineWindowTest, TheListFollowsNextEventAndShowsTheEventRows)
{
    RunBall();
    Trigger(cmd::NewListView);
    auto* list = qobject_cast<CQuorvaListView*>(Frame().MdiArea()->currentSubWindow()->widget());
    ASSERT_NE(list, nullptr);
    // Following is switched on before the cursor moves, because the selection checked below comes
    // from those moves.
    list->FollowTimeCursorAction()->trigger();
    Trigger(cmd::GotoBeginning);
    const std::vector<int> rows = EventRows();
    Trigger(cmd::NextEvent);
    Trigger(cmd::NextEvent);
    // Two steps from the beginning reach the second event.
    ASSERT_EQ(Row(), rows[1]);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(rows[1], QModelIndex()));
    // A background of its own is what sets an event row apart in the list.
    EXPECT_TRUE(list->model()->data(list->model()->index(rows[1], 0), Qt::BackgroundRole).isValid());
    // The list has to scroll as well: a selected row outside the viewport would not be seen.
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(rows[1], 0)).center()));
    Screenshot(QStringLiteral("timeline-list-follows"));
    list->FollowTimeCursorAction()->trigger();
    Document()->SetModifiedFlag(false);
}

TEST_F(TimelineWindowTest, ThePlotWindowMarksTheEventsAndAClickMovesTheCursor)
{
    RunBall();
    Trigger(cmd::NewPlotView);
    auto* plot = qobject_cast<CQuorvaPlotView*>(Frame().MdiArea()->currentSubWindow()->widget());
    ASSERT_NE(plot, nullptr);
    plot->SetVariableShown("h", true);
    plot->SetVariableShown("solver.step_size", true);
    // The picture carries one time for each recorded event.
    EXPECT_EQ(plot->Picture().eventTimes.size(), Document()->CurrentDataSet()->events.Size());
    CPlotCanvas& canvas = plot->Canvas();
    const QRect area = kinovo::PlotArea(canvas.rect());
    // A click half way across the plot area, not the whole canvas, should mean the middle of the
    // time range.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(area.left() + area.width() / 2, area.center().y()));
    const kinovo::PlotRange range = plot->Picture().range;
    const double t = Document()->CurrentDataSet()->rows[static_cast<std::size_t>(Row())][0];
    // The cursor can only stand on a stored row, so the clicked time is met approximately. The
    // second term is the time covered by one pixel: with a range of 3 over 600 pixels the
    // tolerance is 0.02 + 0.005.
    EXPECT_NEAR(t, (range.t0 + range.t1) / 2, 0.02 + (range.t1 - range.t0) / area.width());
    Screenshot(QStringLiteral("timeline-plot-events"));
    Document()->SetModifiedFlag(false);
}

TEST_F(TimelineWindowTest, CompareWithCurrentThenTheComparisonTableListsEveryState)
{
    OpenExample();
    RunToEnd();
    // The cursor goes back to the start before the edit, so that both runs begin at the same time
    // and differ in the first state alone.
    Document()->SetTimeIndex(0);
    Document()->Simulation()->state[1] += 0.2;  // the second run starts further out
    Document()->valuesEdited = true;
    RunToEnd(StartAnswer::CreateNewDataSet);
    ASSERT_EQ(Document()->Simulation()->dataSets.size(), 2u);
    // Two DataSets are not enough; a reference must be chosen first.
    EXPECT_FALSE(Enabled(cmd::ComparisonTable));
    {
        // The dialog is used without being executed, so its button can be clicked directly, and
        // the block destroys it before the window is checked.
        CDataSetDialog dialog(*Document(), &Frame());
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("dataSets"));
        ASSERT_NE(list, nullptr);
        list->setCurrentItem(list->topLevelItem(0));
        auto* compare = dialog.findChild<QPushButton*>(QStringLiteral("compare"));
        ASSERT_NE(compare, nullptr);
        QTest::mouseClick(compare, Qt::LeftButton);
    }
    ASSERT_EQ(Document()->ReferenceDataSet(), Document()->Simulation()->dataSets[0].get());
    ASSERT_TRUE(Enabled(cmd::ComparisonTable));
    // The plot window draws the difference on request.
    Trigger(cmd::NewPlotView);
    auto* plot = qobject_cast<CQuorvaPlotView*>(Frame().MdiArea()->currentSubWindow()->widget());
    ASSERT_NE(plot, nullptr);
    plot->SetVariableShown("phi", true);
    plot->SetDifferenceShown(true);
    const auto& curves = plot->Picture().curves;
    EXPECT_TRUE(std::any_of(curves.begin(), curves.end(), [](const kinovo::PlotCurve& curve) {
        // The label has a real minus sign, U+2212, and counts DataSets from 1, so index 0 is
        // "DataSet 1".
        return curve.label == QString::fromUtf8("phi \u2212 DataSet 1");
    }));
    Screenshot(QStringLiteral("timeline-difference-plot"));
    bool shown = false;
    // The timer fires in the event loop of the modal table, which Trigger enters further down. If
    // the cast fails, the assertion leaves only the lambda, and the flag stays false for the check
    // after Trigger.
    QTimer::singleShot(0, [&] {
        auto* table = qobject_cast<CComparisonTable*>(QApplication::activeModalWidget());
        ASSERT_NE(table, nullptr);
        shown = true;
        // One line for each of the two pendulum states; time is not listed.
        EXPECT_EQ(table->Table()->rowCount(), 2);
        EXPECT_EQ(table->Table()->item(0, 0)->text(), "phi");
        EXPECT_GT(table->Table()->item(0, 1)->text().toDouble(), 0.0);
        const QString folder = qEnvironmentVariable("KINOVO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            table->grab().save(QDir(folder).filePath(QStringLiteral("timeline-comparison-table.png")));
        }
        // Ends the modal loop, without which Trigger would not return.
        table->reject();
    });
    Trigger(cmd::ComparisonTable);
    EXPECT_TRUE(shown);
    Document()->SetModifiedFlag(false);
}

// Simulation > Compare With... chooses the reference from a list of the DataSets (or
// None); the animation view then draws the reference's pendulum as a ghost.
TEST_F(TimelineWindowTest, CompareWithChoosesTheReferenceAndTheAnimationViewDrawsItsGhost)
{
    OpenExample();
    auto* view = qobject_cast<CQuorva3DView*>(Frame().CurrentViewWindow()->widget());
    ASSERT_NE(view, nullptr);
    RunToEnd();
    Document()->SetTimeIndex(0);
    Document()->Simulation()->state[1] += 0.8;  // the second run swings further out
    Document()->valuesEdited = true;
    RunToEnd(StartAnswer::CreateNewDataSet);
    ASSERT_EQ(Document()->Simulation()->dataSets.size(), 2u);
    ASSERT_TRUE(Enabled(cmd::CompareWith));
    Document()->SetTimeIndex(10);
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->HasRenderer(); }, 5000));
    // The picture without a ghost, taken with the cursor already on row 10. The cursor is not
    // moved again, so later differences come from the reference alone.
    const QImage plain = view->RenderedFrame();
    auto choose = [&](int item) {
        bool asked = false;
        // The item is captured by value, the flag by reference, which holds because the timer
        // fires while Trigger is still running inside this lambda.
        QTimer::singleShot(0, [&, item] {
            auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(input, nullptr);
            asked = true;
            // "None" and the two DataSets, so item 1 is the first DataSet and item 0 clears the
            // reference.
            EXPECT_EQ(input->comboBoxItems().size(), 3);
            EXPECT_EQ(input->comboBoxItems().front(), "None");
            input->setTextValue(input->comboBoxItems().at(item));
            input->accept();
        });
        Trigger(cmd::CompareWith);
        EXPECT_TRUE(asked);
    };
    choose(1);
    ASSERT_EQ(Document()->ReferenceDataSet(), Document()->Simulation()->dataSets[0].get());
    EXPECT_TRUE(Enabled(cmd::ComparisonTable));
    EXPECT_FALSE(view->RenderedFrame() == plain) << "the first run's pendulum as a ghost";
    Screenshot(QStringLiteral("ghosts-animation-view"));
    choose(0);
    EXPECT_EQ(Document()->ReferenceDataSet(), nullptr);
    // Removing the reference must restore the earlier picture pixel for pixel.
    EXPECT_TRUE(view->RenderedFrame() == plain);
    Document()->SetModifiedFlag(false);
}
