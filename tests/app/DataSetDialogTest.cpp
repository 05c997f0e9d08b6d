// The DataSets dialog over a document with a three-parameter simulation: the report
// list, deleting, clearing, commenting, choosing, and what the document then holds.

#include "AppTestSupport.h"

#include "app/dialogs/DataSetComment.h"
#include "app/dialogs/DataSetDialog.h"
#include "document/HeadlessHost.h"
#include "document/QuorvaDoc.h"
#include "simulation/DataSet.h"
#include "simulation/Simulation.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

using kinovo::test::ButtonWithText;
using kinovo::test::ModalWatch;
using kinovo::test::PromptRecorder;

// Drives the data set dialog as a user would and checks both the list it shows and the document
// behind it. The fixture loads a simulation, swaps its data sets for three known ones with the
// last one current, and registers a view that records the hints the document sends. Some tests
// build the dialog directly; those that close it from inside go through RunDataSetDialog, with a
// ModalWatch made beforehand to act during the blocking call. Questions go to the prompt recorder,
// which answers them and keeps their text for the checks.
class HintRecorder : public DocumentView {
public:
    void OnUpdate(CQuorvaDoc&, int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// The three data sets have 11, 0 and 3 rows and the last is current, so the statuses Used, Empty
// and Current all appear in one list.
class DataSetDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document.OnLoadSimulation(std::string(KINOVO_FIXTURES) + "/document/oscillator_extra_param.dyn"));
        SSimulation& simulation = *document.Simulation();
        // AddDataSet builds its data sets for three parameters and the value lists below have
        // three entries, so a fixture with another count must stop here.
        ASSERT_EQ(simulation.paramNames.size(), 3u);
        simulation.dataSets.clear();
        AddDataSet("first", {1.0, 2.5, 0.0}, 0.0, 0.1, 11);
        AddDataSet("empty one", {0.0, 0.0, 0.0}, 0.0, 0.05, 0);
        AddDataSet("third", {3.0, 4.0, 5.0}, 2.0, 0.5, 3);
        document.SetCurrentDataSet(2);
        // Added last, so that the hints caused by this setup are not recorded and a test can
        // expect an empty list when nothing has happened.
        document.AddView(&view);
    }
    // The view is declared after the document and is therefore destroyed first; without this the
    // document would still refer to it.
    void TearDown() override { document.RemoveView(&view); }

    // Appends a data set with `rows` evenly spaced times. Its final time is that of the last row,
    // not tStart + rows * dt: 11 rows from 0.0 in steps of 0.1 end at 1.0, and 3 rows from 2.0 in
    // steps of 0.5 end at 3.0.
    void AddDataSet(const std::string& comment, const std::vector<double>& params, double tStart, double dt, int rows)
    {
        SSimulation& simulation = *document.Simulation();
        auto dataSet = std::make_unique<SDataSet>(3, static_cast<int>(simulation.stateNames.size()));
        dataSet->SetComment(comment);
        dataSet->params = params;
        dataSet->dt = dt;
        std::vector<double> row(simulation.stateNames.size(), 0.0);
        for (int j = 0; j < rows; ++j) {
            // Column 0 holds the time; the other columns stay 0, as these tests look at no state
            // values.
            row[0] = tStart + j * dt;
            dataSet->AppendRow(row.data(), 0);
        }
        simulation.dataSets.push_back(std::move(dataSet));
    }

    // The comments stand for the data sets' identity: comparing the whole list shows which ones
    // are left and in what order.
    std::vector<std::string> Comments() const
    {
        std::vector<std::string> comments;
        for (const auto& dataSet : document.Simulation()->dataSets) {
            comments.push_back(dataSet->comment);
        }
        return comments;
    }

    static QTreeWidget* List(QWidget* dialog) { return dialog->findChild<QTreeWidget*>("dataSets"); }
    static QStringList Column(QWidget* dialog, int column)
    {
        QStringList texts;
        QTreeWidget* list = List(dialog);
        for (int line = 0; line < list->topLevelItemCount(); ++line) {
            texts << list->topLevelItem(line)->text(column);
        }
        return texts;
    }
    // As a click on the line: it alone is selected.
    static void Select(QWidget* dialog, int line) { List(dialog)->setCurrentItem(List(dialog)->topLevelItem(line)); }
    // `text` is the full label with its ampersand, because ButtonWithText compares for equality.
    // If the button is missing, ASSERT_NE fails the test but returns only from this helper, so the
    // caller carries on.
    static void Click(QWidget* dialog, const char* text)
    {
        QPushButton* button = ButtonWithText(dialog, QString::fromLatin1(text));
        ASSERT_NE(button, nullptr) << text;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The order counts: the document is built on the host, so the host has to be constructed
    // before it and destroyed after it.
    HeadlessHost host;
    CQuorvaDoc document{host};
    HintRecorder view;
    PromptRecorder prompts;
};

