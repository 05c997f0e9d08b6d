// View All and Follow body: the scene's bounds, the camera that frames them, pixel by
// pixel, and the window commands over a run; the ghosts of a reference run.

#include "GeometryFixture.h"
#include "PixelProbe.h"
#include "SceneHost.h"

#include "document/GhostPose.h"
#include "document/QuorvaDoc.h"
#include "render/CQuorva3DView.h"
#include "render/OffscreenFrame.h"
#include "render/SceneBounds.h"
#include "render/ViewAll.h"
#include "simulation/DataSet.h"
#include "simulation/Simulation.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <numbers>

namespace {

void ExpectBox(const SBounds& box, const kinovo::Vector3& low, const kinovo::Vector3& high)
{
    ASSERT_FALSE(box.empty);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(box.low[i], low[i], 1e-9) << "low " << i;
        EXPECT_NEAR(box.high[i], high[i], 1e-9) << "high " << i;
    }
}

TEST(SceneBoundsTest, TakesEveryShapeAndTripodThroughItsFrames)
{
    GeometryFixture geometry;
    geometry.Variable("c", 0);
    geometry.Variable("s", 1);  // turned by 90 degrees: the arm's x axis is the world's y
    ASSERT_TRUE(geometry.Load("turned.geo"));
    S3D_GL scene;
    EXPECT_TRUE(SceneBounds(scene).empty);
    scene.build(*geometry.module);
    // The bar from y 0 to 2, 0.2 thick; the tripod from -0.05 to 0.6 along each axis of
    // the arm, whose x is the world's y and whose y the world's -x.
    ExpectBox(SceneBounds(scene), {-0.6, -0.05, -0.1}, {0.1, 2.0, 0.6});
}

TEST(SceneBoundsTest, FollowsTheValuesAndUnitesBodies)
{
    GeometryFixture geometry;
    SAnimatedNumber* x = geometry.Variable("x", 1);
    ASSERT_TRUE(geometry.Load("cart.geo"));
    S3D_GL scene;
    scene.build(*geometry.module);
    ExpectBox(SceneBounds(scene), {0.75, -0.5, -0.25}, {2.1, 0.5, 0.25});
    x->SetValue(-1);
    ExpectBox(SceneBounds(scene), {-1.25, -0.5, -0.25}, {2.1, 0.5, 0.25});
    const SBounds box = SceneBounds(scene);
    EXPECT_NEAR(box.Radius(), std::sqrt(3.35 * 3.35 + 1 + 0.25) / 2, 1e-12);
    EXPECT_NEAR(box.Centre()[0], (2.1 - 1.25) / 2, 1e-12);
}

TEST(ViewAllRowsTest, AtMostAThousandEvenlySpacedWithTheFirstAndLast)
{
    EXPECT_TRUE(kinovo::ViewAllRows(0).empty());
    EXPECT_EQ(kinovo::ViewAllRows(1), std::vector<int>{0});
    EXPECT_EQ(kinovo::ViewAllRows(4), (std::vector<int>{0, 1, 2, 3}));
    for (const int count : {1000, 1001, 2001, 1000000}) {
        const std::vector<int> rows = kinovo::ViewAllRows(count);
        ASSERT_EQ(rows.size(), std::min<std::size_t>(static_cast<std::size_t>(count), 1000)) << count;
        EXPECT_EQ(rows.front(), 0) << count;
        EXPECT_EQ(rows.back(), count - 1) << count;
        const double spacing = (count - 1) / 999.0;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_GT(rows[i], rows[i - 1]) << count;
            EXPECT_LE(rows[i] - rows[i - 1], std::ceil(spacing)) << count << " at " << i;
        }
    }
}

