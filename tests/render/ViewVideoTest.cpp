// Save view as video from an animation view of the pendulum example: when the command is
// enabled, what the video shows, and a cancelled export.

#include "SceneHost.h"

#include "document/HeadlessHost.h"
#include "document/QuorvaDoc.h"
#include "render/CQuorva3DView.h"
#include "render/SDocumentScene.h"
#include "render/ViewVideo.h"

#ifdef KINOVO_WITH_VIDEO
#include "common/VideoDecoding.h"
#endif

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs a pendulum simulation headlessly, exports its animation view to a video file and checks
// both the file and the state left behind. The fixture gives each test a document, a scene host
// and a scratch folder; a test that exports first opens the document and runs it, then shows a
// view on the host's scene. With video built in, the exported file is decoded and its bob position
// compared with pictures rendered directly from the view. Other tests stop the export through its
// progress callback or give it a path that cannot be written. Without video, the only export test
// expects a failure with a fixed message.
class ViewVideoTest : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time out of each other's folder.
    // Tests within one process reuse the path, so the destructor empties it for the next one.
    ViewVideoTest() : folder(fs::temp_directory_path() / ("kinovo-view-video-" + std::to_string(::getpid())))
    {
        fs::create_directories(folder);
    }
    ~ViewVideoTest() override { fs::remove_all(folder); }

    // The pendulum after its run of 10 s (rows every 0.05 s, Realtime playback).
    void OpenPendulum()
    {
        document.OnNewDocument();
        ASSERT_TRUE(document.OnOpenDocument(std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.qvp"));
        ASSERT_TRUE(document.OnStart(StartAnswer::CreateNewDataSet));
        ASSERT_TRUE(host.WaitForRunEnd(document));
        // 10 s in steps of 0.05 s gives 200 intervals and so 201 rows, the last being row 200.
        ASSERT_EQ(document.RowCount(), 201);
    }

    // Needs a non-fatal EXPECT, since gtest's ASSERT macros return without a value and so cannot
    // be used in a function that returns the view.
    std::unique_ptr<CQuorva3DView> ShownView()
    {
        auto view = std::make_unique<CQuorva3DView>(document, host.scene.Scene());
        view->resize(320, 240);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    fs::path folder;
    // The host is declared before the document that is built on it, so it also outlives it on
    // destruction.
    SceneHost host;
    CQuorvaDoc document{host};
};

TEST_F(ViewVideoTest, TheCommandIsEnabledWhileAGeometryIsLoadedInABuildWithVideo)
{
    CQuorva3DView view(document, host.scene.Scene());
    EXPECT_FALSE(view.IsCommandEnabled(CQuorva3DView::CommandSaveMovie)) << "no geometry";
    OpenPendulum();
    // Compared with the build's own answer, so this test holds with and without video support.
    EXPECT_EQ(view.IsCommandEnabled(CQuorva3DView::CommandSaveMovie), VideoExportBuilt());
    EXPECT_FALSE(view.HandleCommand(CQuorva3DView::CommandSaveMovie)) << "the window asks for the file";
    document.UnloadGeometry();
    EXPECT_FALSE(view.IsCommandEnabled(CQuorva3DView::CommandSaveMovie)) << "geometry unloaded";
}

#ifdef KINOVO_WITH_VIDEO

using kinovo::test::BobCentre;
using kinovo::test::Centroid;

kinovo::test::RgbFrame ToRgb(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    kinovo::test::RgbFrame frame;
    frame.width = rgb.width();
    frame.height = rgb.height();
    for (int y = 0; y < rgb.height(); ++y) {
        // QImage pads each scan line to a multiple of four bytes, so only width * 3 bytes are
        // copied: for a width of 321 that is 963 of 964. Copying the buffer whole would shear such
        // a picture.
        frame.rgb.insert(frame.rgb.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
    }
    return frame;
}

TEST_F(ViewVideoTest, TheVideoShowsTheRunThroughTheViewsCameraAndEndsPosedAtTheCursor)
{
    OpenPendulum();
    auto view = ShownView();
    // A camera of the user's own: nearer and from the side.
    view->Camera().distance.Set(5);
    view->Camera().azimuth.Set(2.6f);
    view->Camera().updateVectors();
    document.SetTimeIndex(0);
    // Serves twice: as the expected position in the video's first frame, and as the pose the view
    // must return to after the export.
    const Centroid atCursor = BobCentre(ToRgb(view->RenderedFrame()));
    ASSERT_GT(atCursor.weight, 1000) << "the bob shows";

    const std::string path = (folder / "view.mkv").string();
    int calls = 0;
    std::string error;
    const VideoExportEnd end = SaveViewVideo(*view, {path, 10, 320, 240}, [&](int done, int total) {
        ++calls;
        // The callback must come once per frame, counting from 1 without gaps.
        EXPECT_EQ(done, calls);
        EXPECT_EQ(total, 101);
        if (done % 10 == 0) {
            view->RenderedFrame();  // the window repaints between frames, in its own context
        }
        return true;
    }, error);
    ASSERT_EQ(end, VideoExportEnd::Written) << error;
    EXPECT_EQ(calls, 101);
    const kinovo::test::DecodedVideo video = kinovo::test::DecodeVideo(path);
    EXPECT_EQ(video.frames, 101);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
    // 101 frames at 10 per second last 10.1 s, as the frames at both 0 s and 10 s are included.
    EXPECT_NEAR(video.seconds, 10.1, 0.15);
    const Centroid first = BobCentre(video.first, &atCursor);
    EXPECT_NEAR(first.x, atCursor.x, 1.0) << "the first frame, through the view's camera";
    EXPECT_NEAR(first.y, atCursor.y, 1.0);
    const Centroid last = BobCentre(video.last);
    ASSERT_GT(last.weight, 1000) << "the bob shows in the last frame";
    EXPECT_GT(std::hypot(last.x - first.x, last.y - first.y), 5.0) << "the pendulum swings";

    const Centroid after = BobCentre(ToRgb(view->RenderedFrame()));
    // Both pictures come straight from the view, without encoding, so the tolerance is half that
    // for decoded frames.
    EXPECT_NEAR(after.x, atCursor.x, 0.5) << "the model is posed at the cursor again";
    EXPECT_NEAR(after.y, atCursor.y, 0.5);
    EXPECT_EQ(document.timeIndex, 0.0f);
    EXPECT_EQ(view->Camera().distance.Get(), 5.0f) << "the view's camera is left alone";
    // Frame 101 lies at 100 / 10 = 10 s, the time of row 200, so the two pictures should agree.
    document.SetTimeIndex(200);
    const Centroid atEnd = BobCentre(ToRgb(view->RenderedFrame()));
    EXPECT_NEAR(last.x, atEnd.x, 1.0) << "the last frame shows the last row";
    EXPECT_NEAR(last.y, atEnd.y, 1.0);
}

TEST_F(ViewVideoTest, CancellingTheProgressDialogRemovesThePartialFile)
{
    OpenPendulum();
    auto view = ShownView();
    QProgressDialog dialog(QStringLiteral("Saving the video..."), QStringLiteral("Cancel"), 0, 0);
    dialog.setMinimumDuration(0);
    const auto steps = ProgressDialogSteps(dialog);
    int last = 0;
    const std::string path = (folder / "cancelled.mp4").string();
    std::string error;
    const VideoExportEnd end = SaveViewVideo(*view, {path, 30, 320, 240}, [&](int done, int total) {
        last = done;
        if (done == 40) {
            // The click comes before steps() is called, so the same call reports the cancel and no
            // frame 41 follows.
            QTest::mouseClick(dialog.findChild<QPushButton*>(), Qt::LeftButton);  // the user's Cancel
        }
        return steps(done, total);
    }, error);
    EXPECT_EQ(end, VideoExportEnd::Cancelled);
    EXPECT_EQ(last, 40);
    // 10 s at 30 frames per second plus the first frame; the dialog began with a maximum of 0, so
    // the steps set it.
    EXPECT_EQ(dialog.maximum(), 301);
    EXPECT_FALSE(fs::exists(path));

    // Over a file that was there: cancelling keeps it as it was.
    const std::string kept = (folder / "kept.mp4").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // export starts.
    std::ofstream(kept) << "an earlier video";
    const VideoExportEnd again = SaveViewVideo(*view, {kept, 30, 320, 240}, [](int done, int) { return done < 10; }, error);
    EXPECT_EQ(again, VideoExportEnd::Cancelled);
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "an earlier video");
    // Only kept.mp4 may remain, which also rules out leftovers of the first cancelled export under
    // any other name.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no partial file";
}

TEST_F(ViewVideoTest, AFileThatCannotBeWrittenIsReported)
{
    OpenPendulum();
    auto view = ShownView();
    std::string error;
    // The parent folder is never created, which makes the path unwritable.
    const std::string path = (folder / "no-such-folder" / "view.webm").string();
    EXPECT_EQ(SaveViewVideo(*view, {path, 30, 320, 240}, nullptr, error), VideoExportEnd::Failed);
    EXPECT_NE(error.find("cannot write the video file"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(path));
}

#else

TEST_F(ViewVideoTest, ABuildWithoutVideoSaysSo)
{
    OpenPendulum();
    CQuorva3DView view(document, host.scene.Scene());
    std::string error;
    EXPECT_EQ(SaveViewVideo(view, {(folder / "v.mp4").string(), 30, 320, 240}, nullptr, error), VideoExportEnd::Failed);
    EXPECT_EQ(error, videoExportMissingText);
}

#endif

} // namespace
