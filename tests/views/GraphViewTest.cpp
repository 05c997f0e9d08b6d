/*
 * Checks the graph view from its arithmetic up to its pixels. Plain functions such as NiceRange,
 * HalfWindowFor, LayoutGraph and ValueLabels are compared with worked numbers first. The picture
 * tests then build a GraphPicture, let DrawGraph paint it on a white image, and look for coloured
 * or dark pixels at positions derived from one fixed layout. The view tests at the end go through
 * a document: they load or run a model, build a CQuorvaGraphView on it, and read back its scale,
 * picture or grabbed image. Where a modal dialog or message box opens, its answer is queued on the
 * event loop beforehand, because the call that opens it blocks until it is closed.
 */
#include "ViewsHarness.h"

#include "simulation/Simulation.h"
#include "views/GraphDrawing.h"
#include "views/GraphScale.h"
#include "views/GraphSettings.h"
#include "views/GraphView.h"
#include "document/NumberText.h"
#include "views/ViewCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPainter>
#include <QTest>
#include <QRegion>

#include <algorithm>
#include <vector>

#include <cmath>
#include <limits>

namespace kinovo::test {
namespace {

// The colours the pictures are searched for: grid lines, the curve, and the two axes. They have to
// match what DrawGraph paints with; a changed drawing colour makes the positive checks fail, while
// the "no red here" checks would pass without testing anything.
const QColor kGrid(230, 230, 230);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

// The result is strictly above the extent, so an extent that is itself a nice number moves on to
// the next one: 1 gives 2, 10 gives 20, 100 gives 200. Within a decade the steps are 1, 2, 4, 6,
// 8: 0.05 gives 0.06, 12.5 gives 20. Zero, NaN and infinity have no decade and fall back to 2.
TEST(NiceRange, FollowsTheRuleOfTwoFourSixEightTen)
{
    struct Case {
        double extent;
        double range;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{0.9, 1}, Case{1, 2}, Case{3.7, 4}, Case{7, 8}, Case{9.5, 10}, Case{10, 20},
                          Case{100, 200}, Case{0.05, 0.06}, Case{12.5, 20}, Case{0, 2}, Case{nan, 2}, Case{inf, 2},
                          Case{1e-300, 2e-300}, Case{5e300, 6e300}}) {
        // Far from 1 the decade steps of the normalisation round a little.
        EXPECT_NEAR(NiceRange(c.extent) / c.range, 1.0, 1e-12) << "extent " << c.extent;
        // NaN compares false with everything and no finite range exceeds infinity, so the strict
        // comparison is limited to finite extents.
        if (std::isfinite(c.extent)) {
            EXPECT_GT(NiceRange(c.extent), c.extent) << "extent " << c.extent;
        }
    }
    // Near 1 the result has to be the double nearest to the decimal number, not just close to it,
    // since label texts and scales are computed from it.
    EXPECT_DOUBLE_EQ(NiceRange(0.05), 0.06);
    EXPECT_DOUBLE_EQ(NiceRange(3.7), 4.0);
}

// The window is divided by the row step and halved, and the fraction is dropped: 1.0 / 0.05 is 20
// steps, so 10 rows each side; 7 steps give 3, not 3.5. Anything below one row is raised to 1.
TEST(HalfWindow, IsHalfTheWindowInRowsAndAtLeastOne)
{
    EXPECT_EQ(HalfWindowFor(1.0, 0.05), 10);
    EXPECT_EQ(HalfWindowFor(0.09, 0.05), 1);   // shorter than two steps
    EXPECT_EQ(HalfWindowFor(0.01, 0.05), 1);
    EXPECT_EQ(HalfWindowFor(7.0, 1.0), 3);
    // With a step of zero no number of rows fills the window, so the largest int stands for "all
    // rows" in place of a division by zero.
    EXPECT_EQ(HalfWindowFor(1.0, 0.0), std::numeric_limits<int>::max());
    EXPECT_EQ(HalfWindowFor(1.0, -0.5), 1);   // rows with falling times
}

// Two refusals with different messages: text that does not parse as a number, and a number that is
// zero or negative. Blanks around the number are accepted, trailing characters as in "3x" are not.
TEST(GraphSettingsEntry, AcceptsOnlyNumbersAboveZero)
{
    const QString range = "Please enter a value greater than 0 for \"Time window\".";
    const QString notANumber = "Please enter a number for \"Time window\".";
    struct Case {
        const char* text;
        bool accepted;
        double value;
        QString message;
    };
    for (const Case& c : {Case{"2.5", true, 2.5, ""}, Case{"  1e-3 ", true, 1e-3, ""}, Case{"0", false, 0, range},
                          Case{"0.0", false, 0, range}, Case{"-2", false, 0, range}, Case{"abc", false, 0, notANumber},
                          Case{"3x", false, 0, notANumber}, Case{"", false, 0, notANumber}}) {
        const TimeWindowCheck check = CheckTimeWindow(c.text);
        EXPECT_EQ(check.accepted, c.accepted) << c.text;
        EXPECT_EQ(check.message, c.message) << c.text;
        // The value is compared for accepted entries alone; what a refused check leaves in it is
        // not pinned down here.
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(check.value, c.value) << c.text;
        }
    }
    // Infinity, NaN, an overflowing exponent and a thousands separator get the "enter a number"
    // message, not the "greater than 0" one, so none of them can reach the row arithmetic as a
    // time window.
    for (const char* text : {"inf", "nan", "1e999", "1,000"}) {
        EXPECT_EQ(CheckTimeWindow(text).message, notANumber) << text;
    }
}