// A small, a large and an off-centre ball: after View All each appears at the picture's
// centre, and the sphere around its box touches a cone 10 % narrower than the smaller
// opening angle: the same disc whatever the ball's size and place.
TEST(ViewAllFrameTest, FramesSmallLargeAndOffCentreModelsAlike)
{
    struct Case {
        double x, y, z, r;
        int width, height;
    };
    const double root3 = std::sqrt(3.0);
    for (const Case& c : {Case{0, 0, 0, 0.2, 400, 300}, Case{0, 0, 0, 50, 400, 300}, Case{30, -20, 5, 1, 400, 300},
                          Case{30, -20, 5, 1, 200, 300}}) {
        SCOPED_TRACE(testing::Message() << "ball " << c.r << " at " << c.x << ", " << c.y << " in " << c.width << "x"
                                        << c.height);
        GeometryFixture geometry;
        geometry.Variable("x", c.x);
        geometry.Variable("y", c.y);
        geometry.Variable("z", c.z);
        geometry.Variable("r", c.r);
        ASSERT_TRUE(geometry.Load("sized_ball.geo"));
        S3D_GL scene;
        scene.build(*geometry.module);
        scene.backPlane.Set(1e6f);  // the large ball lies far beyond the default 1500
        S3DView_GL camera(scene);
        camera.azimuth.Set(2.5f);  // View All keeps the angles
        camera.elevation.Set(0.4f);
        camera.updateVectors();
        const double aspect = static_cast<double>(c.width) / c.height;
        ASSERT_TRUE(kinovo::FrameBounds(camera, SceneBounds(scene), aspect));
        EXPECT_FLOAT_EQ(camera.azimuth.Get(), 2.5f);
        EXPECT_FLOAT_EQ(camera.elevation.Get(), 0.4f);
        const double verticalHalf = 22.5 * std::numbers::pi / 180;
        const double half = std::min(verticalHalf, std::atan(std::tan(verticalHalf) * aspect));
        EXPECT_NEAR(camera.distance.Get(), 1.1 * root3 * c.r / std::sin(half), 1e-5 * c.r * 100);
        EXPECT_NEAR(camera.LookAt()[0], c.x, 1e-5);
        EXPECT_NEAR(camera.LookAt()[1], c.y, 1e-5);

        SOffscreenFrame frame(c.width, c.height);
        ASSERT_EQ(frame.Problem().toStdString(), "");
        const Disc seen = RedDisc(frame.Render(camera));
        // The ball's outline: the tangent of its angular radius over that of the half opening.
        const double angular = std::asin(std::sin(half) / (1.1 * root3));
        const double expectedRadius = std::tan(angular) / std::tan(verticalHalf) * c.height / 2;
        EXPECT_NEAR(seen.x, c.width / 2.0, 1.0);
        EXPECT_NEAR(seen.y, c.height / 2.0, 1.0);
        EXPECT_NEAR(seen.radius, expectedRadius, 1.5);
        // The box's sphere fits the smaller side with the margin: the ball is well inside.
        EXPECT_LT(seen.radius, 0.91 * std::min(c.width, c.height) / 2.0 / root3 + 1.5);
    }
}

// A ball too small to fill the picture in front of the near clipping plane (0.5) is shown
// whole just behind it.
TEST(ViewAllFrameTest, ATinyModelStaysBeyondTheNearPlane)
{
    GeometryFixture geometry;
    for (const char* name : {"x", "y", "z"}) {
        geometry.Variable(name, 0);
    }
    geometry.Variable("r", 0.02);
    ASSERT_TRUE(geometry.Load("sized_ball.geo"));
    S3D_GL scene;
    scene.build(*geometry.module);
    S3DView_GL camera(scene);
    ASSERT_TRUE(kinovo::FrameBounds(camera, SceneBounds(scene), 4.0 / 3));
    EXPECT_NEAR(camera.distance.Get(), 0.5 + 1.1 * std::sqrt(3.0) * 0.02, 1e-6);
    SOffscreenFrame frame(400, 300);
    const Disc seen = RedDisc(frame.Render(camera));
    EXPECT_NEAR(seen.x, 200, 1.0);
    EXPECT_NEAR(seen.y, 150, 1.0);
    EXPECT_NEAR(seen.radius, PredictedDisc(camera, {0, 0, 0}, 0.02, 400, 300).radius, 1.5);
}

