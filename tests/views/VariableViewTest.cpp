/*
 * Checks the lists of states, parameters and frames, along with the number reading and text
 * shortening they use. The pure functions come first and need no document. The view tests load the
 * oscillator, put a list on the fixture's document and edit cells by simulated clicks and keys. An
 * entered text goes from the in-place editor through the delegate to the model, which reads its
 * leading number, stores it in the simulation and has the document tell its views. Closing an
 * editor is partly queued, so events must be processed before results are checked.
 */
#include "ViewsHarness.h"

#include "simulation/Simulation.h"
#include "views/EnteredNumber.h"
#include "views/FitText.h"
#include "views/ListEditView.h"
#include "views/ListView.h"
#include "views/VariableListModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QPainter>
#include <QTest>

#include <limits>
#include <thread>

namespace kinovo::test {
namespace {

TEST(EnteredNumber, ReadsTheLongestLeadingNumber)
{
    struct Case {
        const char* text;
        double value;
    };
    // Text without a leading number reads as 0, not as missing. An unfinished exponent is dropped,
    // so "1e+" gives 1, and reading stops at the first character that does not fit: "0x10" gives 0
    // and "1,5" gives 1. A value too small for a double becomes 0.
    for (const Case& c : {Case{"2.5", 2.5}, Case{"2.5xyz", 2.5}, Case{"abc", 0}, Case{"", 0}, Case{"  -1e2", -100},
                          Case{".5", 0.5}, Case{"5.", 5}, Case{"1e", 1}, Case{"1e+", 1}, Case{"+3", 3}, Case{"-", 0},
                          Case{".", 0}, Case{"0x10", 0}, Case{"inf", 0}, Case{"nan", 0}, Case{"1,5", 1},
                          Case{"-0.25e-1 m", -0.025}, Case{"1e-999", 0}, Case{"12 34", 12}}) {
        const std::optional<double> read = ReadLeadingNumber(c.text);
        // Stops here when nothing was read, because dereferencing an empty optional is undefined.
        ASSERT_TRUE(read.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*read, c.value) << c.text;
    }
    // No value is returned when the number exceeds the range of a double, about 1.8e308. Text
    // after the number makes no difference, as the next line shows.
    EXPECT_FALSE(ReadLeadingNumber("1e999").has_value());
    EXPECT_FALSE(ReadLeadingNumber("-1e400x").has_value());
}

TEST(EnteredNumber, ReadsTheLeadingIntegerOfADiscreteState)
{
    struct Case {
        const char* text;
        int value;
    };
    // Neither a decimal point nor an exponent belongs to an integer: "3.7" gives 3 without
    // rounding, and "1e3" gives 1.
    for (const Case& c : {Case{"3.7", 3}, Case{"-2", -2}, Case{"+4", 4}, Case{" 12ab", 12}, Case{"x1", 0},
                          Case{"", 0}, Case{"1e3", 1}, Case{"-", 0}}) {
        const std::optional<int> read = ReadLeadingInteger(c.text);
        ASSERT_TRUE(read.has_value()) << c.text;
        EXPECT_EQ(*read, c.value) << c.text;
    }
    // Eleven nines exceed the largest 32-bit int, 2147483647, and are refused rather than wrapped
    // or clamped.
    EXPECT_FALSE(ReadLeadingInteger("99999999999").has_value());
}

TEST(FitText, ShortensFromTheEndWithThreeDots)
{
    // The limits below are derived from this font's own metrics, so the test holds even if another
    // font is substituted.
    const QFont font("DejaVu Sans", 10);
    const QFontMetrics metrics(font);
    const QString text = "1234567.891";
    const int full = metrics.horizontalAdvance(text);
    // An empty text stays empty even with no width; the dots stand only for something cut off.
    EXPECT_EQ(FitText(metrics, "", 0), "");
    EXPECT_EQ(FitText(metrics, text, full), text);
    EXPECT_EQ(FitText(metrics, text, full + 50), text);
    // One pixel too little is enough to shorten the text. The dots count towards the width, so
    // more than one character may go.
    const QString shortened = FitText(metrics, text, full - 1);
    EXPECT_TRUE(shortened.endsWith("...")) << shortened.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shortened), full - 1);
    // The longest start that fits with the dots: one more character would not.
    const QString kept = shortened.chopped(3);
    EXPECT_TRUE(text.startsWith(kept));
    EXPECT_GT(metrics.horizontalAdvance(text.left(kept.size() + 1) + "..."), full - 1);
    // No room at all: one character is left.
    EXPECT_EQ(FitText(metrics, text, 0), "1...");
    // The result may be wider than both the limit and the text itself, because the first character
    // is always kept.
    EXPECT_EQ(FitText(metrics, "W", 0), "W...");
}