TEST(GraphSettingsDialog, RefusesZeroSayingItMustBeGreaterAndStaysOpen)
{
    CGraphSettings dialog;
    dialog.SetTimeWindow(1.0);
    dialog.show();
    dialog.TimeWindowEdit()->setText("0");
    QString shown;
    // Queued before accept(), because the message box runs its own event loop inside that call.
    // The timer fires in that loop, reads the text and closes the box; queued afterwards, it would
    // never get the chance and the test would hang.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    dialog.accept();
    EXPECT_EQ(shown, "Please enter a value greater than 0 for \"Time window\".");
    EXPECT_TRUE(dialog.isVisible());
    // A result of 0 together with a visible dialog shows that the refused entry did not finish the
    // dialog, and the time window below is still the 1.0 set before, not the 0 typed in.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_DOUBLE_EQ(dialog.TimeWindow(), 1.0);
}

TEST(GraphSettingsDialog, KeepsTheConfirmedEntry)
{
    CGraphSettings dialog;
    EXPECT_EQ(dialog.windowTitle(), "Graph Settings");
    dialog.SetTimeWindow(1.0);
    // The number appears in its shortest form, "1" and not "1.0"; the view tests below compare the
    // entry as text and rely on this.
    EXPECT_EQ(dialog.TimeWindowEdit()->text(), "1");
    dialog.TimeWindowEdit()->setText("4.5");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.TimeWindow(), 4.5);
}

// 448 × 233 pixels: W 400, xc 240, H 100, yc 108; with yRange 2: p 50, top 8, bottom
// 208; with halfWindow 10: 20 pixels per row, from x 40 to 440.
class GraphPictureTest : public ::testing::Test {
protected:
    // These numbers belong together. The width leaves 40 pixels on the left and 8 on the right of
    // the 400-pixel plot, so xc = 40 + 200; the height leaves 8 above and 25 below the 200-pixel
    // plot, so yc = 8 + 100. Changing one of them invalidates the pixel positions in the tests.
    static constexpr int kWidth = 448;
    static constexpr int kHeight = 233;
    static constexpr int xc = 240;
    static constexpr int yc = 108;

    // Paints the picture on a white image of the given size and returns it. With the environment
    // variable set it also writes graph-<test name>-<number>.png, creating the folder if needed.
    QImage Draw(const GraphPicture& picture, int width = kWidth, int height = kHeight)
    {
        QImage image = WhiteImage(width, height);
        {
            // The inner block ends the painter before the image is saved or returned; an image
            // should not be copied while a painter is still active on it.
            QPainter painter(&image);
            DrawGraph(painter, image.rect(), picture);
        }
        // For a look at the pictures: KINOVO_SCREENSHOTS=folder keeps each as a PNG.
        const QString folder = qEnvironmentVariable("KINOVO_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
            image.save(QDir(folder).filePath(QString("graph-%1-%2.png").arg(test->name()).arg(++drawn)));
        }
        return image;
    }
    // Numbers the pictures within one test. GoogleTest builds a new fixture object for each test,
    // so the count starts again at 1 and the test name keeps the files apart.
    int drawn = 0;

    // A picture matching the layout above: column 1, range 2, 10 rows each side of the cursor. The
    // rows are held by pointer, so the caller keeps them alive until the picture is drawn; null
    // means a graph without data. With the default index 10 the left edge of the plot is row 0.
    GraphPicture Picture(const SStateSet* rows, int timeIndex = 10)
    {
        GraphPicture picture;
        picture.rows = rows;
        picture.variableColumn = 1;
        picture.variableName = "x";
        picture.yRange = 2.0;
        picture.halfWindow = 10;
        picture.timeIndex = timeIndex;
        return picture;
    }
};

TEST_F(GraphPictureTest, TheRowsOfEventsInTheWindowAreMarked)
{
    SStateSet rows(2);
    // The second column stays at 0, which puts the curve on the axis, well away from most of the
    // pixels counted below.
    for (int j = 0; j < 40; ++j) {
        const double row[] = {0.1 * j, 0.0};
        rows.AppendRow(row, 0);
    }
    rows.events.Append({13, 1.3, 1, 0, 1, SRunEventKind::Event});  // 3 rows after the cursor
    rows.events.Append({35, 3.5, 1, 1, 1, SRunEventKind::Event});  // outside the window
    const QImage image = Draw(Picture(&rows, 10));
    // Counts the orange pixels in column x, just inside the top and bottom of the plot. The green
    // bounds separate the mark from the red curve, whose green is 0, and from grey and white,
    // whose blue is too high.
    const auto marked = [&](int x) {
        int count = 0;
        for (int y = 10; y < 206; ++y) {
            const QColor colour = image.pixelColor(x, y);
            count += colour.red() > 200 && colour.green() > 100 && colour.green() < 180 && colour.blue() < 60;
        }
        return count;
    };
    // Row 13 lies 3 rows right of the cursor at 20 pixels each, so its column is 300. The scan
    // covers 196 pixels and a dotted line fills about half of them, which leaves ample room above
    // 40.
    EXPECT_GT(marked(xc + 3 * 20), 40);  // dotted: every other pixel or so
    // No other column inside the plot may hold a mark. Row 35 would lie 25 rows right of the
    // cursor, beyond the 10 shown, and must neither appear nor be moved to the edge.
    for (int x = 41; x < 440; ++x) {
        if (x != xc + 3 * 20) {
            EXPECT_EQ(marked(x), 0) << x;
        }
    }
}

