/*
 * Checks the plot from the drawing functions up to the widget. The first tests need no document:
 * they build a PlotPicture from arrays, fit its range, draw it into an image and look for the
 * curve's colour in the pixels, in part to compare decimated drawing with full drawing. The export
 * test holds the written files against such a drawing. The last group runs the oscillator and
 * changes the document, the shown variables or the range, some of it by mouse. Picture() gives the
 * view's state at the moment of the call, so these tests take it again after a change.
 */
#include "ViewsHarness.h"

#include "simulation/Simulation.h"
#include "views/PlotDrawing.h"
#include "views/PlotExport.h"
#include "views/PlotView.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include <cmath>
#include <limits>

namespace kinovo::test {
namespace {

// The rows of a pixel column that a colour covers: [top, bottom], or (-1, -1).
std::pair<int, int> ColumnExtent(const QImage& image, int x, const QColor& colour)
{
    // The first match sets top and each match moves bottom, so the colour in rows 3 and 9 gives
    // {3, 9} even with others between. The match is exact: a pixel blended by antialiasing does
    // not count.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(x, y) == colour) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    return {top, bottom};
}

// Provides one curve of a million samples for images 1200 pixels wide, so more than 800 samples
// share a pixel column. Sources are built from raw pointers into times and values, so the vectors
// must not be resized while a picture is in use. A test that changes values does so before calling
// Picture.
class PlotDrawingTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 800;

    PlotDrawingTest() : times(kSamples), values(kSamples)
    {
        // A slow swing with fast wiggles and spikes: many samples per pixel column.
        for (std::size_t j = 0; j < kSamples; ++j) {
            const double t = j * 1e-5;
            times[j] = t;
            // A wiggle lasts about 630 samples, less than a pixel column holds, and a spike is a
            // single sample, 20 of them in all. A drawing that merely skipped samples could lose
            // the spikes.
            values[j] = std::sin(t) + 0.3 * std::sin(t * 997.0) + (j % 50021 == 0 ? 2.0 : 0.0);
        }
    }

    PlotPicture Picture(bool decimate) const
    {
        PlotPicture picture;
        picture.curves.push_back({"y", QColor(255, 0, 0),
                                  std::make_shared<ArrayPlotSource>(times.data(), values.data(), times.size())});
        picture.range = FitRange(picture.curves);
        picture.decimate = decimate;
        return picture;
    }

    static QImage Draw(const PlotPicture& picture)
    {
        // QImage leaves its pixels uninitialised, so DrawPlot has to paint the whole rectangle,
        // background included, for comparisons to mean anything.
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        QPainter painter(&image);
        DrawPlot(painter, image.rect(), picture);
        return image;
    }

    // Per pixel column of the plot area, the decimated and the full drawing cover the
    // same rows within one pixel: what one draws in a column, the other draws in that
    // column or a neighbouring one, within a pixel up or down.
    static void ExpectSameColumns(const QImage& decimated, const QImage& full)
    {
        const QRect area = PlotArea(decimated.rect());
        const QColor red(255, 0, 0);
        // Joins the extents of columns x - 1 to x + 1, which allows for a line that rounding puts
        // one column aside. The result is (-1, -1) if none of them has the colour.
        auto extentNear = [&](const QImage& image, int x) {
            int top = -1, bottom = -1;
            for (int dx = -1; dx <= 1; ++dx) {
                // The clamp keeps the search inside the plot area: at its left edge the edge
                // column is read twice rather than the one beyond it.
                const auto [t, b] = ColumnExtent(image, std::clamp(x + dx, area.left(), area.right()), red);
                if (t >= 0) {
                    top = top < 0 ? t : std::min(top, t);
                    bottom = std::max(bottom, b);
                }
            }
            return std::make_pair(top, bottom);
        };
        int drawnColumns = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            // Both directions are needed: the first pair finds what decimation draws in excess,
            // the second what it leaves out.
            for (const auto& [image, other] : {std::pair(&decimated, &full), std::pair(&full, &decimated)}) {
                const auto [top, bottom] = ColumnExtent(*image, x, red);
                // An empty column says nothing by itself. If the other image draws there, the
                // opposite pairing checks it, and ASSERT_GE fails when the neighbours are empty
                // too.
                if (top < 0) {
                    continue;
                }
                ++drawnColumns;
                const auto [nearTop, nearBottom] = extentNear(*other, x);
                ASSERT_GE(nearTop, 0) << "column " << x;
                // Rows count downwards, so a smaller top reaches higher. With nearTop 101 a top of
                // 100 passes and 99 fails; the bottom has the same slack of one row.
                EXPECT_GE(top, nearTop - 1) << "column " << x << (image == &full ? " full" : " decimated");
                EXPECT_LE(bottom, nearBottom + 1) << "column " << x << (image == &full ? " full" : " decimated");
            }
        }
        // Two images without a curve would agree in the loop above, so at least one drawn column
        // is demanded.
        EXPECT_GT(drawnColumns, 0);
    }

