#include "render/ViewAll.h"

#include "document/GhostPose.h"
#include "document/HeldValues.h"
#include "document/QuorvaDoc.h"
#include "render/S3D_GL.h"
#include "simulation/DataSet.h"
#include "simulation/Simulation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kinovo {

std::vector<int> ViewAllRows(int rowCount)
{
    std::vector<int> rows;
    if (rowCount <= 0) {
        return rows;
    }
    const int count = std::min(rowCount, kViewAllRows);
    if (count == 1) {
        return {0};
    }
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Evenly spaced from the first row (i = 0) to the last (i = count - 1).
        rows.push_back(static_cast<int>(static_cast<long long>(i) * (rowCount - 1) / (count - 1)));
    }
    return rows;
}

SBounds ModelBounds(CQuorvaDoc& document, const S3D_GL& scene)
{
    const SDataSet* dataSet = document.CurrentDataSet();
    const int rowCount = dataSet == nullptr ? 0 : static_cast<int>(std::min<std::size_t>(dataSet->rows.size(), 0x7fffffff));
    if (rowCount == 0) {
        return SceneBounds(scene);
    }
    SBounds bounds;
    HeldValues held(document);
    for (const int row : ViewAllRows(rowCount)) {
        if (document.PoseAtRow(row)) {
            bounds.Add(SceneBounds(scene));
            // The ghosts, where they stand at this row's time.
            if (const GhostPose ghost(document); ghost.Posed()) {
                bounds.Add(SceneBounds(scene));
            }
        }
    }
    return bounds;
}

bool FrameBounds(S3DView_GL& camera, const SBounds& bounds, double aspect)
{
    if (bounds.empty) {
        return false;
    }
    const Vector3 centre = bounds.Centre();
    camera.SetLookAt({static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2])});
    const double radius = bounds.Radius();
    if (radius > 0.0) {
        const double verticalHalf = camera.Scene().fieldOfView.Get() * std::numbers::pi / 360.0;
        const double horizontalHalf = std::atan(std::tan(verticalHalf) * (aspect > 0.0 ? aspect : 1.0));
        const double half = std::min(verticalHalf, horizontalHalf);
        // At this distance the sphere's outline touches a cone 10 % narrower than the
        // picture; a model too small for that in front of the near clipping plane is
        // shown whole behind it instead, smaller than the fit.
        const double fitted = 1.1 * radius / std::sin(half);
        const double clear = camera.Scene().frontPlane.Get() + 1.1 * radius;
        camera.distance.Set(static_cast<float>(std::max({fitted, clear, 0.1})));
    }
    camera.updateVectors();
    camera.render();
    return true;
}

bool ViewAll(CQuorvaDoc& document, S3DView_GL& camera, double aspect)
{
    return FrameBounds(camera, ModelBounds(document, camera.Scene()), aspect);
}

} // namespace kinovo