TEST_F(GraphPictureTest, LayoutOfTheFourHundredFortyEightPixelCase)
{
    const GraphLayout layout = LayoutGraph(kWidth, kHeight, 2.0, 10);
    EXPECT_EQ(layout.plotWidth, 400);
    EXPECT_EQ(layout.centreX, xc);
    EXPECT_EQ(layout.centreY, yc);
    EXPECT_EQ(layout.pixelsPerUnit, 50);
    EXPECT_DOUBLE_EQ(layout.pixelsPerRow, 20.0);
    EXPECT_EQ(layout.left, 40);
    EXPECT_EQ(layout.right, 440);
    EXPECT_EQ(layout.top, 8);
    EXPECT_EQ(layout.bottom, 208);
    // p is not truncated: 100 / 3 pixels per unit, and a range wider than the view's
    // height keeps a scale above zero with the plot's ends where they were.
    EXPECT_DOUBLE_EQ(LayoutGraph(kWidth, kHeight, 3.0, 10).pixelsPerUnit, 100.0 / 3.0);
    // The plot keeps its 200 pixels whatever the range, and only the scale changes. At 2e5 there
    // are 0.0005 pixels per unit, which an integer scale would have turned into 0.
    for (const double range : {3.0, 200.0, 2e5, 6e-2}) {
        const GraphLayout wide = LayoutGraph(kWidth, kHeight, range, 10);
        EXPECT_DOUBLE_EQ(wide.pixelsPerUnit, 100.0 / range) << range;
        EXPECT_EQ(wide.top, 8) << range;
        EXPECT_EQ(wide.bottom, 208) << range;
    }
}

// At least one decimal and at most six: 25.0 still gets one, and 1e-7, which would need seven,
// stops at six. The two products are spacings as they arise in use, a quarter of a nice range,
// whose rounding error must not add a digit.
TEST(GraphLabels, UseTheDecimalsThatPrintTheGridSpacingExactly)
{
    struct Case {
        double spacing;
        int decimals;
    };
    for (const Case& c : {Case{0.5, 1}, Case{0.25, 2}, Case{0.015, 3}, Case{2.5e-4, 5}, Case{25.0, 1},
                          Case{5e4, 1}, Case{1e-7, 6}, Case{0.06 * 0.25, 3}, Case{1e-3 * 0.25, 5}}) {
        EXPECT_EQ(LabelDecimals(c.spacing), c.decimals) << c.spacing;
    }
}

// The labels of each nice range in the 448 × 233 layout, every one centred on its line.
TEST_F(GraphPictureTest, EveryValueLabelNamesItsLine)
{
    // Expected texts for the four quarter lines on each side of the axis. The sign shows the
    // value's own sign, not the side: with centre 100.5 and range 0.6 the lines are 0.15 apart,
    // and those below the axis still read "+100.35" down to "+99.90".
    struct Case {
        double range;
        double centre;
        std::vector<QString> above;  // from the axis outwards
        std::vector<QString> below;
    };
    // Negative labels carry the typographic minus U+2212, not the ASCII hyphen, so a comparison
    // with "-" would fail.
    const QString minus(QChar(0x2212));
    const std::vector<Case> cases = {
        {1e-3, 0, {"+0.00025", "+0.00050", "+0.00075", "+0.00100"},
         {minus + "0.00025", minus + "0.00050", minus + "0.00075", minus + "0.00100"}},
        {0.06, 0, {"+0.015", "+0.030", "+0.045", "+0.060"}, {minus + "0.015", minus + "0.030", minus + "0.045", minus + "0.060"}},
        {1, 0, {"+0.25", "+0.50", "+0.75", "+1.00"}, {minus + "0.25", minus + "0.50", minus + "0.75", minus + "1.00"}},
        {2, 0, {"+0.5", "+1.0", "+1.5", "+2.0"}, {minus + "0.5", minus + "1.0", minus + "1.5", minus + "2.0"}},
        {200, 0, {"+50.0", "+100.0", "+150.0", "+200.0"}, {minus + "50.0", minus + "100.0", minus + "150.0", minus + "200.0"}},
        {2e5, 0, {"+50000.0", "+100000.0", "+150000.0", "+200000.0"},
         {minus + "50000.0", minus + "100000.0", minus + "150000.0", minus + "200000.0"}},
        {0.6, 100.5, {"+100.65", "+100.80", "+100.95", "+101.10"}, {"+100.35", "+100.20", "+100.05", "+99.90"}},
    };
    // A fixed 7 pixels per character, with the height of 14 passed below, makes the label boxes
    // independent of the fonts installed.
    const auto width = [](const QString& text) { return 7 * static_cast<int>(text.size()); };
    for (const Case& c : cases) {
        GraphPicture picture = Picture(nullptr);
        picture.yRange = c.range;
        picture.centreValue = c.centre;
        const GraphLayout layout = LayoutGraph(kWidth, kHeight, c.range, 10);
        const std::vector<GraphLabel> labels = ValueLabels(layout, picture, 14, width);
        // Four lines on each side and none for the axis itself. The assertion comes first so that
        // a missing label stops the test here.
        ASSERT_EQ(labels.size(), 8u) << c.range;
        // The returned image is not examined. The call makes sure that the ranges can be drawn,
        // and gives each of them a PNG when the screenshot folder is set.
        Draw(picture);
        for (int k = 1; k <= 4; ++k) {
            for (const bool up : {true, false}) {
                const int lineY = up ? yc - 25 * k : yc + 25 * k;
                const QString expected = (up ? c.above : c.below)[static_cast<std::size_t>(k - 1)];
                // Labels are looked up by the line they belong to, so this test does not depend on
                // their order in the vector.
                const auto found = std::find_if(labels.begin(), labels.end(),
                                                [&](const GraphLabel& label) { return label.lineY == lineY; });
                ASSERT_NE(found, labels.end()) << c.range << " line " << lineY;
                EXPECT_EQ(found->text, expected) << c.range << " line " << lineY;
                // A box of even height has no middle pixel, and QRect::center() rounds, hence the
                // tolerance of one.
                EXPECT_LE(std::abs(found->box.center().y() - lineY), 1) << c.range << " line " << lineY;
                EXPECT_EQ(found->box.right(), 35) << "ends 4 pixels left of xl";
            }
        }
    }
}