TEST_F(DataSetDialogTest, ColumnsAreStatusCommentEachParameterThenTheThreeTimes)
{
    CDataSetDialog dialog(document);
    EXPECT_EQ(dialog.windowTitle(), "DataSets");
    QTreeWidget* list = List(&dialog);
    QStringList titles;
    std::vector<int> widths;
    for (int column = 0; column < list->columnCount(); ++column) {
        titles << list->headerItem()->text(column);
        widths.push_back(list->columnWidth(column));
        // The alignment may also carry a vertical flag; the mask leaves only the horizontal part
        // to compare.
        const auto horizontal = Qt::Alignment(list->headerItem()->textAlignment(column)) & Qt::AlignHorizontal_Mask;
        EXPECT_EQ(horizontal, column < 2 ? Qt::AlignLeft : Qt::AlignRight) << column;
    }
    EXPECT_EQ(titles, (QStringList{"Status", "Comment", "k", "m", "d", "tStart", "tDelta", "tFinal"}));
    EXPECT_EQ(widths, (std::vector<int>{60, 120, 60, 60, 60, 60, 60, 60}));
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    kinovo::test::SaveScreenshot(&dialog, "datasets");
}

// An empty data set shows only its status and comment. Its parameters exist, all 0.0, but their
// cells stay blank, as do the three times.
TEST_F(DataSetDialogTest, EachLineShowsItsStatusCommentAndForUsedDataSetsTheirValues)
{
    CDataSetDialog dialog(document);
    EXPECT_EQ(dialog.ChosenDataSet(), 2u);
    EXPECT_EQ(Column(&dialog, 0), (QStringList{"Used", "Empty", "Current"}));
    EXPECT_EQ(Column(&dialog, 1), (QStringList{"first", "empty one", "third"}));
    EXPECT_EQ(Column(&dialog, 2), (QStringList{"1.000", "", "3.000"}));
    EXPECT_EQ(Column(&dialog, 3), (QStringList{"2.500", "", "4.000"}));
    EXPECT_EQ(Column(&dialog, 4), (QStringList{"0.000", "", "5.000"}));
    EXPECT_EQ(Column(&dialog, 5), (QStringList{"0.000", "", "2.000"}));
    EXPECT_EQ(Column(&dialog, 6), (QStringList{"0.100", "", "0.500"}));
    // The last row's time: 0.0 + 10 * 0.1 = 1.0 for the first data set and 2.0 + 2 * 0.5 = 3.0 for
    // the third.
    EXPECT_EQ(Column(&dialog, 7), (QStringList{"1.000", "", "3.000"}));
    const auto cell = Qt::Alignment(List(&dialog)->topLevelItem(0)->textAlignment(7)) & Qt::AlignHorizontal_Mask;
    EXPECT_EQ(cell, Qt::AlignRight);
}

TEST_F(DataSetDialogTest, NumbersFollowTheProjectsPrecision)
{
    document.SetPrecision(0);
    CDataSetDialog dialog(document);
    // 2.5 lies exactly halfway and is rounded to the even neighbour, hence 2 and not 3.
    EXPECT_EQ(Column(&dialog, 3), (QStringList{"2", "", "4"}));
    EXPECT_EQ(Column(&dialog, 7), (QStringList{"1", "", "3"}));
}

