// The animation window under a real display: frames, view hints, mouse, commands, export.

#include "GeometryFixture.h"
#include "PixelProbe.h"
#include "SceneHost.h"
#include "ShapeCube.h"

#include "document/HeadlessHost.h"
#include "document/QuorvaDoc.h"
#include "render/CQuorva3DView.h"
#include "render/ContextCheck.h"
#include "render/ImageFile.h"
#include "render/OffscreenFrame.h"
#include "render/SDocumentScene.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Holds what a view needs: the geometry with its variables, a document and the scene built from
// the geometry. Members are destroyed in reverse order, so the scene goes before the module it was
// built from and the document before its host. Views are locals of the tests and go before all of
// these.
class AnimationViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variables have to exist before ball.geo, which refers to them, is parsed. Their
        // values put the ball at (1, 0.6, 0), the centre used in the predictions.
        x = geometry.Variable("x", 1);
        geometry.Variable("y", 0.6);
        // Stops here on failure, since the next line dereferences the module.
        ASSERT_TRUE(geometry.Load("ball.geo"));
        scene.build(*geometry.module);
    }

    // Without a parent the view is its own window, shown and exposed on return. With a parent it
    // is just created and sized; the test adds it to a layout and shows the window itself.
    std::unique_ptr<CQuorva3DView> ShownView(QWidget* parent = nullptr)
    {
        auto view = std::make_unique<CQuorva3DView>(document, scene, parent);
        view->resize(kWidth, kHeight);
        if (parent == nullptr) {
            view->show();
            // A failed ASSERT returns without a value, which a function returning a view cannot
            // do, hence EXPECT.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        }
        return view;
    }

    // Delivers the event directly, so its effect can be checked on the next line. The first button
    // is the one that changed, the second the set held afterwards: a move passes no button but a
    // held one, a release the reverse.
    static void Mouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }

    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    GeometryFixture geometry;
    // Kept so that tests can move the ball along x after the scene is built.
    SAnimatedNumber* x = nullptr;
    HeadlessHost host;
    CQuorvaDoc document{host};
    S3D_GL scene;
};

// Walks one view through several hints and compares the red disc in each frame with the disc
// worked out from the view's own camera.
TEST_F(AnimationViewTest, DrawsTheBallAndFollowsTheViewHints)
{
    auto view = ShownView();
    ASSERT_TRUE(view->HasRenderer());
    const QImage first = view->RenderedFrame();
    ASSERT_EQ(first.size(), QSize(kWidth, kHeight));
    // The mask drops the alpha byte, leaving the three colour channels.
    EXPECT_EQ(first.pixel(0, 0) & 0xffffff, 0u) << "black background, no alpha showing through";
    const Disc predicted = PredictedDisc(view->Camera(), {1, 0.6, 0}, 0.5, kWidth, kHeight);
    const Disc seen = RedDisc(first);
    EXPECT_NEAR(seen.x, predicted.x, 1.0);
    EXPECT_NEAR(seen.y, predicted.y, 1.0);
    EXPECT_NEAR(seen.radius, predicted.radius, 1.0);

    // hint 7: the new values are drawn, the scene is not rebuilt
    x->SetValue(-1);
    document.UpdateAllViews(HintValuesChanged);
    const Disc moved = RedDisc(view->RenderedFrame());
    // The expectation changes in x alone, the one variable that was set.
    EXPECT_NEAR(moved.x, PredictedDisc(view->Camera(), {-1, 0.6, 0}, 0.5, kWidth, kHeight).x, 1.0);

    // hint 8: a new field of view reaches the projection
    scene.fieldOfView.Set(90);
    document.UpdateAllViews(HintViewingChanged);
    const Disc wider = RedDisc(view->RenderedFrame());
    EXPECT_NEAR(wider.radius, PredictedDisc(view->Camera(), {-1, 0.6, 0}, 0.5, kWidth, kHeight).radius, 1.0);
    // The prediction reads the same camera, so agreeing with it would not show that the disc
    // shrank. At 90 degrees the scale is 1 / tan(45) = 1, so a factor below 0.6 means the earlier
    // angle was under about 62 degrees.
    EXPECT_LT(wider.radius, moved.radius * 0.6);

    // hint 1 resets the camera; hint 6 clears the scene
    view->Camera().distance.Set(3);
    document.UpdateAllViews(HintSimulationLoaded);
    // The distance was moved to 3 first, so finding 8 again shows the reset took place.
    EXPECT_EQ(view->Camera().distance.Get(), 8.0f);
    document.UpdateAllViews(HintGeometryUnloaded);
    EXPECT_TRUE(scene.RootBody().Children().empty());
    // With the bodies gone the view still has to deliver a frame, now without a red pixel.
    EXPECT_EQ(RedDisc(view->RenderedFrame()).pixels, 0);
}