// A state of magnitude 100 and one of 1e5 draw their shape, not a flat line on the axis,
// and their wide labels widen the left margin so that each is read in full.
TEST_F(GraphPictureTest, LargeValuesKeepTheirShapeAndWholeLabels)
{
    QImage probe = WhiteImage(1, 1);
    QPainter probePainter(&probe);
    // Metrics taken from a painter on an image, as in Draw, so that the widths measured here agree
    // with those used for the picture.
    const QFontMetrics metrics = probePainter.fontMetrics();
    const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    // The margin is the label width plus 5, but not less than 40: a width of 35 just fits, 60
    // needs 65.
    EXPECT_EQ(LeftMarginFor(0), 40);
    EXPECT_EQ(LeftMarginFor(35), 40);
    EXPECT_EQ(LeftMarginFor(60), 65);
    for (const double magnitude : {150.0, 1.5e5}) {
        // Even rows hold the magnitude, odd rows minus half of it. The cursor row 12 is even, so
        // the peak is at the centre and the trough one row to its right.
        auto rows = MakeDataSet(30, 0.1, [&](int j) { return j % 2 == 0 ? magnitude : -magnitude / 2; });
        GraphPicture picture = Picture(rows.get(), 12);
        picture.yRange = NiceRange(magnitude);
        const QImage image = Draw(picture);
        const int margin = LeftMarginFor(ValueLabelWidth(picture, width));
        EXPECT_GT(margin, 40) << magnitude;
        const GraphLayout layout = LayoutGraph(kWidth, kHeight, picture.yRange, 10, margin);
        EXPECT_GE(layout.left, margin) << magnitude;
        EXPECT_LE(layout.left, margin + 1) << magnitude;
        EXPECT_EQ(layout.right, kWidth - 8) << magnitude;
        // 100 pixels for the range's half: +magnitude at yc - 75, -magnitude/2 at yc + 37
        // (rows are a fractional number of pixels apart here: within a pixel sideways).
        const int x = layout.centreX;
        // The nice range of 150 is 200, so the peak is 100 × 150 / 200 = 75 pixels above the axis
        // and the trough 37.5 below it. The same holds for 1.5e5 and 2e5.
        EXPECT_GT(PixelsOf(image, kRed, QRect(x - 1, yc - 75, 3, 1)), 0) << magnitude;
        EXPECT_GT(PixelsOf(image, kRed, QRect(TruncateToInt(x + layout.pixelsPerRow) - 1, yc + 37, 3, 1)), 0)
            << magnitude;
        EXPECT_EQ(PixelsOf(image, kRed, QRect(0, 0, kWidth, yc - 76)), 0) << magnitude;
        // The boxes start at x 1 or further right, so the margin found from the widest label
        // leaves room for the others too.
        for (const GraphLabel& label : ValueLabels(layout, picture, metrics.height(), width)) {
            EXPECT_GE(label.box.left(), 1) << label.text.toStdString();
        }
        EXPECT_EQ(DarkPixels(image, QRect(0, 0, 1, kHeight)), 0) << "nothing cut at the left edge";
    }
}

// An offset signal, 100 to 101: centred on zero it hugs the half-way line; centred on
// the data it fills the plot.
TEST_F(GraphPictureTest, OffsetSignalCentredOnTheData)
{
    auto rows = MakeDataSet(30, 0.1, [](int j) { return j % 2 == 0 ? 101.0 : 100.0; });
    const ValueAxis onZero = ValueAxisFor(100.0, 101.0, false);
    // Without centring the axis stays at 0 and the range has to cover 101, which gives 200; the
    // whole signal then sits about 50 of the 100 pixels up. Centred, the middle is 100.5 and half
    // the spread is 0.5, whose nice range is 0.6.
    EXPECT_DOUBLE_EQ(onZero.centre, 0.0);
    EXPECT_DOUBLE_EQ(onZero.range, 200.0);
    const ValueAxis onData = ValueAxisFor(100.0, 101.0, true);
    EXPECT_DOUBLE_EQ(onData.centre, 100.5);
    EXPECT_DOUBLE_EQ(onData.range, 0.6);

    GraphPicture picture = Picture(rows.get(), 12);
    picture.yRange = onData.range;
    picture.centreValue = onData.centre;
    const QImage image = Draw(picture);
    // 0.5 of 0.6 is 83.3 of the 100 pixels, so the extremes fall on y 24 and y 191 after
    // truncation. Red must appear on both lines and nowhere above or below them.
    const int high = static_cast<int>(yc - 100 / 0.6 * 0.5);  // 101
    const int low = static_cast<int>(yc + 100 / 0.6 * 0.5);   // 100
    EXPECT_GT(PixelsOf(image, kRed, QRect(0, high, kWidth, 1)), 0);
    EXPECT_GT(PixelsOf(image, kRed, QRect(0, low, kWidth, 1)), 0);
    EXPECT_EQ(PixelsOf(image, kRed, QRect(0, 0, kWidth, high)), 0);
    EXPECT_EQ(PixelsOf(image, kRed, QRect(0, low + 1, kWidth, kHeight - low - 1)), 0);
    // A constant signal centred on itself gets the range of zero: 2 around its value.
    const ValueAxis constant = ValueAxisFor(5.0, 5.0, true);
    EXPECT_DOUBLE_EQ(constant.centre, 5.0);
    EXPECT_DOUBLE_EQ(constant.range, 2.0);
}