// Helpers for driving a CListEditView as a user would. The tests name their list `view`, which
// hides the fixture member of that name, so the fixture's recorder of hints is reached through
// this->view.
class VariableViewTest : public ViewTest {
protected:
    static QString Value(const CListEditView& view, int line)
    {
        // Column 1 holds the values. This is the displayed text, already formatted, not the stored
        // number.
        return view.model()->data(view.model()->index(line, 1)).toString();
    }

    void Show(CListEditView& view)
    {
        // Wide enough for both columns, 100 + 200 pixels, so that a click on a value lands inside
        // the viewport.
        view.resize(320, 200);
        view.show();
        // Cell positions and mouse clicks need a window that is really on screen. A failed ASSERT
        // leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // The in-place editor that is open, or null.
    static QLineEdit* OpenEditor(const CListEditView& view)
    {
        for (QLineEdit* editor : view.viewport()->findChildren<QLineEdit*>()) {
            // A closed editor can remain a child of the viewport until its deferred deletion, so
            // hidden ones are passed over.
            if (editor->isVisible()) {
                return editor;
            }
        }
        return nullptr;
    }

    // Clicks the cell and returns the in-place editor, or null when none opened.
    QLineEdit* ClickCell(CListEditView& view, int line, int column)
    {
        const QRect cell = view.visualRect(view.model()->index(line, column));
        // One click at the centre of a cell is the gesture that opens an editor; no double click
        // is sent.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
        return OpenEditor(view);
    }

    // Types `text` into the editor of the cell and confirms it with Return.
    void Enter(CListEditView& view, int line, const QString& text)
    {
        QLineEdit* editor = ClickCell(view, line, 1);
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits through a queued call; the closed editor goes away.
        QCoreApplication::processEvents();
        // processEvents() does not carry out deferred deletions, so they are delivered here.
        // Otherwise old editors would pile up from one edit to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(VariableViewTest, StateViewListsTimeStatesAndTheDiscreteState)
{
    LoadOscillator();
    CQuorvaStateView view(document);
    EXPECT_EQ(view.windowTitle(), "State View");
    EXPECT_EQ(view.model()->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal).toString(), "Current State");
    EXPECT_EQ(view.columnWidth(0), 100);
    EXPECT_EQ(view.columnWidth(1), 200);
    ASSERT_EQ(view.model()->rowCount(), 4);
    // The line number is also the index into the simulation's state, with the time at 0. The
    // discrete state is kept apart from that array and comes last.
    const QStringList names{"t", "x", "v", "disc. state"};
    const QStringList values{"0.000", "1.000", "0.000", "0"};
    for (int line = 0; line < 4; ++line) {
        EXPECT_EQ(view.model()->data(view.model()->index(line, 0)).toString(), names[line]);
        EXPECT_EQ(Value(view, line), values[line]);
        EXPECT_FALSE(view.model()->flags(view.model()->index(line, 0)) & Qt::ItemIsEditable);
        EXPECT_TRUE(view.model()->flags(view.model()->index(line, 1)) & Qt::ItemIsEditable);
    }
    document.UnloadSimulation();
    // The view outlives the simulation, so its model must drop the lines when the simulation goes.
    EXPECT_EQ(view.model()->rowCount(), 0);
    // Loading again rebuilds the lines; the columns keep their widths.
    LoadOscillator();
    EXPECT_EQ(view.model()->rowCount(), 4);
    EXPECT_EQ(view.columnWidth(0), 100);
    EXPECT_EQ(view.columnWidth(1), 200);
}

TEST_F(VariableViewTest, ParamViewListsTheParameters)
{
    LoadOscillator();
    CQuorvaParamView view(document);
    EXPECT_EQ(view.windowTitle(), "Parameter View");
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal).toString(), "Current Parameter");
    ASSERT_EQ(view.model()->rowCount(), 2);
    EXPECT_EQ(view.model()->data(view.model()->index(1, 0)).toString(), "m");
    EXPECT_EQ(Value(view, 1), "1.000");
}