TEST(ViewAllFrameTest, AnEmptySceneLeavesTheCamera)
{
    S3D_GL scene;
    S3DView_GL camera(scene);
    EXPECT_FALSE(kinovo::FrameBounds(camera, SceneBounds(scene), 4.0 / 3));
    EXPECT_FLOAT_EQ(camera.distance.Get(), 8.0f);
    EXPECT_EQ(camera.LookAt(), (S3DView_GL::Vector{0, 0, 0}));
}

// The red cart rides x = cos t over a run of the oscillator; the blue post stands at x = 2.
class CartViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document.OnNewDocument();
        ASSERT_TRUE(document.OnLoadSimulation(std::string(KINOVO_FIXTURES) + "/document/oscillator.dyn"));
        ASSERT_TRUE(document.OnLoadGeometry(std::string(KINOVO_FIXTURES) + "/render/cart.geo"));
        ASSERT_TRUE(document.OnStart(StartAnswer::CreateNewDataSet));
        ASSERT_TRUE(host.WaitForRunEnd(document));
        ASSERT_EQ(document.RowCount(), 201);
        view = std::make_unique<CQuorva3DView>(document, host.scene.Scene());
        view->resize(kWidth, kHeight);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // The bounding rectangle of the pixels that are not black.
    static QRect LitArea(const QImage& image)
    {
        QRect area;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xffffff) != 0) {
                    area |= QRect(x, y, 1, 1);
                }
            }
        }
        return area;
    }

    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    SceneHost host;
    CQuorvaDoc document{host};
    std::unique_ptr<CQuorva3DView> view;
};

TEST_F(CartViewTest, ViewAllKeepsTheWholeRunInThePicture)
{
    document.SetTimeIndex(0);
    SSimulation& simulation = *document.Simulation();
    simulation.state[1] = 0.3;  // an edit at the cursor, which View All must keep
    document.UpdateVariables();
    // At the reset camera the model is small: a few thousand pixels of 120,000.
    EXPECT_TRUE(view->IsCommandEnabled(CQuorva3DView::CommandViewAll));
    ASSERT_TRUE(view->HandleCommand(CQuorva3DView::CommandViewAll));
    EXPECT_DOUBLE_EQ(simulation.state[1], 0.3);
    EXPECT_FLOAT_EQ(view->Camera().azimuth.Get(), 3.141592f);
    // The box over the run: x from -1.25 to 2.1, so its centre is at x 0.425.
    EXPECT_NEAR(view->Camera().LookAt()[0], 0.425, 1e-3);
    QRect over;
    for (int row = 0; row < 201; row += 5) {
        document.SetTimeIndex(row);
        const QRect lit = LitArea(view->RenderedFrame());
        ASSERT_FALSE(lit.isEmpty()) << row;
        EXPECT_TRUE(QRect(2, 2, kWidth - 4, kHeight - 4).contains(lit)) << "row " << row;
        over |= lit;
    }
    // Framed, not lost in the middle: the run spans more than half the picture's width.
    EXPECT_GT(over.width(), kWidth / 2);
}