TEST_F(DataSetDialogTest, SaveAndLoadAreAlwaysDisabled)
{
    CDataSetDialog dialog(document);
    ASSERT_NE(ButtonWithText(&dialog, "S&ave...."), nullptr);
    ASSERT_NE(ButtonWithText(&dialog, "&Load..."), nullptr);
    EXPECT_FALSE(ButtonWithText(&dialog, "S&ave....")->isEnabled());
    EXPECT_FALSE(ButtonWithText(&dialog, "&Load...")->isEnabled());
    EXPECT_TRUE(ButtonWithText(&dialog, "&Delete...")->isEnabled());
}

TEST_F(DataSetDialogTest, DeletingTheCurrentDataSetMakesTheLastOneChosenAndCurrentAfterClosing)
{
    // The watch has to exist before RunDataSetDialog is called: that call returns only once the
    // dialog is closed, and the watch's timer fires inside the dialog's own event loop.
    ModalWatch watch([&](QWidget* dialog) {
        Select(dialog, 2);
        Click(dialog, "&Delete...");
        EXPECT_EQ(Column(dialog, 0), (QStringList{"Used", "Current"}));
        // Drops the hints of the deletion, so that those checked at the end can come only from
        // closing.
        view.hints.clear();
        Click(dialog, "&Close");
    });
    RunDataSetDialog(document, nullptr);
    ASSERT_TRUE(watch.Ran());
    EXPECT_EQ(prompts.questions, QStringList{kinovo::texts::confirmDelete});
    EXPECT_EQ(Comments(), (std::vector<std::string>{"first", "empty one"}));
    EXPECT_EQ(document.Simulation()->currentDataSet, 1u);
    EXPECT_TRUE(document.IsModified());
    // Already current since the deletion: closing changes nothing more.
    EXPECT_TRUE(view.hints.empty());
}

// The chosen data set is still "third", but its index falls from 2 to 1 because a line above it
// went. Dialog and document must both follow, or they would point past the end of the two that
// remain.
TEST_F(DataSetDialogTest, DeletingALineAboveTheChosenOneKeepsTheSameDataSetChosenAndTellsTheViews)
{
    CDataSetDialog dialog(document);
    dialog.show();
    Select(&dialog, 0);
    Click(&dialog, "&Delete...");
    EXPECT_EQ(Comments(), (std::vector<std::string>{"empty one", "third"}));
    EXPECT_EQ(dialog.ChosenDataSet(), 1u);
    EXPECT_EQ(document.Simulation()->currentDataSet, 1u);
    EXPECT_EQ(Column(&dialog, 0), (QStringList{"Empty", "Current"}));
    ASSERT_FALSE(view.hints.empty());
    EXPECT_EQ(view.hints.back(), HintRowsChanged);
}

TEST_F(DataSetDialogTest, CancellingTheQuestionDeletesNothing)
{
    // Stands for Cancel. With no scripted answer the recorder would say OK and the data set would
    // go.
    prompts.answers = {false};
    CDataSetDialog dialog(document);
    dialog.show();
    Select(&dialog, 0);
    Click(&dialog, "&Delete...");
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(Comments().size(), 3u);
    EXPECT_FALSE(document.IsModified());
    EXPECT_TRUE(view.hints.empty());
}

TEST_F(DataSetDialogTest, TheCurrentDataSetsLineIsSelectedAtOnceAndDeleteActsOnIt)
{
    ModalWatch watch([&](QWidget* dialog) {
        const QList<QTreeWidgetItem*> selected = List(dialog)->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(List(dialog)->indexOfTopLevelItem(selected.front()), 2);
        EXPECT_EQ(List(dialog)->currentItem(), selected.front());
        Click(dialog, "&Delete...");
        // The line chosen after the deletion is the selected one again.
        ASSERT_EQ(List(dialog)->selectedItems().size(), 1);
        EXPECT_EQ(List(dialog)->indexOfTopLevelItem(List(dialog)->selectedItems().front()), 1);
        Click(dialog, "&Close");
    });
    RunDataSetDialog(document, nullptr);
    ASSERT_TRUE(watch.Ran());
    EXPECT_EQ(prompts.questions, QStringList{kinovo::texts::confirmDelete});
    EXPECT_EQ(Comments(), (std::vector<std::string>{"first", "empty one"}));
}

