/*
 * Exports a view's animation by posing the document for one frame after another and drawing
 * through a separate camera on the same scene. Without KINOVO_WITH_VIDEO the export ends at once
 * as failed, with the text for the missing feature. The progress callback made for a dialog also
 * runs the event loop, which is how a press of Cancel reaches the export.
 */
#include "render/ViewVideo.h"

#include "document/VideoFrames.h"
#include "render/CQuorva3DView.h"
#include "render/FollowBody.h"
#include "render/S3DView_GL.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <vector>

bool VideoExportBuilt()
{
#ifdef KINOVO_WITH_VIDEO
    return true;
#else
    return false;
#endif
}

VideoExportEnd SaveViewVideo(CQuorva3DView& view, const ViewVideoChoice& choice,
                             const std::function<bool(int done, int total)>& progress, std::string& error)
{
#ifdef KINOVO_WITH_VIDEO
    CQuorvaDoc& document = view.Document();
    if (document.Geometry() == nullptr) {
        error = "no geometry is loaded";
        return VideoExportEnd::Failed;
    }
    const std::vector<kinovo::VideoFrame> frames = kinovo::VideoFramesOf(document, choice.framesPerSecond);
    S3DView_GL camera(view.Camera().Scene());
    camera.CopyCamera(view.Camera());
    SVideoExportJob job;
    job.path = choice.path;
    job.width = choice.width;
    job.height = choice.height;
    job.framesPerSecond = choice.framesPerSecond;
    job.frameCount = static_cast<int>(frames.size());
    // The lambda refers to locals of this function, so the job must not outlive the call. The
    // camera is aimed after the posing, because the followed body moves with each frame.
    job.poseFrame = [&](int k) {
        kinovo::PoseForFrame(document, frames[static_cast<std::size_t>(k)]);
        kinovo::LookAtBody(camera, *document.Geometry(), document.FollowedBody());
    };
    job.progress = progress;
    const VideoExportEnd end = ExportVideo(camera, job, error);
    // Done whatever the end was, so a cancelled or failed export also returns to the cursor.
    kinovo::PoseAtCursor(document);
    return end;
#else
    (void)view;
    (void)choice;
    (void)progress;
    error = videoExportMissingText;
    return VideoExportEnd::Failed;
#endif
}

std::function<bool(int done, int total)> ProgressDialogSteps(QProgressDialog& dialog)
{
    // The dialog is held by reference and must outlive the returned function.
    return [&dialog](int done, int total) {
        if (dialog.maximum() != total) {
            dialog.setRange(0, total);
        }
        dialog.setValue(done);
        // Events are handled before the question below, so a click made while the frame was drawn
        // counts at this step.
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    };
}
