#pragma once
// kinovo-run's --video: the current DataSet as a video, drawn and encoded by the offscreen
// renderer module frame by frame while kinovo-run poses its own model for each frame.

#include "ConsoleSink.h"
#include "RunnerOptions.h"
#include "SceneImage.h"

#include <string>

class CQuorvaDoc;

namespace kinovo::cli {

// Writes options.video from the document's current DataSet at its playback speed, with a
// progress bar on `sink` when `showProgress`. Afterwards the model is posed at the time
// cursor again. False with the reason; no partial file is left.
bool WriteSceneVideo(const RunnerOptions& options, CQuorvaDoc& document, ConsoleSink& sink, bool showProgress,
                     std::string& error);

} // namespace kinovo::cli
