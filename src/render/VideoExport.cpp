/*
 * Poses, draws and encodes one frame at a time, so only one image is held whatever the length. The
 * encoder opens first because it settles the size at which the offscreen frame is made. Begin must
 * succeed before the first draw, and End runs however the loop stops.
 */
#include "render/VideoExport.h"

#include "render/OffscreenFrame.h"
#include "render/S3DView_GL.h"
#include "video/VideoEncoder.h"

#include <QImage>

VideoExportEnd ExportVideo(S3DView_GL& camera, const SVideoExportJob& job, std::string& error)
{
    if (job.frameCount < 1) {
        error = "there are no frames to show (the DataSet has no rows)";
        return VideoExportEnd::Failed;
    }
    kinovo::video::SVideoEncoder encoder;
    if (!encoder.Open(job.path, {job.width, job.height, job.framesPerSecond}, error)) {
        return VideoExportEnd::Failed;
    }
    // Drawn at the size the encoder takes, so that no frame is scaled.
    SOffscreenFrame frame(encoder.Width(), encoder.Height());
    if (!frame.Begin(camera)) {
        encoder.Abandon();
        error = "cannot render offscreen: " +
                (frame.Problem().isEmpty() ? std::string("the OpenGL context could not be made current")
                                           : frame.Problem().toStdString());
        return VideoExportEnd::Failed;
    }
    VideoExportEnd end = VideoExportEnd::Written;
    // The pose counts from 0 and the progress from 1: three frames are posed as 0, 1, 2 and
    // reported as 1, 2, 3.
    for (int k = 0; k < job.frameCount; ++k) {
        if (job.poseFrame) {
            job.poseFrame(k);
        }
        frame.DrawFrame(camera);
        const QImage image = frame.Image();
        if (!encoder.AddFrame(image.constBits(), image.width(), image.height(),
                              static_cast<int>(image.bytesPerLine()), error)) {
            end = VideoExportEnd::Failed;
            break;
        }
        // Returning false after the last frame still cancels, since Finish has not run yet.
        if (job.progress && !job.progress(k + 1, job.frameCount)) {
            end = VideoExportEnd::Cancelled;
            break;
        }
    }
    frame.End(camera);
    if (end != VideoExportEnd::Written) {
        encoder.Abandon();
        return end;
    }
    return encoder.Finish(error) ? VideoExportEnd::Written : VideoExportEnd::Failed;
}