    static constexpr std::size_t kSamples = 1000000;
    std::vector<double> times, values;
};

TEST_F(PlotDrawingTest, DecimatedCurveSpansTheRowsOfTheFullOne)
{
    ExpectSameColumns(Draw(Picture(true)), Draw(Picture(false)));
}

TEST_F(PlotDrawingTest, ZoomedInTheSegmentsAtTheEdgesStillAgree)
{
    PlotPicture decimated = Picture(true);
    PlotPicture full = Picture(false);
    for (PlotPicture* picture : {&decimated, &full}) {
        picture->range.t0 = 4.00001;
        picture->range.t1 = 4.0042;  // about 400 samples: a few pixels between samples
        // The curve gets cut at both borders. Near t = 4 the sine is about -0.76 and the wiggle
        // adds at most 0.3 either way, so much of it lies below y0, while the spike at sample
        // 400168 (8 * 50021, t = 4.00168) rises above y1.
        picture->range.y0 = -0.5;
        picture->range.y1 = 0.2;
    }
    ExpectSameColumns(Draw(decimated), Draw(full));
}

TEST_F(PlotDrawingTest, NonFiniteValuesBreakTheCurve)
{
    // These samples cover t = 4 to 5 of a curve from 0 to 10, so the gap's middle is at 0.45 of
    // the width. They change before Picture is called, as FitRange reads them there.
    for (std::size_t j = 400000; j < 500000; ++j) {
        values[j] = std::numeric_limits<double>::quiet_NaN();
    }
    const QImage decimated = Draw(Picture(true));
    ExpectSameColumns(decimated, Draw(Picture(false)));
    const QRect area = PlotArea(decimated.rect());
    const int gapMiddle = area.left() + static_cast<int>(area.width() * 0.45);
    EXPECT_EQ(ColumnExtent(decimated, gapMiddle, QColor(255, 0, 0)).first, -1);
}

TEST(PlotScale, TicksAreOneTwoOrFiveTimesAPowerOfTen)
{
    struct Case {
        double span;
        int count;
        double step;
    };
    // The step is span / count rounded up to 1, 2 or 5 times a power of ten: 7 / 3 = 2.33 becomes
    // 5, 900 / 8 = 112.5 becomes 200. A zero or negative span gives 1.
    for (const Case& c : {Case{10, 5, 2}, Case{1, 10, 0.1}, Case{7, 3, 5}, Case{0.03, 4, 0.01}, Case{900, 8, 200},
                          Case{0, 5, 1}, Case{-1, 5, 1}}) {
        EXPECT_DOUBLE_EQ(TickStep(c.span, c.count), c.step) << c.span << " / " << c.count;
    }
}

TEST(PlotScale, FitRangeShowsEverySampleWithAMargin)
{
    // The infinite value is left out of the value range. The finite ones run from -1 to 3, and a
    // margin of 5 percent of that span, 0.2, on both sides gives -1.2 to 3.2.
    const std::vector<double> t{1, 2, 3, 4}, v{-1, 3, std::numeric_limits<double>::infinity(), 1};
    std::vector<PlotCurve> curves{{"a", Qt::red, std::make_shared<ArrayPlotSource>(t.data(), v.data(), 4)}};
    PlotRange range = FitRange(curves);
    EXPECT_DOUBLE_EQ(range.t0, 1);
    EXPECT_DOUBLE_EQ(range.t1, 4);
    EXPECT_DOUBLE_EQ(range.y0, -1.2);
    EXPECT_DOUBLE_EQ(range.y1, 3.2);
    // One constant sample: a unit time span and a unit margin.
    curves[0].source = std::make_shared<ArrayPlotSource>(t.data(), t.data(), 1);
    range = FitRange(curves);
    EXPECT_DOUBLE_EQ(range.t1 - range.t0, 1.0);
    EXPECT_DOUBLE_EQ(range.y0, 0.0);
    EXPECT_DOUBLE_EQ(range.y1, 2.0);
}