// In an 80-pixel view the quarter lines are 5 pixels apart: only labels that do not
// overlap are drawn, the outermost ones first.
TEST_F(GraphPictureTest, ShortViewDropsLabelsThatWouldOverlap)
{
    const int height = 80;
    GraphPicture picture = Picture(nullptr);
    QImage image = WhiteImage(kWidth, height);
    QPainter painter(&image);
    const QFontMetrics metrics = painter.fontMetrics();
    const GraphLayout layout = LayoutGraph(kWidth, height, picture.yRange, 10);
    const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    const std::vector<GraphLabel> labels = ValueLabels(layout, picture, metrics.height(), width);
    ASSERT_GE(labels.size(), 2u);
    EXPECT_LT(labels.size(), 8u);
    EXPECT_EQ(labels.size() % 2, 0u) << "in pairs about the axis";
    // The outermost pair is placed first, upper label before lower. Inner pairs follow where there
    // is room, so the ends of the scale stay labelled however short the view is.
    EXPECT_EQ(labels[0].text, "+2.0");
    EXPECT_EQ(labels[1].text, QString(QChar(0x2212)) + "2.0");
    for (std::size_t a = 0; a < labels.size(); ++a) {
        for (std::size_t b = a + 1; b < labels.size(); ++b) {
            EXPECT_FALSE(labels[a].box.intersects(labels[b].box)) << labels[a].text.toStdString() << " and "
                                                                  << labels[b].text.toStdString();
        }
    }
    // The picture holds text inside the placed boxes only.
    painter.end();
    // The painter that supplied the metrics was working on this image, so it had to end before the
    // image is replaced.
    image = Draw(picture, kWidth, height);
    int inside = 0;
    QRegion boxes;
    for (const GraphLabel& label : labels) {
        inside += DarkPixels(image, label.box);
        // Adding the boxes to a region merges them into rectangles that do not overlap, so the
        // subtraction below takes no pixel away twice.
        boxes += label.box;
    }
    EXPECT_GT(inside, 10 * static_cast<int>(labels.size()));
    // The strip covers x 0 to 35, where the boxes end. Whatever dark pixels remain after
    // subtracting the boxes would be text drawn for a dropped label.
    int outside = DarkPixels(image, QRect(0, 0, 36, height));
    for (const QRect& box : boxes) {
        outside -= DarkPixels(image, box);
    }
    EXPECT_EQ(outside, 0);
    // With room for all of them, all eight are drawn.
    EXPECT_EQ(ValueLabels(LayoutGraph(kWidth, kHeight, 2.0, 10), picture, metrics.height(), width).size(), 8u);
}

// Repeated times at the start are skipped: 0, 0, 0.5 gives 0.5. With no row, one row, equal times
// throughout or a falling time there is no usable step, and the result is 1.
TEST(GraphRowStep, IsTheFirstStepBetweenDifferentTimes)
{
    struct Case {
        std::vector<double> times;
        double step;
    };
    for (const Case& c : {Case{{0, 0.05, 0.1}, 0.05}, Case{{0, 0, 0.5, 1}, 0.5}, Case{{0}, 1.0}, Case{{}, 1.0},
                          Case{{0, 0, 0, 0, 0}, 1.0}, Case{{1, 0.5}, 1.0}}) {
        SDataSet set(0, 1);
        // Rows of this set consist of the time alone, so the address of one double serves as a
        // whole row.
        for (const double t : c.times) {
            set.AppendRow(&t, 0);
        }
        EXPECT_DOUBLE_EQ(RowStepOf(set), c.step) << c.times.size();
    }
}

TEST_F(GraphPictureTest, GridLinesSitOnTheRowPositions)
{
    const QImage image = Draw(Picture(nullptr));
    const int between = yc + 10;  // on no horizontal line
    // Position i lies 20 pixels from its neighbour, from x 40 to x 440 with both ends included.
    // The vertical lines also include y 8 and y 208, and the pixels just outside are checked to be
    // white.
    for (int i = -10; i <= 10; ++i) {
        const int x = xc + 20 * i;
        const QColor expected = i == 0 ? kBlack : kGrid;
        EXPECT_TRUE(PixelIs(image, x, between, expected)) << "row position " << i;
        EXPECT_TRUE(PixelIs(image, x, 8, expected)) << "top end " << i;
        EXPECT_TRUE(PixelIs(image, x, 208, expected)) << "bottom end " << i;
        if (i < 10) {
            EXPECT_TRUE(PixelIs(image, x + 10, between, Qt::white)) << "between rows " << i;
        }
    }
    EXPECT_TRUE(PixelIs(image, xc, 7, Qt::white));
    EXPECT_TRUE(PixelIs(image, xc, 209, Qt::white));
    // Horizontal lines a quarter of the range apart, 25 pixels, and the axis at yc.
    for (int k = 1; k <= 4; ++k) {
        // x = xc + 10 is midway between two vertical lines, so grey found there can only come from
        // a horizontal one. The white check 12 pixels higher is about midway between two
        // horizontal lines.
        EXPECT_TRUE(PixelIs(image, xc + 10, yc + 25 * k, kGrid)) << k;
        EXPECT_TRUE(PixelIs(image, xc + 10, yc - 25 * k, kGrid)) << k;
        EXPECT_TRUE(PixelIs(image, 440, yc - 25 * k, kGrid)) << k;
        EXPECT_TRUE(PixelIs(image, xc + 10, yc + 25 * k - 12, Qt::white)) << k;
    }
    EXPECT_TRUE(PixelIs(image, xc + 10, yc, kBlack));
    EXPECT_TRUE(PixelIs(image, 40, yc, kBlack));
    EXPECT_TRUE(PixelIs(image, 441, yc + 25, Qt::white));
    // Value labels left of the plot, ending 4 pixels before it; nothing right of it.
    EXPECT_GT(DarkPixels(image, QRect(0, yc - 110, 36, 220)), 50);
    EXPECT_EQ(DarkPixels(image, QRect(37, 0, 3, kHeight)), 0);
    EXPECT_EQ(DarkPixels(image, QRect(441, 0, 7, kHeight)), 0);
    // No rows: no curve, no time labels below the plot; only "time" and the name.
    EXPECT_EQ(PixelsOf(image, kRed, image.rect()), 0);
    EXPECT_EQ(DarkPixels(image, QRect(40, 213, 150, 20)), 0);
    EXPECT_GT(DarkPixels(image, QRect(320, 213, 40, 20)), 10);   // "time" centred at 340
    EXPECT_GT(DarkPixels(image, QRect(44, 0, 20, 12)), 5);       // "x" at xl + 5
}