TEST_F(AnimationViewTest, SeveralViewsDrawTheirOwnFrames)
{
    // Declared before the views, so the views are destroyed first and leave their parent. In the
    // other order the window would delete its children and the unique pointers would delete them
    // again.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto left = ShownView(&window);
    auto right = ShownView(&window);
    layout->addWidget(left.get());
    layout->addWidget(right.get());
    window.resize(2 * kWidth + 40, kHeight + 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Turn the right view's camera by a left drag of 100 px right and 50 px down.
    Mouse(*right, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 10});
    // The marker shows while a button drags the camera and disappears on release.
    EXPECT_TRUE(right->Camera().MarkerVisible());
    // The drag comes in two steps, 50 px right and then 50 px right and down, so the turns have to
    // add up.
    Mouse(*right, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {60, 10});
    Mouse(*right, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {110, 60});
    Mouse(*right, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {110, 60});
    EXPECT_FALSE(right->Camera().MarkerVisible());
    // 100 px to the right take 1.0 off the azimuth and 50 px down bring the elevation to 0.5,
    // which is 0.01 radians per pixel.
    EXPECT_NEAR(right->Camera().azimuth.Get(), 3.141592f - 1.0f, 1e-5);
    EXPECT_NEAR(right->Camera().elevation.Get(), 0.5f, 1e-5);
    // Exactly the start value: the views share a scene and a document but not a camera.
    EXPECT_EQ(left->Camera().azimuth.Get(), 3.141592f);

    for (CQuorva3DView* view : {left.get(), right.get()}) {
        ASSERT_TRUE(view->HasRenderer());
        const QImage frame = view->RenderedFrame();
        // The layout decides the views' real sizes, so the prediction uses the frame's size and
        // not the constants.
        const Disc predicted = PredictedDisc(view->Camera(), {1, 0.6, 0}, 0.5, frame.width(), frame.height());
        const Disc seen = RedDisc(frame);
        EXPECT_NEAR(seen.x, predicted.x, 1.5);
        EXPECT_NEAR(seen.y, predicted.y, 1.5);
    }
    const Disc a = RedDisc(left->RenderedFrame());
    const Disc b = RedDisc(right->RenderedFrame());
    // Each frame matching its own camera is not enough if the cameras agree, so the discs also
    // have to lie clearly apart.
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 20);
}

TEST_F(AnimationViewTest, KeepsDrawingAfterMovingToAnotherWindow)
{
    auto view = ShownView();
    const Disc before = RedDisc(view->RenderedFrame());
    // Guards the comparison at the end: two empty frames would have equal counts too.
    ASSERT_GT(before.pixels, 100);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    // Without margins the view fills the window at its old size, which keeps the pixel counts
    // comparable.
    layout->setContentsMargins(0, 0, 0, 0);
    view->setParent(&window);
    layout->addWidget(view.get());
    window.resize(kWidth, kHeight);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(view->HasRenderer());
    const Disc after = RedDisc(view->RenderedFrame());
    // Allows a difference of 5 percent.
    EXPECT_NEAR(after.pixels, before.pixels, before.pixels / 20) << "the ball is drawn in the new context";
    // Both the window and this pointer would otherwise delete the view.
    view.reset();  // before the window that holds it
}