// A ramp from the bottom left to the top right: the legend leaves the top right corner,
// and every column of the curve stays visible.
TEST(PlotLegend, GoesWhereNoCurvePasses)
{
    const std::vector<double> t{0, 0.5, 1}, ramp{0, 0.5, 1}, fall{1, 0.5, 0}, vee{1, 0, 1};
    auto curveOf = [&](const std::vector<double>& v, const QColor& colour) {
        return PlotCurve{"a curve", colour, std::make_shared<ArrayPlotSource>(t.data(), v.data(), 3)};
    };
    QImage image(640, 400, QImage::Format_RGB32);
    const QRect area = PlotArea(image.rect());
    QPainter painter(&image);
    const QFontMetrics metrics = painter.fontMetrics();
    struct Case {
        std::vector<PlotCurve> curves;
        bool atTop;
        bool atRight;
    };
    const QColor red(255, 0, 0);
    // Where a curve starts and ends tells which corners it takes: the ramp bottom left and top
    // right, the fall top left and bottom right, the vee both top corners. Ramp and vee together
    // leave the bottom right, ramp and fall leave none.
    const std::vector<Case> cases = {
        {{curveOf(fall, red)}, true, true},                           // the top right is free
        {{curveOf(ramp, red)}, true, false},                          // the ramp's end is there
        {{curveOf(ramp, red), curveOf(vee, Qt::blue)}, false, true},  // only the bottom right is free
        {{curveOf(ramp, red), curveOf(fall, Qt::blue)}, true, true},  // no corner is: the top right
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        PlotPicture picture;
        picture.curves = cases[i].curves;
        picture.range = FitRange(picture.curves);
        const QRect box = LegendBox(area, picture.curves, picture.range, metrics);
        ASSERT_FALSE(box.isEmpty()) << i;
        EXPECT_TRUE(area.contains(box)) << i;
        EXPECT_EQ(box.top() < area.center().y(), cases[i].atTop) << i;
        EXPECT_EQ(box.left() > area.center().x(), cases[i].atRight) << i;
    }
    // Drawn, the ramp shows in every column of the plot area.
    PlotPicture picture;
    picture.curves = {curveOf(ramp, red)};
    picture.range = FitRange(picture.curves);
    DrawPlot(painter, image.rect(), picture);
    painter.end();
    int hidden = 0;
    // The outermost columns are skipped, so an end of the ramp lost to rounding at the border does
    // not count as hidden.
    for (int x = area.left() + 1; x < area.right(); ++x) {
        hidden += ColumnExtent(image, x, red).first < 0 ? 1 : 0;
    }
    EXPECT_EQ(hidden, 0);
}

// A DataSet of one row draws its point, in the middle of the plot.
TEST(PlotLegend, ASingleSampleDrawsAPoint)
{
    const double t = 2.0;
    const double v = 3.0;
    PlotPicture picture;
    picture.curves = {{"x", QColor(255, 0, 0), std::make_shared<ArrayPlotSource>(&t, &v, 1)}};
    picture.range = FitRange(picture.curves);
    // A time span of zero is widened to 1 about the sample, from 2 - 0.5 to 2 + 0.5. With equal
    // margins above and below the value, the point falls in the centre.
    EXPECT_DOUBLE_EQ(picture.range.t0, 1.5);
    EXPECT_DOUBLE_EQ(picture.range.t1, 2.5);
    for (const bool decimate : {true, false}) {
        picture.decimate = decimate;
        QImage image(400, 300, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            DrawPlot(painter, image.rect(), picture);
        }
        const QPoint centre = PlotArea(image.rect()).center();
        int red = 0;
        for (int y = centre.y() - 3; y <= centre.y() + 3; ++y) {
            for (int x = centre.x() - 3; x <= centre.x() + 3; ++x) {
                red += image.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
            }
        }
        EXPECT_GE(red, 4) << (decimate ? "decimated" : "full");
    }
}

