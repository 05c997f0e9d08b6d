// Save view as video from the main window: the file through the prompts, the frame rate
// and size in its dialog, the progress window's Cancel, and the enabling of the command.

#include "AppHarness.h"
#include "AppTestSupport.h"
#include "render/CQuorva3DView.h"
#include "render/ViewVideo.h"

#ifdef KINOVO_WITH_VIDEO
#include "common/VideoDecoding.h"
#endif

#include <QFileInfo>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTimer>

using namespace kinovo;
using namespace kinovo::test;

namespace {

TEST_F(AppTest, SaveViewAsVideoAsksForAFileAndItsRateAndSizeAndCancellingLeavesNoFile)
{
    OpenExample();
    auto* view = qobject_cast<CQuorva3DView*>(Frame().CurrentViewWindow()->widget());
    ASSERT_NE(view, nullptr);
    // The renderer appears some time after the project opens, so the test keeps the event loop
    // going for up to five seconds before it uses the command.
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->HasRenderer(); }, 5000));
    QAction* action = Frame().Action(cmd::SaveMovie);
    EXPECT_EQ(action->text().remove(QLatin1Char('&')), "Save view as video");
    // Without an encoder in the build the command stays disabled and its status tip gives the
    // reason. The rest of the test needs an encoder, so it ends here.
    if (!VideoExportBuilt()) {
        EXPECT_FALSE(Enabled(cmd::SaveMovie));
        EXPECT_EQ(action->statusTip(), videoExportMissingText);
        return;
    }
    RunToEnd();
    ASSERT_TRUE(Enabled(cmd::SaveMovie));

    // Written: the file, then 10 frames per second at 320 x 240 in our own dialog.
    const QString path = projectFolder.filePath("swing.mp4");
    // The answer has to be queued before the command is triggered, because the command asks for
    // the file while it runs.
    prompts->fileAnswers.push_back(path);
    // The watch is set up before Trigger as well: its callback fills in the dialog and closes it
    // while the command is still waiting for it.
    ModalWatch settings([](QWidget* dialog) {
        // The picture is saved only when the environment variable names a folder; ordinary runs
        // skip it.
        if (const QString folder = qEnvironmentVariable("KINOVO_SCREENSHOTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            dialog->grab().save(QDir(folder).filePath(QStringLiteral("video-settings.png")));
        }
        EXPECT_EQ(dialog->findChild<QSpinBox*>("rate")->value(), 30);
        dialog->findChild<QSpinBox*>("rate")->setValue(10);
        dialog->findChild<QSpinBox*>("width")->setValue(320);
        dialog->findChild<QSpinBox*>("height")->setValue(240);
        ClickOk(dialog);
    });
    Trigger(cmd::SaveMovie);
    EXPECT_TRUE(settings.Ran());
    Screenshot(QStringLiteral("video-saved"));
    const FileRequest& request = prompts->fileRequests.back();
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.defaultSuffix, "mp4");
    EXPECT_EQ(request.filter, "Video Files (*.mp4 *.mkv *.webm)");
#ifdef KINOVO_WITH_VIDEO
    const DecodedVideo video = DecodeVideo(path.toStdString());
    // Both ends of the run get a frame: 10 s at 10 per second is 100 intervals, hence 101 frames.
    EXPECT_EQ(video.frames, 101) << "10 s at 10 frames per second";
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
#endif
    EXPECT_TRUE(prompts->messages.empty());

    // Cancelled in the progress window: no file is left.
    const QString cancelled = projectFolder.filePath("cancelled.webm");
    prompts->fileAnswers.push_back(cancelled);
    ModalWatch accept([](QWidget* dialog) { ClickOk(dialog); });
    QTimer cancel;
    bool cancelledOnce = false;
    // The timer fires inside the export's own event handling. Waiting for a value above 5 makes
    // the cancel hit an export that is under way, and stopping the timer keeps it to one cancel.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (auto* progress = Frame().findChild<QProgressDialog*>(); progress != nullptr && progress->value() > 5) {
            progress->cancel();
            cancelledOnce = true;
            cancel.stop();
        }
    });
    cancel.start(1);
    Trigger(cmd::SaveMovie);
    EXPECT_TRUE(cancelledOnce);
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    EXPECT_TRUE(prompts->messages.empty()) << "cancelling is no failure";

    // A file that cannot be written says so.
    prompts->fileAnswers.push_back(projectFolder.filePath("no-such-folder/view.mkv"));
    ModalWatch again([](QWidget* dialog) { ClickOk(dialog); });
    Trigger(cmd::SaveMovie);
    // The earlier parts left no messages, so exactly one is due now. ASSERT stops the test before
    // messages[0] is read from an empty list.
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].contains("cannot write the video file")) << prompts->messages[0].toStdString();
}

} // namespace