// The commands form two independent groups, mouse mode and polygon mode. Within a group the
// command for the current mode is disabled and the others are enabled. The view is not shown here,
// so none of this needs a frame.
TEST_F(AnimationViewTest, CommandsAndTheirEnabling)
{
    CQuorva3DView view(document, scene);
    struct State {
        bool rotateZoom, moveLookAt, points, wireframe, solid;
    };
    // Checks the five changing commands against the table, and three whose state is the same at
    // each step. The text names the step in a failure.
    auto expect = [&](const State& s, const char* after) {
        EXPECT_EQ(view.IsCommandEnabled(CQuorva3DView::CommandRotateZoom), s.rotateZoom) << after;
        EXPECT_EQ(view.IsCommandEnabled(CQuorva3DView::CommandMoveLookAt), s.moveLookAt) << after;
        EXPECT_EQ(view.IsCommandEnabled(CQuorva3DView::CommandVerticesOnly), s.points) << after;
        EXPECT_EQ(view.IsCommandEnabled(CQuorva3DView::CommandWireframe), s.wireframe) << after;
        EXPECT_EQ(view.IsCommandEnabled(CQuorva3DView::CommandSolidPolygons), s.solid) << after;
        EXPECT_TRUE(view.IsCommandEnabled(CQuorva3DView::CommandResetCamera)) << after;
        EXPECT_TRUE(view.IsCommandEnabled(CQuorva3DView::CommandSaveImage)) << after;
        EXPECT_FALSE(view.IsCommandEnabled(CQuorva3DView::CommandSaveMovie)) << after;
    };
    // The start state: rotating and zooming with solid polygons, so these two are disabled.
    expect({false, true, true, true, false}, "start");
    EXPECT_TRUE(view.IsCommandChecked(CQuorva3DView::CommandSolidPolygons));
    EXPECT_TRUE(view.HandleCommand(CQuorva3DView::CommandWireframe));
    expect({false, true, true, false, true}, "wireframe");
    EXPECT_TRUE(view.IsCommandChecked(CQuorva3DView::CommandWireframe));
    EXPECT_TRUE(view.HandleCommand(CQuorva3DView::CommandVerticesOnly));
    expect({false, true, false, true, true}, "vertices only");
    EXPECT_TRUE(view.HandleCommand(CQuorva3DView::CommandMoveLookAt));
    // Changing the mouse mode leaves vertices only in force, so that command stays disabled.
    expect({true, false, false, true, true}, "move look-at");
    EXPECT_EQ(view.Mouse().mouseMode, S3DViewMouse::MoveLookAt);
    view.Camera().distance.Set(2);
    EXPECT_TRUE(view.HandleCommand(CQuorva3DView::CommandResetCamera));
    EXPECT_EQ(view.Camera().distance.Get(), 8.0f);
    // The frame shows the file dialog for these; the view does nothing with them.
    EXPECT_FALSE(view.HandleCommand(CQuorva3DView::CommandSaveImage));
    EXPECT_FALSE(view.HandleCommand(CQuorva3DView::CommandSaveMovie));
    // An id the view does not know is answered with false, like the commands it leaves to others.
    EXPECT_FALSE(view.HandleCommand(12345));
}

TEST_F(AnimationViewTest, SaveViewImageWritesAFreshFrameOrSaysWhyNot)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("kinovo-view-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string error;
    {
        // Never shown: no context yet, so no picture.
        CQuorva3DView hidden(document, scene);
        EXPECT_FALSE(SaveViewImage(hidden, (folder / "hidden.bmp").string(), error));
        EXPECT_NE(error.find("no picture"), std::string::npos) << error;
        // A refused save leaves no file behind.
        EXPECT_FALSE(fs::exists(folder / "hidden.bmp"));
    }
    auto view = ShownView();
    x->SetValue(-1);  // no hint: the saved frame is drawn at the moment of saving
    ASSERT_TRUE(SaveViewImage(*view, (folder / "view.bmp").string(), error)) << error;
    // Read back from disk, so the checks cover the written file and not just the frame in memory.
    const QImage saved(QString::fromStdString((folder / "view.bmp").string()));
    ASSERT_EQ(saved.size(), QSize(kWidth, kHeight));
    EXPECT_NEAR(RedDisc(saved).x, PredictedDisc(view->Camera(), {-1, 0.6, 0}, 0.5, kWidth, kHeight).x, 1.0);
    // A missing folder is not created on the way; the save fails.
    EXPECT_FALSE(SaveViewImage(*view, (folder / "no-such-folder" / "view.bmp").string(), error));
    EXPECT_FALSE(error.empty());
    fs::remove_all(folder);
}