TEST(PlotExport, WritesPngAndSvgAndNamesWhatFails)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::vector<double> t{0, 1, 2, 3}, v{0, 1, 0, -1};
    PlotPicture picture;
    picture.curves.push_back({"wave", QColor(255, 0, 0), std::make_shared<ArrayPlotSource>(t.data(), v.data(), 4)});
    picture.range = FitRange(picture.curves);
    QString error;
    ASSERT_TRUE(ExportPlot(picture, QSize(320, 200), folder.filePath("plot.png"), error)) << error.toStdString();
    const QImage png(folder.filePath("plot.png"));
    ASSERT_EQ(png.size(), QSize(320, 200));
    QImage drawn(320, 200, QImage::Format_RGB32);
    {
        QPainter painter(&drawn);
        DrawPlot(painter, drawn.rect(), picture);
    }
    // PNG is lossless, so the file must equal a direct drawing of the same size. The loaded image
    // may have another pixel format and is converted first.
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), drawn);

    // The suffix in capitals must select SVG as well, so the choice may not depend on case.
    ASSERT_TRUE(ExportPlot(picture, QSize(320, 200), folder.filePath("plot.SVG"), error)) << error.toStdString();
    QSvgRenderer svg(folder.filePath("plot.SVG"));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 320, 200));
    QImage rendered(320, 200, QImage::Format_RGB32);
    rendered.fill(Qt::white);
    {
        QPainter painter(&rendered);
        svg.render(&painter);
    }
    // The curve is there in the vector drawing too.
    int reddish = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const QColor c = rendered.pixelColor(x, y);
            reddish += c.red() > 200 && c.green() < 80;
        }
    }
    EXPECT_GT(reddish, 100);

    EXPECT_FALSE(ExportPlot(picture, QSize(320, 200), folder.filePath("plot.bmp"), error));
    EXPECT_EQ(error, "the file name must end in .png or .svg");
    // The folder does not exist, so writing fails. Here any message will do, whereas the wrong
    // suffix above has fixed wording.
    EXPECT_FALSE(ExportPlot(picture, QSize(320, 200), folder.filePath("missing/plot.png"), error));
    EXPECT_FALSE(error.isEmpty());
}

class PlotViewTest : public ViewTest {
protected:
    static std::vector<double> Values(const PlotCurve& curve)
    {
        const std::size_t n = curve.source->Count();
        std::vector<double> t(n), v(n);
        curve.source->Read(0, n, t.data(), v.data());
        return v;
    }
};

TEST_F(PlotViewTest, DrawsTheChosenStateOfTheWholeRun)
{
    RunOscillator();
    // The second argument picks the variable shown at first by its state column: 0 is the time, 1
    // is x.
    CQuorvaPlotView plot(document, 1);
    EXPECT_EQ(plot.windowTitle(), "Plot");
    EXPECT_EQ(plot.ShownVariables(), std::vector<std::string>{"x"});
    const PlotPicture picture = plot.Picture();
    ASSERT_EQ(picture.curves.size(), 1u);
    const SDataSet& dataSet = *document.CurrentDataSet();
    ASSERT_EQ(picture.curves[0].source->Count(), dataSet.rows.size());
    EXPECT_EQ(picture.curves[0].label, "x");
    EXPECT_DOUBLE_EQ(picture.range.t0, 0.0);
    EXPECT_DOUBLE_EQ(picture.range.t1, dataSet.rows.back()[0]);
    document.SetTimeIndex(10);
    ASSERT_TRUE(plot.Picture().cursorTime.has_value());
    EXPECT_DOUBLE_EQ(*plot.Picture().cursorTime, dataSet.rows[10][0]);
}

TEST_F(PlotViewTest, InputSignalsAndAnimationVariablesAreComputedPerRow)
{
    RunOscillator();
    // Column 0, the time, gives no curve of its own, so the two variables added below become
    // curves 0 and 1.
    CQuorvaPlotView plot(document, 0);
    plot.SetVariableShown("force", true);
    plot.SetVariableShown("height", true);
    const PlotPicture picture = plot.Picture();
    ASSERT_EQ(picture.curves.size(), 2u);
    const SDataSet& dataSet = *document.CurrentDataSet();
    const std::vector<double> force = Values(picture.curves[0]);
    const std::vector<double> height = Values(picture.curves[1]);
    ASSERT_EQ(force.size(), dataSet.rows.size());
    for (std::size_t j = 0; j < dataSet.rows.size(); j += 17) {
        EXPECT_DOUBLE_EQ(force[j], -dataSet.rows[j][1]) << j;     // force = -k*x, k = 1
        EXPECT_DOUBLE_EQ(height[j], 2 * dataSet.rows[j][1]) << j;  // height = 2*x
    }
    // The simulation's own current values were not moved by the computing.
    document.SetTimeIndex(5);
    EXPECT_DOUBLE_EQ(document.Simulation()->state[1], dataSet.rows[5][1]);
}

