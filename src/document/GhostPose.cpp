/*
 * Poses the model at a row of the reference run for as long as a GhostPose lives. The constructor
 * saves the current values before it sets the row and recomputes the outputs; the destructor
 * restores them only if posing succeeded.
 */
#include "document/GhostPose.h"

#include "document/QuorvaDoc.h"
#include "simulation/DataSet.h"
#include "simulation/Simulation.h"

namespace kinovo {

// Binary search, so the row times in column 0 must not decrease. For times 0, 1, 1, 2 and `time`
// 1, `after` goes from 0 to 3 and row 2 is returned.
int RowAtOrBefore(const SDataSet& dataSet, double time)
{
    const std::size_t rows = dataSet.rows.size();
    if (rows == 0) {
        return -1;
    }
    std::size_t after = 0;  // the first row later than `time`
    for (std::size_t count = rows; count > 0;) {
        const std::size_t half = count / 2;
        if (dataSet.rows[after + half][0] <= time) {
            after += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return after == 0 ? 0 : static_cast<int>(after - 1);
}

GhostPose::GhostPose(CQuorvaDoc& document) : document(document)
{
    SSimulation* simulation = document.Simulation();
    const SDataSet* reference = document.ReferenceDataSet();
    if (simulation == nullptr || reference == nullptr || simulation->state.empty()) {
        return;
    }
    state = simulation->state;
    params = simulation->params;
    insig = simulation->insig;
    anim = simulation->anim;
    discState = simulation->discState;
    // state[0] is the current model time and is read before SetRow overwrites it. On failure
    // `posed` stays false, so the destructor restores nothing.
    if (!simulation->SetRow(*reference, RowAtOrBefore(*reference, state[0]))) {
        return;
    }
    posed = true;
    simulation->ComputeOutputs();
    document.CopyValuesQuietly();
}

GhostPose::~GhostPose()
{
    if (!posed) {
        return;
    }
    if (SSimulation* simulation = document.Simulation()) {
        simulation->state = state;
        simulation->params = params;
        simulation->insig = insig;
        simulation->anim = anim;
        simulation->discState = discState;
        document.CopyValuesQuietly();
    }
}

} // namespace kinovo