TEST_F(DataSetDialogTest, LongValuesAndCommentsWidenTheirColumnsInsteadOfBeingCut)
{
    // Two rows from 99990.0 in steps of 10.0 give a final time of 100000.000, too wide for the 60
    // pixels its column starts with.
    AddDataSet("a comment far longer than the column it starts in", {1.0, 2.0, 3.0}, 99990.0, 10.0, 2);
    CDataSetDialog dialog(document);
    dialog.show();
    QTreeWidget* list = List(&dialog);
    QTreeWidgetItem* line = list->topLevelItem(3);
    ASSERT_EQ(line->text(7), "100000.000");
    // The comment, tStart and tFinal columns, the ones this data set fills with long text. The
    // width must exceed the bare text width, not just equal it.
    for (int column : {1, 5, 7}) {
        const int needed = list->fontMetrics().horizontalAdvance(line->text(column));
        EXPECT_GT(list->columnWidth(column), needed) << column;
    }
    EXPECT_EQ(list->columnWidth(0), 60);  // a short column keeps its width
    EXPECT_EQ(list->columnWidth(2), 60);
    kinovo::test::SaveScreenshot(&dialog, "datasets-wide-values");
}

TEST_F(DataSetDialogTest, WithoutASelectedLineDeleteAndCommentDoNothing)
{
    CDataSetDialog dialog(document);
    dialog.show();
    // This clears the selection but leaves the list's current item in place, so the buttons have
    // to go by the selection to pass.
    List(&dialog)->clearSelection();
    Click(&dialog, "&Delete...");
    Click(&dialog, "Co&mment");
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(Comments().size(), 3u);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DataSetDialogTest, TheOnlyDataSetIsClearedInsteadOfDeletedAfterItsOwnQuestion)
{
    // Leaves only "first". The current index was 2 and would now lie past the end, so it is set to
    // 0 before the dialog reads it.
    document.Simulation()->dataSets.erase(document.Simulation()->dataSets.begin() + 1,
                                          document.Simulation()->dataSets.end());
    document.SetCurrentDataSet(0);
    // One answer for each of the two attempts: the first is cancelled and must keep all 11 rows,
    // the second is accepted and empties the data set.
    prompts.answers = {false, true};
    CDataSetDialog dialog(document);
    dialog.show();
    Select(&dialog, 0);
    Click(&dialog, "&Delete...");
    EXPECT_EQ(document.Simulation()->dataSets[0]->rows.size(), 11u);  // Cancel kept it
    Select(&dialog, 0);
    Click(&dialog, "&Delete...");
    EXPECT_EQ(prompts.questions, (QStringList{kinovo::texts::cannotDeleteLast, kinovo::texts::cannotDeleteLast}));
    ASSERT_EQ(document.Simulation()->dataSets.size(), 1u);
    EXPECT_TRUE(document.Simulation()->dataSets[0]->rows.empty());
    EXPECT_EQ(dialog.ChosenDataSet(), 0u);
    // Being current takes precedence over being empty: the data set has no rows now, yet its
    // status is not "Empty".
    EXPECT_EQ(Column(&dialog, 0), QStringList{"Current"});
    EXPECT_EQ(Column(&dialog, 7), QStringList{""});
    ASSERT_FALSE(view.hints.empty());
    EXPECT_EQ(view.hints.back(), HintRowsChanged);
}