TEST_F(PlotViewTest, TheSolversDiagnosticsAreChannelsBesideTheVariables)
{
    RunOscillator();
    CQuorvaPlotView plot(document, 0);
    plot.SetVariableShown("solver.step_size", true);
    plot.SetVariableShown("solver.accepted_steps", true);
    const PlotPicture picture = plot.Picture();
    ASSERT_EQ(picture.curves.size(), 2u);
    const SDataSet& dataSet = *document.CurrentDataSet();
    const std::vector<double> steps = Values(picture.curves[0]);
    const std::vector<double> accepted = Values(picture.curves[1]);
    ASSERT_EQ(steps.size(), dataSet.rows.size());
    EXPECT_TRUE(std::isnan(steps[0]));  // the first row was not stepped to: no point
    for (std::size_t j = 1; j < dataSet.rows.size(); j += 13) {
        const auto diagnostics = dataSet.RowDiagnostics(j);
        ASSERT_TRUE(diagnostics.has_value()) << j;
        // Compared exactly, as the curve must pass on the stored diagnostics unchanged.
        EXPECT_EQ(steps[j], diagnostics->stepSize) << j;
        EXPECT_EQ(accepted[j], static_cast<double>(diagnostics->acceptedSteps)) << j;
        EXPECT_GT(steps[j], 0.0) << j;
    }
}

TEST_F(PlotViewTest, AClickMovesTheTimeCursorADragDoesNotAndEventsAreMarked)
{
    RunOscillator();
    SDataSet& dataSet = *document.CurrentDataSet();
    dataSet.events.Append({100, dataSet.rows[100][0], 1, 0, 0, SRunEventKind::Event});
    CQuorvaPlotView plot(document, 1);
    plot.resize(800, 400);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    EXPECT_EQ(plot.Picture().eventTimes, std::vector<double>{dataSet.rows[100][0]});
    CPlotCanvas& canvas = plot.Canvas();
    const QRect area = PlotArea(canvas.rect());
    const PlotRange range = plot.Picture().range;
    // A click at the time of row 150 (t = 7.5) puts the cursor there.
    const auto xOf = [&](double t) {
        return area.left() + static_cast<int>(std::lround((t - range.t0) / (range.t1 - range.t0) * area.width()));
    };
    const QPoint at(xOf(dataSet.rows[150][0]), area.center().y());
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, at);
    // The click hits a whole pixel and so a time only near 7.5. The cursor must still settle on
    // row 150, whose stored time the picture then shows.
    EXPECT_EQ(static_cast<int>(document.timeIndex), 150);
    EXPECT_EQ(plot.Picture().cursorTime, dataSet.rows[150][0]);
    // A drag pans and leaves the cursor.
    QTest::mousePress(&canvas, Qt::LeftButton, {}, at);
    // Moving 100 pixels between press and release makes this a drag, and the release must not be
    // taken for a click. Dragging left shows later times, so t0 grows.
    QTest::mouseMove(&canvas, at - QPoint(100, 0));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, at - QPoint(100, 0));
    EXPECT_EQ(static_cast<int>(document.timeIndex), 150);
    EXPECT_GT(plot.Picture().range.t0, range.t0);
    // The event's mark is drawn: a column of the marks' colour at its time.
    QImage picture(canvas.size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    DrawPlot(painter, canvas.rect(), plot.Picture());
    painter.end();
    // The drag has moved the range, so the mark's column is computed from the new one.
    const PlotRange panned = plot.Picture().range;
    const int x = area.left() + static_cast<int>(std::floor((dataSet.rows[100][0] - panned.t0) /
                                                            (panned.t1 - panned.t0) * area.width()));
    int marked = 0;
    for (int y = area.top(); y < area.bottom(); ++y) {
        const QColor colour = picture.pixelColor(x, y);
        marked += colour.red() > 200 && colour.blue() < 150 && colour.green() < 200;
    }
    EXPECT_GT(marked, area.height() / 4);
}

