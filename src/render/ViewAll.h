#pragma once
// View All: the camera aimed at the middle of the space the model takes up over the
// current run, moved back until all of it fits the picture, its angles kept.

#include "render/S3DView_GL.h"
#include "render/SceneBounds.h"

class CQuorvaDoc;

namespace kinovo {

// The most rows of a DataSet that View All poses the model at (besides its first and last).
inline constexpr int kViewAllRows = 1000;

// The rows View All poses the model at: all of them up to kViewAllRows, else that many
// evenly spaced, the first and the last always among them.
std::vector<int> ViewAllRows(int rowCount);

// The box of the scene over the rows above of the document's current DataSet, or at
// the values the model has now when it has no rows; with a reference DataSet, its ghosts
// at those rows' times too. The model's values are put back as
// they were afterwards (edited values included).
SBounds ModelBounds(CQuorvaDoc& document, const S3D_GL& scene);

// Aims `camera` at the box's centre and sets the distance at which the sphere around the
// box fills the smaller opening angle of a picture `aspect` (width / height) wide, with
// a 10 % margin, yet never so near that the sphere reaches the near clipping plane. Angles
// stay; an empty box changes nothing. False when nothing changed.
bool FrameBounds(S3DView_GL& camera, const SBounds& bounds, double aspect);

// Both: what the View All command does to an animation view's camera.
bool ViewAll(CQuorvaDoc& document, S3DView_GL& camera, double aspect);

} // namespace kinovo
