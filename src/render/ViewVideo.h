#pragma once
// Save view as video: what an animation view shows, over the whole current DataSet, as a
// video file. The frames are drawn offscreen through a copy of the view's camera, so the
// view itself is not disturbed; the model is put back at the time cursor afterwards.

#include "render/VideoExport.h"

#include <functional>
#include <string>

class CQuorva3DView;
class QProgressDialog;

// Whether this build writes videos (the KINOVO_WITH_VIDEO build option).
bool VideoExportBuilt();
// Why "Save view as video" is disabled in a build without video export.
inline constexpr const char* videoExportMissingText =
    "Video export is not in this build: it was built without FFmpeg (KINOVO_WITH_VIDEO=OFF)";
// The command's status bar text and tooltip; without video export the status text says why
// the command is disabled.
#ifdef KINOVO_WITH_VIDEO
inline constexpr const char* saveViewAsVideoPrompt =
    "Save the current DataSet as a video of this view (.mp4, .mkv or .webm)\nSave view as video";
#else
inline constexpr const char* saveViewAsVideoPrompt =
    "Video export is not in this build: it was built without FFmpeg (KINOVO_WITH_VIDEO=OFF)\nSave view as video";
#endif

struct ViewVideoChoice {
    std::string path;  // .mp4, .mkv or .webm
    int framesPerSecond = 30;
    int width = 640;
    int height = 480;
};

// Writes the video; `progress` (done, total) may cancel by returning false. A cancelled or
// failed video leaves no file.
VideoExportEnd SaveViewVideo(CQuorva3DView& view, const ViewVideoChoice& choice,
                             const std::function<bool(int done, int total)>& progress, std::string& error);

// Progress shown in `dialog` (its range set to the frame count), false once its Cancel
// was pressed. The dialog's events are handled between frames.
std::function<bool(int done, int total)> ProgressDialogSteps(QProgressDialog& dialog);