TEST_F(CartViewTest, FollowedBodyStaysAtThePicturesCentre)
{
    view->Camera().distance.Set(6);
    document.SetFollowedBody("carriage");
    EXPECT_TRUE(view->IsCommandEnabled(CQuorva3DView::CommandStopFollowing));
    for (const int row : {0, 31, 63, 100, 170, 200}) {
        document.SetTimeIndex(row);
        const Disc cart = RedDisc(view->RenderedFrame());
        ASSERT_GT(cart.pixels, 100) << row;
        EXPECT_NEAR(cart.x, kWidth / 2.0, 1.0) << "row " << row;
        EXPECT_NEAR(cart.y, kHeight / 2.0, 1.0) << "row " << row;
    }
    EXPECT_FLOAT_EQ(view->Camera().distance.Get(), 6.0f);  // angles and distance stay
    EXPECT_FLOAT_EQ(view->Camera().azimuth.Get(), 3.141592f);

    ASSERT_TRUE(view->HandleCommand(CQuorva3DView::CommandStopFollowing));
    EXPECT_TRUE(document.FollowedBody().empty());
    EXPECT_FALSE(view->IsCommandEnabled(CQuorva3DView::CommandStopFollowing));
    document.SetTimeIndex(0);
    const double at0 = RedDisc(view->RenderedFrame()).x;
    document.SetTimeIndex(63);  // x = cos(3.15), the other end
    EXPECT_GT(std::fabs(RedDisc(view->RenderedFrame()).x - at0), 50) << "without following the cart moves";
}

TEST_F(CartViewTest, PreferencesFrameTheModelWhenAGeometryLoads)
{
    const float before = view->Camera().distance.Get();
    ASSERT_TRUE(document.OnReloadGeometry());
    EXPECT_FLOAT_EQ(view->Camera().distance.Get(), before) << "off by default: the reset camera";
    host.settings.Write("GLSettings", "FrameModel", "1");
    ASSERT_TRUE(document.OnReloadGeometry());
    EXPECT_NEAR(view->Camera().LookAt()[0], 0.425, 1e-3);
    EXPECT_NE(view->Camera().distance.Get(), before);
}

// A second run from x = -3 over 5 s (x = -3 cos t, 101 rows) beside the first (x = cos t
// over 10 s): DataSet 1 is the reference, DataSet 0 the current one.
class GhostViewTest : public CartViewTest {
protected:
    void SetUp() override
    {
        CartViewTest::SetUp();
        document.SetTimeIndex(0);
        document.Simulation()->state[1] = -3;
        document.totalTime = 5;
        ASSERT_TRUE(document.OnStart(StartAnswer::CreateNewDataSet));
        ASSERT_TRUE(host.WaitForRunEnd(document));
        ASSERT_EQ(document.Simulation()->dataSets.size(), 2u);
        const SDataSet& second = *document.Simulation()->dataSets[1];
        ASSERT_EQ(second.rows.size(), 101u);
        ASSERT_DOUBLE_EQ(second.rows[0][1], -3);
        document.ChooseDataSet(0);
        ASSERT_EQ(document.RowCount(), 201);
    }

    // The red pixels of `with` that are not red in `without`.
    static Disc AddedRed(const QImage& with, const QImage& without)
    {
        QImage added(with.size(), QImage::Format_RGB32);
        added.fill(Qt::black);
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (RedDisc(without.copy(x, y, 1, 1)).pixels == 0) {
                    added.setPixel(x, y, with.pixel(x, y));
                }
            }
        }
        return RedDisc(added);
    }
};

TEST_F(GhostViewTest, TheReferenceRunsCartIsDrawnWhereThatRunStandsAndNothingElseChanges)
{
    view->Camera().distance.Set(12);
    struct Case {
        int row;
        double ghostX;  // where the reference's cart stands at the row's time
    };
    // Row 40 is t = 2; row 150 (t = 7.5) is past the reference's end, whose last row counts.
    for (const Case& c : {Case{0, -3.0}, Case{40, -3 * std::cos(2.0)}, Case{150, -3 * std::cos(5.0)}}) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        document.SetTimeIndex(c.row);
        const QImage plain = view->RenderedFrame();
        const std::vector<double> live = document.Simulation()->state;
        auto values = [&] {
            std::vector<double> seen;
            for (const VariableEntry& entry : document.VariableTable()) {
                seen.push_back(entry.number->Value());
            }
            return seen;
        };
        const std::vector<double> liveValues = values();
        document.SetReferenceDataSet(1);
        ASSERT_NE(document.ReferenceDataSet(), nullptr);
        const QImage ghosted = view->RenderedFrame();
        EXPECT_EQ(document.Simulation()->state, live) << "the live values are put back";
        EXPECT_EQ(values(), liveValues);
        const Disc ghost = AddedRed(ghosted, plain);
        ASSERT_GT(ghost.pixels, 20);
        const Disc predicted = PredictedDisc(view->Camera(), {c.ghostX, 0, 0}, 0.25, kWidth, kHeight);
        EXPECT_NEAR(ghost.x, predicted.x, 4.0);
        EXPECT_NEAR(ghost.y, predicted.y, 4.0);
        // A wireframe: fewer pixels than the solid cart would cover.
        EXPECT_LT(ghost.pixels, RedDisc(plain).pixels);
        // The reference as the current DataSet's own: no ghosts, the very same picture.
        document.SetReferenceDataSet(0);
        EXPECT_EQ(document.ReferenceDataSet(), nullptr);
        EXPECT_TRUE(view->RenderedFrame() == plain);
    }
}