TEST_F(GraphPictureTest, CurvePassesThroughEveryRowOfTheWindow)
{
    // Values are multiples of 1/8, so the row positions are exact.
    auto rows = MakeDataSet(30, 0.1, [](int j) { return (j % 7 - 3) * 0.125; });
    const int timeIndex = 12;
    const QImage image = Draw(Picture(rows.get(), timeIndex));
    for (int i = -10; i <= 10; ++i) {
        const int row = timeIndex + i;
        // The expected pixel is the truncated position: a value of 0.125 is 6.25 pixels up,
        // 101.75, and so y 101. The window around row 12 runs from row 2 to row 22, all of them
        // present.
        const int y = static_cast<int>(yc - 50 * rows->rows[static_cast<std::size_t>(row)][1]);
        EXPECT_TRUE(PixelIs(image, xc + 20 * i, y, kRed)) << "row " << row;
    }
    // Nothing red outside the plot's rows and values.
    EXPECT_EQ(PixelsOf(image, kRed, QRect(0, 0, 40, kHeight)), 0);
    EXPECT_EQ(PixelsOf(image, kRed, QRect(441, 0, 7, kHeight)), 0);
    // The largest value, 0.375, reaches 89.25, so y 89 is the highest red pixel; the rectangle
    // ends one above it, at y 88.
    EXPECT_EQ(PixelsOf(image, kRed, QRect(0, 0, kWidth, yc - 3 * 50 / 8 - 1)), 0);
    // Three time labels under the plot: left at xl, centred at xc, right ending at xr.
    EXPECT_GT(DarkPixels(image, QRect(40, 213, 30, 20)), 10);
    EXPECT_GT(DarkPixels(image, QRect(xc - 10, 213, 20, 20)), 10);
    EXPECT_GT(DarkPixels(image, QRect(410, 213, 30, 20)), 10);
}

TEST_F(GraphPictureTest, FirstAndLastRowLeaveHalfTheWindowEmpty)
{
    auto rows = MakeDataSet(15, 0.1, [](int) { return 0.5; });
    // Rows before the first are left out, not clamped or moved: row 0 stays at the centre and row
    // 10 reaches the right end. The last picture mirrors this, with row 14 at the centre and row 4
    // at the left end.
    const QImage first = Draw(Picture(rows.get(), 0));
    EXPECT_EQ(PixelsOf(first, kRed, QRect(0, 0, xc, kHeight)), 0);
    EXPECT_TRUE(PixelIs(first, xc + 20 * 10, yc - 25, kRed));
    EXPECT_EQ(DarkPixels(first, QRect(40, 213, 60, 20)), 0);    // no left label
    EXPECT_GT(DarkPixels(first, QRect(xc - 10, 213, 20, 20)), 10);

    const QImage last = Draw(Picture(rows.get(), 14));
    // The column xc itself is excluded, because the curve ends there on the last row.
    EXPECT_EQ(PixelsOf(last, kRed, QRect(xc + 1, 0, kWidth - xc - 1, kHeight)), 0);
    EXPECT_TRUE(PixelIs(last, xc - 20 * 10, yc - 25, kRed));
    EXPECT_GT(DarkPixels(last, QRect(40, 213, 30, 20)), 10);
    // The right label area holds only "time" (centred at 340), nothing near xr.
    EXPECT_EQ(DarkPixels(last, QRect(380, 213, 61, 20)), 0);
}

TEST_F(GraphPictureTest, SingleRowHasNoSegmentsAndOnlyTheCentreLabel)
{
    auto rows = MakeDataSet(1, 0.1, [](int) { return 0.5; });
    GraphPicture picture = Picture(rows.get(), 0);
    picture.yRange = 1.0;
    const QImage image = Draw(picture);
    // A curve is drawn as segments between neighbouring rows, so one row leaves no red at all, not
    // even a point.
    EXPECT_EQ(PixelsOf(image, kRed, image.rect()), 0);
    EXPECT_GT(DarkPixels(image, QRect(xc - 15, 213, 30, 20)), 10);
    EXPECT_EQ(DarkPixels(image, QRect(40, 213, 150, 20)), 0);
}