TEST_F(PlotViewTest, TheDifferenceToTheReferenceIsDrawnOnRequest)
{
    RunOscillator();
    // Moving the cursor writes the row's values into the simulation's state, so this has to come
    // before the state is edited; afterwards it would undo the edit.
    document.SetTimeIndex(0);
    document.Simulation()->state = {0.0, 1.5, 0.0};  // x = 1.5 cos t
    document.valuesEdited = true;
    RunToEnd();
    ASSERT_EQ(document.Simulation()->dataSets.size(), 2u);
    CQuorvaPlotView plot(document, 1);
    plot.SetDifferenceShown(true);
    EXPECT_EQ(plot.Picture().curves.size(), 1u);  // no reference yet: the state alone
    document.SetReferenceDataSet(0);
    const PlotPicture picture = plot.Picture();
    ASSERT_EQ(picture.curves.size(), 2u);
    // The label counts DataSets from 1, so index 0 reads DataSet 1, and it uses the minus sign
    // U+2212, not a hyphen.
    EXPECT_EQ(picture.curves[1].label, QString::fromUtf8("x \u2212 DataSet 1"));
    const std::vector<double> difference = Values(picture.curves[1]);
    const SDataSet& current = *document.CurrentDataSet();
    ASSERT_EQ(difference.size(), current.rows.size());
    for (std::size_t j = 0; j < current.rows.size(); j += 20) {
        // The reference is cos t and the current run 1.5 cos t, so current minus reference is 0.5
        // cos t. The tolerance leaves room for the solver's error.
        EXPECT_NEAR(difference[j], 0.5 * std::cos(current.rows[j][0]), 1e-4) << j;
    }
    plot.SetDifferenceShown(false);
    EXPECT_EQ(plot.Picture().curves.size(), 1u);
}

TEST_F(PlotViewTest, OverlaysDataSetsAndLetsADeletedOneGo)
{
    RunOscillator();
    document.Simulation()->params[0] = 4.0;  // k = 4: twice the frequency
    RunToEnd();
    CQuorvaPlotView plot(document, 1);
    plot.resize(600, 400);
    // The current DataSet, the second run.
    ASSERT_EQ(plot.ShownDataSets(), std::vector<const SDataSet*>{document.CurrentDataSet()});
    plot.SetDataSetShown(0, true);
    ASSERT_EQ(plot.Picture().curves.size(), 2u);
    // With two DataSets shown the label gains the DataSet's number, counted from 1, since the
    // variable's name alone would not tell the curves apart.
    EXPECT_EQ(plot.Picture().curves[0].label, "x (1)");
    EXPECT_EQ(plot.Picture().curves[1].label, "x (2)");
    EXPECT_NE(plot.Picture().curves[0].colour, plot.Picture().curves[1].colour);
    // Deleting a DataSet that is not current tells the views nothing; the next paint
    // finds it gone.
    document.DeleteDataSet(0);
    // Grabbing the canvas forces a paint, in which the view must drop the deleted DataSet instead
    // of reading its rows.
    const QImage image = plot.Canvas().grab().toImage();
    EXPECT_FALSE(image.isNull());
    ASSERT_EQ(plot.Picture().curves.size(), 1u);
    EXPECT_EQ(plot.ShownDataSets(), std::vector<const SDataSet*>{document.CurrentDataSet()});
    document.UnloadSimulation();
    EXPECT_TRUE(plot.Picture().curves.empty());
}