// Goes the whole way from project file to picture: open, run, wait for the end, then step through
// the stored rows. Here the host owns the scene, and the view is declared last so that it is
// destroyed before the document and the scene it draws.
TEST(PendulumViewTest, TheExamplePlaysInTheView)
{
    SceneHost host;
    CQuorvaDoc document(host);
    document.OnNewDocument();
    ASSERT_TRUE(document.OnOpenDocument(std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.qvp"));
    ASSERT_TRUE(document.OnStart(StartAnswer::CreateNewDataSet));
    ASSERT_TRUE(host.WaitForRunEnd(document));
    // Makes sure that row 10, drawn below, exists.
    ASSERT_GT(document.RowCount(), 20);
    ASSERT_FALSE(host.scene.Scene().RootBody().Children().empty());

    CQuorva3DView view(document, host.scene.Scene());
    view.resize(320, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    document.SetTimeIndex(0);
    const Disc first = RedDisc(view.RenderedFrame());
    // No hint is sent by the test: choosing the row has to be enough for the next frame to show
    // its values.
    document.SetTimeIndex(10);
    const Disc later = RedDisc(view.RenderedFrame());
    EXPECT_GT(first.pixels, 20) << "the bob shows";
    EXPECT_GT(later.pixels, 20);
    // More than the one pixel or so by which a disc's measured centre may be off.
    EXPECT_GT(std::hypot(first.x - later.x, first.y - later.y), 3) << "the bob swings";

    document.UnloadGeometry();  // the host clears the scene before the model goes
    EXPECT_TRUE(host.scene.Scene().RootBody().Children().empty());
    EXPECT_EQ(RedDisc(view.RenderedFrame()).pixels, 0);
}

// A scene large enough to be drawn in bands (on a machine with the cores for them) shows
// in the window exactly as one context draws it.
TEST(LargeSceneViewTest, ShowsWhatOneContextDraws)
{
    const ShapeCubeGeometry cube(8);
    ASSERT_TRUE(cube.module) << cube.log;
    S3D_GL scene;
    scene.build(*cube.module);
    scene.quality.Set(0.3f);

    HeadlessHost host;
    CQuorvaDoc document(host);
    CQuorva3DView view(document, scene);
    view.resize(320, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.Camera().azimuth.Set(0.6f);
    view.Camera().elevation.Set(0.4f);
    view.Camera().distance.Set(12.0f);
    // Called after the angles and distance are all set and before the frame is drawn.
    view.Camera().updateVectors();
    const QImage shown = view.RenderedFrame();

    S3DView_GL camera(scene);
    // A second camera on the same scene takes over the view's position, so any difference comes
    // from how the frame is drawn.
    camera.CopyCamera(view.Camera());
    SOffscreenFrame frame(320, 240);
    // One band means one context draws the whole frame, which makes it the reference.
    frame.UseBands(1);
    const QImage alone = frame.Render(camera);
    // At least a tenth of the frame, 7,680 pixels, must be lit, because two black pictures would
    // also be equal.
    EXPECT_GT(LitPixels(alone), 320 * 240 / 10);
    EXPECT_EQ(DifferentPixels(shown, alone), 0);
}

TEST_F(AnimationViewTest, QualityHintRebuildsTheMarker)
{
    // With the ball gone the marker is what the frames show, so they differ through its
    // tessellation alone.
    scene.clear();
    auto view = ShownView();
    view->Camera().setMarkerVisible(true);
    scene.quality.Set(0.1f);
    // Brings the marker to the coarse quality, whatever it was built with when the view was first
    // shown.
    document.UpdateAllViews(HintQualityChanged);
    const QImage coarse = view->RenderedFrame();
    scene.quality.Set(1.0f);
    // Quality is already 1.0 here but no hint was sent, so this frame has to equal the coarse one.
    const QImage stale = view->RenderedFrame();
    EXPECT_EQ(stale, coarse) << "the marker keeps its tessellation until hint 9";
    document.UpdateAllViews(HintQualityChanged);
    const QImage fine = view->RenderedFrame();
    EXPECT_NE(fine, coarse);
}

// Works on surface formats alone, without opening a context. The rows cover an old version that
// suffices, a new one with the compatibility profile, a new one without it, a version one minor
// step too old, and two lacks at once, which are joined by a comma.
TEST(ContextCheckTest, NamesWhatAContextLacks)
{
    struct Case {
        int major, minor;
        QSurfaceFormat::OpenGLContextProfile profile;
        int depth;
        const char* missing;
    };
    const Case cases[] = {
        {2, 1, QSurfaceFormat::NoProfile, 24, ""},
        {4, 5, QSurfaceFormat::CompatibilityProfile, 24, ""},
        {4, 5, QSurfaceFormat::CoreProfile, 24, "the compatibility profile"},
        {2, 0, QSurfaceFormat::NoProfile, 24, "OpenGL 2.1 (it has 2.0)"},
        {1, 4, QSurfaceFormat::NoProfile, 0, "OpenGL 2.1 (it has 1.4), a depth buffer"},
    };
    for (const Case& c : cases) {
        QSurfaceFormat format;
        format.setVersion(c.major, c.minor);
        format.setProfile(c.profile);
        format.setDepthBufferSize(c.depth);
        EXPECT_EQ(MissingContextFeatures(format).toStdString(), c.missing);
    }
}

TEST_F(AnimationViewTest, RegistersWithTheDocumentForItsLifetime)
{
    auto view = std::make_unique<CQuorva3DView>(document, scene);
    // Moved off its default of 8, so the reset proves that the hint reached the view.
    view->Camera().distance.Set(3);
    document.UpdateAllViews(HintGeometryLoaded);
    EXPECT_EQ(view->Camera().distance.Get(), 8.0f);
    // The destructor has to take the view off the document's list, or the next update would call
    // through a dangling pointer.
    view.reset();
    document.UpdateAllViews(HintGeometryLoaded);  // must not reach the destroyed view
    SUCCEED();
}

} // namespace