TEST_F(GraphPictureTest, TooNarrowWindowShowsOnlyTheMessage)
{
    // The margins take 48 pixels, which leaves a plot width of zero or less. The upper half then
    // holds text and the lower half nothing, neither axes nor labels.
    for (const int width : {48, 30}) {
        const QImage image = Draw(Picture(nullptr), width, kHeight);
        const QRect above(0, 0, width, kHeight / 2);
        EXPECT_GT(DarkPixels(image, above), 20) << width;
        EXPECT_EQ(DarkPixels(image, QRect(0, kHeight / 2, width, kHeight - kHeight / 2)), 0) << width;
    }
    // The message is the text itself, centred on the middle of the client area.
    QImage wide = WhiteImage(600, 200);
    {
        QPainter painter(&wide);
        // The client area is 48 pixels wide on a much wider image, so the text runs past it
        // without being cut at the image's edge, and the whole message can be compared.
        DrawGraph(painter, QRect(0, 0, 48, 200), Picture(nullptr));
    }
    QImage reference = WhiteImage(600, 200);
    {
        QPainter painter(&reference);
        const QFontMetrics metrics = painter.fontMetrics();
        const int textWidth = metrics.horizontalAdvance(kScaleStepsTooHigh);
        // drawText takes the baseline, so the ascent is added to the top of the text. The text is
        // centred on x 24 and its lower edge lies on the middle line, y 100, which is why the
        // lower half above stays empty.
        painter.drawText(QPoint(24 - textWidth / 2, 100 - metrics.height() + metrics.ascent()), kScaleStepsTooHigh);
    }
    EXPECT_EQ(wide, reference);
}

// Gives the view tests a suite name of their own; the document and the load and run helpers come
// from ViewTest.
class GraphViewTest : public ViewTest {};

TEST_F(GraphViewTest, ScalesToTheStateAndFollowsTheRun)
{
    LoadOscillator();
    // Built before the run on purpose: the range, step and time index checked further down must
    // reach the view through the document, with no call on the view itself.
    CQuorvaGraphView view(document, 1);
    EXPECT_EQ(view.VariableName(), "x");
    EXPECT_EQ(view.VariableColumn(), 1);
    // The fresh DataSet holds one row at most: range 1, step 1.
    EXPECT_DOUBLE_EQ(view.YRange(), 1.0);
    EXPECT_DOUBLE_EQ(view.RowStep(), 1.0);
    RunToEnd();
    // x = cos t spans [-1, 1]: the range is the next nice number above 1.
    EXPECT_DOUBLE_EQ(view.YRange(), 2.0);
    EXPECT_DOUBLE_EQ(view.RowStep(), 0.05);
    EXPECT_EQ(view.Picture().rows, document.CurrentDataSet());
    document.SetTimeIndex(40);
    EXPECT_EQ(view.Picture().timeIndex, 40);
    EXPECT_TRUE(view.IsCommandEnabled(commands::kGraphSettings));
    EXPECT_FALSE(view.IsCommandEnabled(commands::kDisplayNewGraph));
    // A command the view does not know is reported as not handled, so the caller can offer it
    // elsewhere.
    EXPECT_FALSE(view.HandleCommand(commands::kDisplayNewGraph));
}

TEST_F(GraphViewTest, AClickPutsTheCursorOnTheRowUnderTheMouseADragDoesNot)
{
    RunOscillator();
    CQuorvaGraphView view(document, 1);
    view.resize(448, 233);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    document.SetTimeIndex(50);
    // The middle of the window is the cursor's row; three rows right of it, row 53.
    int x = view.width() / 2;
    // Walks right from the centre to the first pixel that belongs to row 53. Two pixels more keep
    // the click off the boundary, and the assertion after it also catches a walk that ran out of
    // the window.
    while (x < view.width() && view.RowAt(x) < 53) {
        ++x;
    }
    ASSERT_EQ(view.RowAt(x + 2), 53);
    const QPoint at(x + 2, view.height() / 2);
    QTest::mouseClick(&view, Qt::LeftButton, {}, at);
    EXPECT_EQ(static_cast<int>(document.timeIndex), 53);
    const int before = static_cast<int>(document.timeIndex);
    // The view is now centred on row 53, so the same point lies over a later row. A press and
    // release 40 pixels apart that was taken for a click would therefore change the index.
    QTest::mousePress(&view, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at + QPoint(40, 0));
    EXPECT_EQ(static_cast<int>(document.timeIndex), before);
}

TEST_F(GraphViewTest, TimeWindowSetsTheHalfWindowAndSurvivesAReload)
{
    RunOscillator();
    CQuorvaGraphView view(document, 2);
    EXPECT_EQ(view.VariableName(), "v");
    EXPECT_DOUBLE_EQ(view.TimeWindow(), 2 * 10 * 0.05);
    view.ApplyTimeWindow(2.0);
    // With a step of 0.05, 2.0 is 40 steps and so 20 rows each side, while 0.05 is a single step
    // and is raised to 1. The final 1.5 gives 15, which differs from the initial 10, so a reload
    // that reset the window would show.
    EXPECT_EQ(view.HalfWindow(), 20);
    view.ApplyTimeWindow(0.05);
    EXPECT_EQ(view.HalfWindow(), 1);
    view.ApplyTimeWindow(1.5);
    ASSERT_TRUE(document.OnReloadSimulation());
    EXPECT_EQ(view.HalfWindow(), 15);
}