TEST_F(PlotViewTest, WheelZoomsAboutTheMouseAndDragPans)
{
    RunOscillator();
    CQuorvaPlotView plot(document, 1);
    plot.resize(800, 400);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    CPlotCanvas& canvas = plot.Canvas();
    const QRect area = PlotArea(canvas.rect());
    const PlotRange before = plot.Picture().range;
    // One notch in, at the middle of the time axis: the span shrinks to 0.8 about it.
    const QPointF middle(area.left() + area.width() / 2.0, area.center().y());
    // An angle delta of 120 is one notch of a common wheel. sendEvent delivers the event before it
    // returns, so the range can be read right after.
    QWheelEvent wheel(middle, canvas.mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&canvas, &wheel);
    const PlotRange zoomed = plot.Picture().range;
    EXPECT_NEAR(zoomed.t1 - zoomed.t0, 0.8 * (before.t1 - before.t0), 1e-9);
    EXPECT_NEAR((zoomed.t0 + zoomed.t1) / 2, (before.t0 + before.t1) / 2, 1e-9);
    EXPECT_DOUBLE_EQ(zoomed.y0, before.y0);
    // Dragging a quarter of the width to the left moves the window a quarter later.
    QTest::mousePress(&canvas, Qt::LeftButton, {}, middle.toPoint());
    QTest::mouseMove(&canvas, middle.toPoint() - QPoint(area.width() / 4, 0));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, middle.toPoint() - QPoint(area.width() / 4, 0));
    const PlotRange panned = plot.Picture().range;
    // The allowance is the time one pixel covers, as area.width() / 4 drops the remainder and the
    // mouse position is rounded to whole pixels.
    EXPECT_NEAR(panned.t0 - zoomed.t0, (zoomed.t1 - zoomed.t0) / 4, (zoomed.t1 - zoomed.t0) / area.width());
    // Double-click fits the whole run again.
    QTest::mouseDClick(&canvas, Qt::LeftButton, {}, middle.toPoint());
    EXPECT_DOUBLE_EQ(plot.Picture().range.t0, before.t0);
    EXPECT_DOUBLE_EQ(plot.Picture().range.t1, before.t1);
}

TEST_F(PlotViewTest, FollowsTheRunUntilZoomedAndFitsAgainOnRequest)
{
    RunOscillator();
    CQuorvaPlotView plot(document, 1);
    const PlotRange fitted = plot.Picture().range;
    PlotRange zoomed = fitted;
    zoomed.t0 = 2;
    zoomed.t1 = 3;
    // A range set by hand stops the view from following: once the run has gone on, t1 is still 3.
    plot.SetRange(zoomed);
    EXPECT_DOUBLE_EQ(plot.Picture().range.t0, 2);
    // OnContinue returns before the run is over, so the test waits for the end, up to 60 seconds,
    // before it looks at the range.
    ASSERT_TRUE(document.OnContinue(true));
    ASSERT_TRUE(host.WaitForRunEnd(document, std::chrono::seconds(60)));
    EXPECT_DOUBLE_EQ(plot.Picture().range.t1, 3);
    plot.FitToRun();
    EXPECT_DOUBLE_EQ(plot.Picture().range.t1, document.CurrentDataSet()->rows.back()[0]);
    EXPECT_GT(plot.Picture().range.t1, fitted.t1);
    QTemporaryDir folder;
    QString error;
    EXPECT_TRUE(plot.Export(folder.filePath("run.png"), error)) << error.toStdString();
}

// A new DataSet fits the view, unless the user zoomed since the run before it.
TEST_F(PlotViewTest, ANewRunFitsUnlessZoomedSinceTheLastRun)
{
    RunOscillator();
    CQuorvaPlotView plot(document, 1);
    PlotRange zoomed = plot.Picture().range;
    zoomed.t0 = 2;
    zoomed.t1 = 3;
    plot.SetRange(zoomed);
    // The rows of a run reach the picture at the next pass of the event loop.
    auto runAndShow = [&](StartAnswer answer) {
        RunToEnd(answer);
        QTest::qWait(50);
    };
    document.totalTime = 12;
    runAndShow(StartAnswer::CreateNewDataSet);  // zoomed since the last run: the zoom stays
    EXPECT_DOUBLE_EQ(plot.Picture().range.t1, 3);
    document.totalTime = 14;
    // The zoom holds for one new run. It was kept through the first, and with no SetRange since
    // then the second fits, from 0 to its end near 14. This run clears the current DataSet, so
    // fitting does not depend on one being added.
    runAndShow(StartAnswer::ClearCurrentDataSet);  // no zoom since: the new run fits
    EXPECT_DOUBLE_EQ(plot.Picture().range.t0, 0);
    EXPECT_DOUBLE_EQ(plot.Picture().range.t1, document.CurrentDataSet()->rows.back()[0]);
    EXPECT_NEAR(plot.Picture().range.t1, 14, 1e-9);
}

} // namespace
} // namespace kinovo::test
