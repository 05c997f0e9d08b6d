/*
 * Supplies the parts common to all simulations and neutral defaults for the model callbacks, so a
 * derived model overrides only those it needs. Load sizes the value arrays from the name lists,
 * which must be filled first. To show a stored moment, SetRow copies a DataSet row into state,
 * discState and params, and ComputeOutputs derives insig and anim from them. The ranges follow the
 * current DataSet, with rangedRows counting the rows already folded in.
 */
#include "simulation/Simulation.h"

#include <algorithm>

SSimulation::~SSimulation()
{
    // The derived part is already destroyed here, so a virtual Unload could not reach its
    // override; the base steps are called directly.
    UnloadBase();
    anim.clear();
    insig.clear();
    params.clear();
    state.clear();
}

bool SSimulation::Load(const std::string& /*fileName*/)
{
    anim.assign(animNames.size(), 0.0);
    insig.assign(insigNames.size(), 0.0);
    state.assign(stateNames.size(), 0.0);
    params.assign(paramNames.size(), 0.0);
    discState = 0;
    // EventCount is virtual, so this asks the concrete model; with the default of 0 the simulation
    // has no events.
    hasEvents = EventCount() > 0;
    // Element 0 is the time, so the model gets the address of element 1. An empty vector has no
    // such element to point at.
    if (!state.empty())
        InitialStates(state.data() + 1);
    InitialParams(params.data());
    const std::size_t n = static_cast<std::size_t>(StateCount());
    stateMin.assign(n, 0.0);
    stateMax.assign(n, 0.0);
    rangedRows = 0;
    dataSets.push_back(std::make_unique<SDataSet>(static_cast<int>(paramNames.size()),
                                                  static_cast<int>(stateNames.size())));
    // Index 0 is the DataSet just added as long as the list was empty before, as UnloadBase leaves
    // it.
    currentDataSet = 0;
    return true;
}

void SSimulation::Unload()
{
    UnloadBase();
}

// The value arrays keep their contents and sizes here; Load assigns them anew and the destructor
// clears them. Pointers obtained from CurrentDataSet are invalid afterwards.
void SSimulation::UnloadBase()
{
    animNames.clear();
    paramNames.clear();
    stateNames.clear();
    insigNames.clear();
    hasEvents = false;
    stateMin.clear();
    stateMax.clear();
    dataSets.clear();
    currentDataSet = 0;
}

// The empty defaults leave the output array as it was, so after Load a model without an Anim of
// its own keeps its zeros.
void SSimulation::Anim(double, const double*, const double*, const double*, int, double*) {}
void SSimulation::Ode(double, const double*, const double*, const double*, int, double*) {}
void SSimulation::Insig(double, const double*, const double*, int, double*) {}
void SSimulation::Event(double, const double*, const double*, const double*, int, double*, double*) {}
void SSimulation::Trans(double, const double*, const double*, const double*, int, int, double*) {}

int SSimulation::EventCount()
{
    return 0;
}

int SSimulation::NextMode(int, int)
{
    return 0;
}

bool SSimulation::ReadNames(const std::string&, std::vector<std::string>&)
{
    return false;
}

void SSimulation::InitialStates(double*) {}
void SSimulation::InitialParams(double*) {}

void SSimulation::BeginRun(double, double, double, double*, const double*) {}

int SSimulation::StepAccepted(double, const double*)
{
    return 0;
}

bool SSimulation::RunEnds()
{
    return false;
}

bool SSimulation::AdvancesItself() const
{
    return false;
}

bool SSimulation::AdvanceBy(double, double, double*)
{
    return false;
}

// Names must match exactly. In this default a model's own names and its list names are the same,
// so a name found in any of the four lists is its own answer.
std::string SSimulation::ListNameOf(const std::string& given) const
{
    for (const std::vector<std::string>* names : {&paramNames, &stateNames, &insigNames, &animNames}) {
        if (std::find(names->begin(), names->end(), given) != names->end()) {
            return given;
        }
    }
    return {};
}

std::string SSimulation::OwnNameOf(const std::string& listName) const
{
    return listName;
}

SDataSet* SSimulation::CurrentDataSet() const
{
    // After UnloadBase the index is 0 while the list is empty, so the index alone does not prove
    // that there is a DataSet.
    return currentDataSet < dataSets.size() ? dataSets[currentDataSet].get() : nullptr;
}

int SSimulation::StateCount() const
{
    // Without names there is no time entry to take off, and the count would become -1.
    return stateNames.empty() ? 0 : static_cast<int>(stateNames.size()) - 1;
}

void SSimulation::SetCurrentDataSet(std::size_t position)
{
    if (position >= dataSets.size())
        return;
    currentDataSet = position;
    // The old bounds belong to the rows of another DataSet, and UpdateRanges alone would only
    // widen them and skip the first rangedRows rows.
    ResetRanges();
    UpdateRanges();
}

int SSimulation::ResetRanges()
{
    // Bounds start at 0, not at the first row's values, so a range includes 0: a state with values
    // 3 and 5 ends up with minimum 0 and maximum 5.
    rangedRows = 0;
    std::fill(stateMin.begin(), stateMin.end(), 0.0);
    std::fill(stateMax.begin(), stateMax.end(), 0.0);
    return static_cast<int>(stateMin.size());
}

void SSimulation::UpdateRanges()
{
    const SDataSet* dataSet = CurrentDataSet();
    if (!dataSet)
        return;
    const std::size_t rowCount = dataSet->rows.size();
    // A row holds columnCount values; never read past it, even for a DataSet of
    // another shape.
    const std::size_t width = dataSet->columnCount > 0 ? static_cast<std::size_t>(dataSet->columnCount) : 0;
    const std::size_t folded = std::min(stateMin.size(), width > 0 ? width - 1 : 0);
    // Only rows added since the last call are read, so frequent calls during a run stay cheap:
    // after 100 folded rows, 20 new ones cost rows 100 to 119.
    while (static_cast<std::size_t>(rangedRows) < rowCount) {
        const double* row = dataSet->rows[static_cast<std::size_t>(rangedRows)];
        for (std::size_t i = 0; i < folded; ++i) {
            // Column 0 is the time, so state i stands in column i + 1.
            const double v = row[i + 1];
            if (!(stateMax[i] >= v))
                stateMax[i] = v;
            if (!(stateMin[i] <= v))
                stateMin[i] = v;
        }
        ++rangedRows;
    }
}

bool SSimulation::SetTimeIndex(int index)
{
    const SDataSet* dataSet = CurrentDataSet();
    return dataSet != nullptr && SetRow(*dataSet, index);
}

// Both tests come before the first write, so a refused row leaves the state, discrete state and
// parameters as they were.
bool SSimulation::SetRow(const SDataSet& dataSet, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= dataSet.rows.size())
        return false;
    // A row of another width cannot become the state vector.
    if (static_cast<std::size_t>(dataSet.columnCount) != state.size())
        return false;
    const double* row = dataSet.rows[static_cast<std::size_t>(index)];
    std::copy(row, row + state.size(), state.begin());
    // discStates runs parallel to rows and must have an entry for this index.
    discState = dataSet.discStates[static_cast<std::size_t>(index)];
    params.assign(dataSet.params.begin(), dataSet.params.end());
    return true;
}

bool SSimulation::ComputeOutputs()
{
    if (state.empty())
        return true;
    const double t = state[0];
    const double* x = state.data() + 1;
    // Anim takes the input signals as an argument, so they must be computed first or it would work
    // with those of the previous state.
    Insig(t, x, params.data(), discState, insig.data());
    Anim(t, x, params.data(), insig.data(), discState, anim.data());
    return true;
}
