/*
 * Copies state, parameters and discrete state on construction and writes them back on destruction,
 * then has the document update its variables; an end that finds no simulation does nothing.
 */
#include "document/HeldValues.h"

#include "document/QuorvaDoc.h"
#include "simulation/Simulation.h"

namespace kinovo {

HeldValues::HeldValues(CQuorvaDoc& document) : document(document)
{
    if (const SSimulation* simulation = document.Simulation()) {
        state = simulation->state;
        params = simulation->params;
        discState = simulation->discState;
    }
}

HeldValues::~HeldValues()
{
    if (SSimulation* simulation = document.Simulation()) {
        simulation->state = state;
        simulation->params = params;
        simulation->discState = discState;
        document.UpdateVariables();
    }
}

} // namespace kinovo