TEST_F(VariableViewTest, EditedTextBecomesTheValueByTheLeadingNumberRule)
{
    LoadOscillator();
    CQuorvaStateView view(document);
    Show(view);
    struct Case {
        int line;
        const char* text;
        double stored;
    };
    for (const Case& c : {Case{1, "abc", 0.0}, Case{1, "2.5kg", 2.5}, Case{2, "-1e1", -10.0}, Case{0, "3", 3.0}}) {
        // Flags, modified state and hints are reset for each case, so that an earlier edit cannot
        // satisfy the checks of a later one.
        document.valuesEdited = false;
        document.SetModifiedFlag(false);
        this->view.hints.clear();
        Enter(view, c.line, c.text);
        EXPECT_DOUBLE_EQ(document.Simulation()->state[static_cast<std::size_t>(c.line)], c.stored) << c.text;
        EXPECT_TRUE(document.valuesEdited) << c.text;
        EXPECT_TRUE(document.IsModified()) << c.text;
        // UpdateVariables ran: the variable table holds the new value, views were told.
        EXPECT_DOUBLE_EQ(document.VariableTable()[2 + static_cast<std::size_t>(c.line)].value, c.stored) << c.text;
        // One edit sends exactly one hint, so the views are not refreshed twice.
        EXPECT_EQ(this->view.Count(HintValuesChanged), 1) << c.text;
        // -1 means that no cell is being edited. The selection and the current index are cleared
        // as well, leaving the list as if untouched.
        EXPECT_EQ(view.EditColumn(), -1);
        EXPECT_TRUE(view.selectionModel()->selectedIndexes().isEmpty());
        EXPECT_FALSE(view.currentIndex().isValid());
    }
    // The last edit of this line was "2.5kg"; the display comes back in the number format, with
    // three decimals.
    EXPECT_EQ(Value(view, 1), "2.500");
    // The discrete state reads an integer: 3.7 stores 3.
    Enter(view, 3, "3.7");
    EXPECT_EQ(document.Simulation()->discState, 3);
    EXPECT_EQ(Value(view, 3), "3");
    // After an edit Continue asks first; moving to a frame clears it.
    EXPECT_TRUE(document.ContinueAsksFirst());
}