// With the Preferences' translucent ghosts the reference's cart is filled, a third as bright.
TEST_F(GhostViewTest, TranslucentGhostsAreFilledAndFaint)
{
    view->Camera().distance.Set(12);
    document.SetTimeIndex(0);
    const QImage plain = view->RenderedFrame();
    document.SetReferenceDataSet(1);
    const Disc wireframe = AddedRed(view->RenderedFrame(), plain);
    host.settings.Write("GLSettings", "TranslucentGhosts", "1");
    const QImage translucent = view->RenderedFrame();
    const Disc filled = AddedRed(translucent, plain);
    const Disc predicted = PredictedDisc(view->Camera(), {-3, 0, 0}, 0.25, kWidth, kHeight);
    EXPECT_GT(filled.pixels, 2 * wireframe.pixels);
    EXPECT_NEAR(filled.x, predicted.x, 2.0);
    EXPECT_NEAR(filled.y, predicted.y, 2.0);
    const auto brightest = [](const QImage& image, const Disc& disc) {
        int red = 0;
        for (int y = static_cast<int>(disc.y) - 3; y <= static_cast<int>(disc.y) + 3; ++y) {
            for (int x = static_cast<int>(disc.x) - 3; x <= static_cast<int>(disc.x) + 3; ++x) {
                red = std::max(red, qRed(image.pixel(x, y)));
            }
        }
        return red;
    };
    const int solid = brightest(plain, RedDisc(plain));
    EXPECT_NEAR(brightest(translucent, filled), solid / 3.0, solid * 0.06);
}

TEST_F(GhostViewTest, ViewAllTakesInTheGhosts)
{
    document.SetReferenceDataSet(1);
    ASSERT_TRUE(view->HandleCommand(CQuorva3DView::CommandViewAll));
    // The current run alone spans x -1.25 to 2.1 (centre 0.425); with its ghost -3.25 to 3.25.
    EXPECT_NEAR(view->Camera().LookAt()[0], 0.0, 1e-3);
    document.SetReferenceDataSet(0);
    ASSERT_TRUE(view->HandleCommand(CQuorva3DView::CommandViewAll));
    EXPECT_NEAR(view->Camera().LookAt()[0], 0.425, 1e-3);
}

TEST(GhostRowTest, TheRowAtOrBeforeTheTime)
{
    SDataSet dataSet;
    dataSet.columnCount = 1;
    for (const double t : {0.0, 1.0, 1.0, 2.0}) {
        dataSet.AppendRow(&t, 0);
    }
    struct Case {
        double time;
        int row;
    };
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{0.5, 0}, Case{1, 2}, Case{1.9, 2}, Case{2, 3}, Case{9, 3}}) {
        EXPECT_EQ(kinovo::RowAtOrBefore(dataSet, c.time), c.row) << c.time;
    }
    EXPECT_EQ(kinovo::RowAtOrBefore(SDataSet{}, 0), -1);
}

} // namespace