TEST_F(GraphViewTest, GraphSettingsCommandOpensTheDialogWithTheTimeWindow)
{
    RunOscillator();
    CQuorvaGraphView view(document, 1);
    QString shownEntry;
    auto answer = [&](const QString& entry, bool confirm) {
        // Entry and confirm are captured by value, because answer() has returned and its arguments
        // are gone when the timer fires in the dialog's event loop. shownEntry outlives the dialog
        // and is captured by reference to carry the text out.
        QTimer::singleShot(0, [&, entry, confirm] {
            auto* dialog = qobject_cast<CGraphSettings*>(QApplication::activeModalWidget());
            // A failed assertion leaves the lambda only, not the test, but it prevents a null
            // dialog from being used.
            ASSERT_NE(dialog, nullptr);
            shownEntry = dialog->TimeWindowEdit()->text();
            dialog->TimeWindowEdit()->setText(entry);
            confirm ? dialog->accept() : dialog->reject();
        });
    };
    answer("2", true);
    EXPECT_TRUE(view.HandleCommand(commands::kGraphSettings));
    EXPECT_EQ(shownEntry, "1");  // 2 × 10 rows × 0.05
    EXPECT_EQ(view.HalfWindow(), 20);
    // Cancel changes nothing.
    answer("0.1", false);
    EXPECT_TRUE(view.HandleCommand(commands::kGraphSettings));
    EXPECT_EQ(shownEntry, "2");
    // Had the cancelled 0.1 been applied, two steps of 0.05 would have given a half window of 1.
    EXPECT_EQ(view.HalfWindow(), 20);
}

TEST_F(GraphViewTest, WithoutAChosenStateDrawsNoCurve)
{
    RunOscillator();
    CQuorvaGraphView view(document, 0);
    EXPECT_TRUE(view.VariableName().isEmpty());
    // Without a state there are no values to scale to, and the range is that of an extent of zero,
    // 2. The grid is still drawn.
    EXPECT_DOUBLE_EQ(view.YRange(), 2.0);
    view.resize(448, 233);
    const QImage image = view.grab().toImage();
    EXPECT_EQ(PixelsOf(image, kRed, image.rect()), 0);
    EXPECT_GT(PixelsOf(image, kGrid, image.rect()), 100);
}

TEST_F(GraphViewTest, CentredOnTheDataFromGraphSettings)
{
    RunOscillator();
    CQuorvaGraphView view(document, 1);
    EXPECT_FALSE(view.CentredOnData());
    EXPECT_DOUBLE_EQ(view.CentreValue(), 0.0);
    // Starts as true so that the check for false below fails if the timer function never reached
    // the dialog.
    bool shownChecked = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CGraphSettings*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownChecked = dialog->CentredBox()->isChecked();
        EXPECT_EQ(dialog->CentredBox()->text(), "centred on the data");
        dialog->CentredBox()->setChecked(true);
        dialog->accept();
    });
    EXPECT_TRUE(view.HandleCommand(commands::kGraphSettings));
    EXPECT_FALSE(shownChecked);
    EXPECT_TRUE(view.CentredOnData());
    const SSimulation* simulation = document.Simulation();
    // Column 0 of the rows is the time, so the view's column 1 is state 0 in stateMin and
    // stateMax.
    const double mid = (simulation->stateMin[0] + simulation->stateMax[0]) / 2;
    EXPECT_NEAR(view.CentreValue(), mid, 1e-12);
    EXPECT_EQ(view.Picture().centreValue, view.CentreValue());
    // Centred on the data, the range covers half the spread on each side of the middle, not the
    // largest absolute value.
    EXPECT_DOUBLE_EQ(view.YRange(), NiceRange((simulation->stateMax[0] - simulation->stateMin[0]) / 2));
}

// A model with only time and animation variables: one row per output time, and a graph
// whose time window spans the rows' real step.
TEST_F(GraphViewTest, ModelWithoutStatesHasOneRowPerTimeAndARealRowStep)
{
    ASSERT_TRUE(document.OnLoadSimulation(Fixture("clock.dyn")));
    RunToEnd();
    const SDataSet* rows = document.CurrentDataSet();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rows.size(), 201u);  // 0, 0.05, ... 10
    for (std::size_t j = 0; j < rows->rows.size(); ++j) {
        EXPECT_NEAR(rows->rows[j][0], 0.05 * static_cast<double>(j), 1e-9) << j;
    }
    CQuorvaGraphView view(document, 0);
    EXPECT_DOUBLE_EQ(view.RowStep(), 0.05);
    // 10 rows each side at 0.05 make a window of 1.0. If the rows had no usable step, the fallback
    // of 1 would give 20.
    EXPECT_DOUBLE_EQ(view.TimeWindow(), 1.0);
    // The right time label is the time 10 rows on: at the last row there is none.
    document.SetTimeIndex(190);
    view.resize(448, 233);
    const QImage image = view.grab().toImage();
    // Only the part right of the centre axis is searched. At index 190 the window ends at row 200,
    // the last one, so this half is backed by rows throughout.
    EXPECT_GT(PixelsOf(image, kGrid, QRect(241, 0, 200, 200)), 100);  // grid lines apart
    EXPECT_EQ(PixelsOf(image, kRed, image.rect()), 0);
}

TEST_F(GraphViewTest, WindowShowsTheCurveOfTheRun)
{
    RunOscillator();
    CQuorvaGraphView view(document, 1);
    document.SetTimeIndex(0);
    view.resize(448, 233);
    const QImage image = view.grab().toImage();
    // Row 0: x = 1 at the centre, the top of the value axis half way up: yc - 50.
    EXPECT_EQ(image.pixelColor(240, 108 - 50), kRed);
    // The cursor is on row 0, so there are no rows to the left of the centre and the curve must
    // start at column 240.
    EXPECT_EQ(PixelsOf(image, kRed, QRect(0, 0, 240, 233)), 0);
}

} // namespace
} // namespace kinovo::test