// In a list narrower than its columns an edit scrolls to the value; when it ends, the
// list is back at its first column, names in view.
TEST_F(VariableViewTest, ANarrowListScrollsBackToTheNamesAfterAnEdit)
{
    LoadOscillator();
    CQuorvaParamView view(document);
    // Only 160 pixels for columns of 100 + 200, so the list has to scroll sideways.
    view.resize(160, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QScrollBar* sideways = view.horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the columns are wider than the view";
    // Confirming and cancelling close the editor in different ways, and both must bring the list
    // back.
    for (const bool confirm : {true, false}) {
        QLineEdit* editor = ClickCell(view, 0, 1);
        ASSERT_NE(editor, nullptr);
        view.scrollTo(view.model()->index(0, 1));  // as a keyboard edit of the far column does
        // Moves to the far right end, so that returning to the minimum is a real change and not
        // the starting position.
        sideways->setValue(sideways->maximum());
        editor->setText("4");
        QTest::keyClick(editor, confirm ? Qt::Key_Return : Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(sideways->value(), sideways->minimum()) << (confirm ? "confirmed" : "cancelled");
    }
    EXPECT_DOUBLE_EQ(document.Simulation()->params[0], 4.0);
}

TEST_F(VariableViewTest, ParametersAreEditedTheSameWay)
{
    LoadOscillator();
    CQuorvaParamView view(document);
    Show(view);
    Enter(view, 0, "4.25 N/m");
    EXPECT_DOUBLE_EQ(document.Simulation()->params[0], 4.25);
    EXPECT_TRUE(document.valuesEdited);
    EXPECT_EQ(Value(view, 0), "4.250");
}

TEST_F(VariableViewTest, InfiniteEntryIsRefusedWithALogLine)
{
    LoadOscillator();
    CQuorvaStateView view(document);
    Show(view);
    Enter(view, 1, "1e999");
    // The refused entry leaves the loaded value in place; it is neither set to infinity nor to 0.
    EXPECT_DOUBLE_EQ(document.Simulation()->state[1], 1.0);
    EXPECT_FALSE(document.valuesEdited);
    EXPECT_TRUE(log.Has("Value of x not changed: \"1e999\" is not a finite number"));
    // This number is finite as a double but too large for an int. The discrete state refuses it
    // with the same message.
    Enter(view, 3, "12345678901");
    EXPECT_EQ(document.Simulation()->discState, 0);
    EXPECT_TRUE(log.Has("Value of disc. state not changed: \"12345678901\" is not a finite number"));
}

TEST_F(VariableViewTest, EscapeAndNamesChangeNothing)
{
    LoadOscillator();
    CQuorvaStateView view(document);
    Show(view);
    QLineEdit* editor = ClickCell(view, 1, 1);
    ASSERT_NE(editor, nullptr);
    // The editor opens with the displayed text, so its number of decimals follows the number
    // format.
    EXPECT_EQ(editor->text(), "1.000");
    EXPECT_EQ(view.EditColumn(), 1);
    // The editor sits 2 pixels right of the column's left edge and 1 above the line.
    const QRect cell = view.visualRect(view.model()->index(1, 1));
    EXPECT_EQ(editor->geometry().topLeft(), cell.topLeft() + QPoint(2, -1));
    editor->setText("42");
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Escape drops the typed 42 before it reaches the model, so the document is not marked as
    // edited either.
    EXPECT_DOUBLE_EQ(document.Simulation()->state[1], 1.0);
    EXPECT_FALSE(document.valuesEdited);
    EXPECT_EQ(view.EditColumn(), -1);
    // A name does not edit.
    EXPECT_EQ(ClickCell(view, 1, 0), nullptr);
    EXPECT_EQ(view.EditColumn(), -1);
    // Neither does the place below the lines.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(150, view.viewport()->height() - 3));
    EXPECT_EQ(OpenEditor(view), nullptr);
}

TEST_F(VariableViewTest, ValuesAreReadOnlyWhileARunIsInProgress)
{
    LoadOscillator();
    CQuorvaStateView view(document);
    document.totalTime = 1e5;  // long enough to still run when checked; a grid past 2^31 points would not start
    ASSERT_TRUE(document.OnStart());
    EXPECT_FALSE(document.ControllerIdle());
    EXPECT_FALSE(view.model()->flags(view.model()->index(1, 1)) & Qt::ItemIsEditable);
    // The flag only keeps views from opening an editor. The model must also refuse a direct write
    // while the run is using the values.
    EXPECT_FALSE(view.model()->setData(view.model()->index(1, 1), "5"));
    document.OnStopSimulation();
    ASSERT_TRUE(host.WaitForRunEnd(document, std::chrono::seconds(30)));
    // The worker reports the end a moment before it is idle again.
    for (int i = 0; i < 500 && !document.ControllerIdle(); ++i) {
        // Polls in steps of 10 ms, for at most 500 rounds or about 5 seconds, instead of waiting
        // forever.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(view.model()->flags(view.model()->index(1, 1)) & Qt::ItemIsEditable);
}

TEST_F(VariableViewTest, ValuesFollowTheFrameAndThePrecision)
{
    RunOscillator();
    CQuorvaStateView states(document);
    CQuorvaParamView params(document);
    CQuorvaListView list(document);
    document.SetTimeIndex(20);
    EXPECT_EQ(Value(states, 0), "1.000");
    EXPECT_EQ(Value(states, 1), QString::fromStdString(document.FormatNumber(document.CurrentDataSet()->rows[20][1])));
    // A single call has to reach all three open lists, although the frame stays the same.
    document.SetPrecision(5);
    EXPECT_EQ(Value(states, 0), "1.00000");
    EXPECT_EQ(Value(params, 0), "1.00000");
    EXPECT_EQ(list.model()->data(list.model()->index(20, 0)).toString(), "1.00000");
}

TEST_F(VariableViewTest, SelectedLineIsHighlightedUnlessACellIsBeingEdited)
{
    LoadOscillator();
    CQuorvaStateView view(document);
    Show(view);
    const QColor highlight = view.palette().color(QPalette::Highlight);
    auto nameCellHighlighted = [&] {
        const QRect name = view.visualRect(view.model()->index(1, 0));
        const QImage cell = view.viewport()->grab(name).toImage();
        // Samples a pixel near the right edge at half height, where the short name leaves the
        // background uncovered.
        return cell.pixelColor(cell.width() - 3, cell.height() / 2) == highlight;
    };
    view.selectRow(1);
    EXPECT_TRUE(nameCellHighlighted());
    // Clicks the value in the line that is already selected, so the highlight goes away because of
    // the edit and not because another line was chosen.
    QLineEdit* editor = ClickCell(view, 1, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(nameCellHighlighted());
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Editing over, the line has lost its selection.
    EXPECT_FALSE(nameCellHighlighted());
}

TEST_F(VariableViewTest, WideValueIsDrawnWithTrailingDots)
{
    LoadOscillator();
    // Set before the view is built, since a direct write to the state tells no view.
    document.Simulation()->state[1] = 123456789012345678.0;
    CQuorvaStateView view(document);
    view.setColumnWidth(1, 60);
    view.resize(200, 150);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QString text = Value(view, 1);
    const QFontMetrics metrics(view.font());
    // The text may use the column width less a margin on either side, and it is shortened by the
    // view's own function.
    const QString fitted = view.FitText(metrics, text, 60 - 2 * CListEditDelegate::kColumnMargin);
    ASSERT_TRUE(fitted.endsWith("..."));
    // The drawn cell matches the fitted text drawn the same way.
    QImage drawn = view.viewport()->grab(view.visualRect(view.model()->index(1, 1))).toImage();
    // Takes size and format from the grabbed cell, because QImage compares both along with the
    // pixels.
    QImage expected(drawn.size(), drawn.format());
    expected.setDevicePixelRatio(drawn.devicePixelRatio());
    expected.fill(view.palette().color(QPalette::Base));
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&expected);
        painter.setFont(view.font());
        painter.setPen(view.palette().color(QPalette::Text));
        // Insets by 6 pixels on each side and aligns as the delegate must; one shifted pixel would
        // make the images differ.
        painter.drawText(QRect(QPoint(0, 0), drawn.size()).adjusted(6, 0, -6, 0),
                         Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft, fitted);
    }
    EXPECT_EQ(drawn, expected);
}

} // namespace
} // namespace kinovo::test