TEST_F(DataSetDialogTest, CommentReplacesTheSelectedDataSetsCommentAndTellsTheViews)
{
    CDataSetDialog dialog(document);
    dialog.show();
    Select(&dialog, 1);
    // The watch is made only now, after the list dialog is up, and meets the comment dialog that
    // the click on Comment opens. That click returns once the comment dialog is closed.
    ModalWatch watch([](QWidget* modal) {
        auto* comment = qobject_cast<CDataSetComment*>(modal);
        ASSERT_NE(comment, nullptr);
        EXPECT_EQ(comment->windowTitle(), "DataSet Comment");
        auto* edit = comment->findChild<QPlainTextEdit*>("comment");
        EXPECT_EQ(edit->toPlainText(), "empty one");
        // Without selecting the old text first, the typed text would be added to "empty one"
        // instead of replacing it.
        edit->selectAll();
        QTest::keyClicks(edit, "damped, d = 0");
        kinovo::test::ClickOk(comment);
    });
    Click(&dialog, "Co&mment");
    ASSERT_TRUE(watch.Ran());
    EXPECT_EQ(Comments()[1], "damped, d = 0");
    EXPECT_EQ(Column(&dialog, 1)[1], "damped, d = 0");
    EXPECT_TRUE(document.IsModified());
    ASSERT_FALSE(view.hints.empty());
    EXPECT_EQ(view.hints.back(), HintRowsChanged);
}

TEST_F(DataSetDialogTest, CancelledCommentChangesNothing)
{
    CDataSetDialog dialog(document);
    dialog.show();
    Select(&dialog, 0);
    // Types a change before cancelling, so that the test would notice text being taken over on
    // Cancel.
    ModalWatch watch([](QWidget* modal) {
        auto* edit = modal->findChild<QPlainTextEdit*>("comment");
        edit->selectAll();
        QTest::keyClicks(edit, "changed");
        QTest::mouseClick(kinovo::test::StandardButton(modal, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    Click(&dialog, "Co&mment");
    ASSERT_TRUE(watch.Ran());
    EXPECT_EQ(Comments()[0], "first");
    EXPECT_FALSE(document.IsModified());
}

TEST_F(DataSetDialogTest, DoubleClickChoosesTheLineClosesTheDialogAndMakesItCurrent)
{
    // Any position other than 0 would do: it makes the reset to the start visible when another
    // data set becomes current.
    host.slider.position = 7;
    ModalWatch watch([&](QWidget* dialog) {
        QTreeWidget* list = List(dialog);
        // The rectangle is in the viewport's coordinates, which is why the clicks go to the
        // viewport and not to the list itself.
        const QRect line = list->visualItemRect(list->topLevelItem(0));
        // A double click as the window system delivers it: a click, then the second press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
    });
    RunDataSetDialog(document, nullptr);
    ASSERT_TRUE(watch.Ran());
    EXPECT_EQ(document.Simulation()->currentDataSet, 0u);
    EXPECT_EQ(host.slider.position, 0);
    EXPECT_EQ(document.timeIndex, 0.0f);
    ASSERT_FALSE(view.hints.empty());
    EXPECT_EQ(view.hints.back(), HintRowsChanged);
}

TEST_F(DataSetDialogTest, EscapeAfterDeletingStillLeavesAChosenDataSetCurrent)
{
    ModalWatch watch([&](QWidget* dialog) {
        Select(dialog, 2);
        Click(dialog, "&Delete...");
        // Escape rejects the dialog instead of using the Close button. The deletion stands all the
        // same, and index 1, the last one left, stays current.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    RunDataSetDialog(document, nullptr);
    ASSERT_TRUE(watch.Ran());
    EXPECT_EQ(document.Simulation()->currentDataSet, 1u);
    EXPECT_EQ(document.CurrentDataSet()->comment, "empty one");
}

TEST_F(DataSetDialogTest, WithoutASimulationTheListIsEmpty)
{
    // The fixture's document already holds a simulation, so this test needs a second one that has
    // loaded nothing, with a host of its own.
    HeadlessHost otherHost;
    CQuorvaDoc empty(otherHost);
    CDataSetDialog dialog(empty);
    dialog.show();
    EXPECT_EQ(List(&dialog)->topLevelItemCount(), 0);
    Click(&dialog, "&Delete...");
    EXPECT_TRUE(prompts.questions.isEmpty());
}

} // namespace
