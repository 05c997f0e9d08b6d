/*
 * Collects one column of values per requested name from the current DataSet and hands them to a
 * plot module loaded at run time. WritePlot checks the names first, then walks the rows, then
 * opens the module, so a wrong name is reported without loading it. States are read straight from
 * the rows, while the other variables need the simulation moved to each row and its outputs
 * computed, after which the document's time index is set again. The request passes plain pointers
 * into local vectors, which must stay unchanged until the module's call returns.
 */
#include "PlotOutput.h"

#include "ModuleFolder.h"

#include "document/QuorvaDoc.h"
#include "simulation/Simulation.h"
#include "views/PlotModuleApi.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace kinovo::cli {
namespace {

// Takes the first candidate that exists; if that one fails to load or lacks the entry, later
// candidates are not tried. Each null result comes with a reason in `error`.
KinovoPlotWrite OpenModule(std::string& error)
{
    for (const std::filesystem::path& candidate : ModuleCandidates(KINOVO_PLOT_MODULE_NAME)) {
        if (!std::filesystem::exists(candidate)) {
            continue;
        }
        // Kept open for the rest of the process: Qt cannot be unloaded cleanly.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        // RTLD_NOW resolves the functions while loading, so an unresolved one shows up here and
        // not in the middle of drawing.
        if (module == nullptr) {
            error = "cannot open the plot module: " + std::string(dlerror());
            return nullptr;
        }
        auto* entry = reinterpret_cast<KinovoPlotWrite>(dlsym(module, KINOVO_PLOT_ENTRY));
        if (entry == nullptr) {
            error = "the plot module " + candidate.string() + " has no " + KINOVO_PLOT_ENTRY;
        }
        return entry;
    }
    error = std::string("the plot module ") + KINOVO_PLOT_MODULE_NAME + " is not installed beside kinovo-run";
    return nullptr;
}

// One curve: `values` has one entry per DataSet row, in step with the shared `times`.
struct Column {
    std::string name;
    std::vector<double> values;
};

} // namespace

bool WritePlot(CQuorvaDoc& document, const std::string& path, const std::vector<std::string>& names, int width,
               int height, std::string& error)
{
    SSimulation* simulation = document.Simulation();
    const SDataSet* dataSet = document.CurrentDataSet();
    if (simulation == nullptr || dataSet == nullptr) {
        error = "no simulation is loaded";
        return false;
    }
    // The index of `name` in `list`, or the list's size when it is absent; the comparisons below
    // rely on that.
    auto position = [](const std::vector<std::string>& list, const std::string& name) {
        return static_cast<std::size_t>(std::find(list.begin(), list.end(), name) - list.begin());
    };
    const std::size_t rows = dataSet->rows.size();
    std::vector<double> times(rows);
    for (std::size_t j = 0; j < rows; ++j) {
        // Column 0 of a row is the time, which is why state index 0 is not accepted as a curve
        // below.
        times[j] = dataSet->rows[j][0];
    }
    std::vector<Column> columns;
    bool needsOutputs = false;
    for (const std::string& name : names) {
        const std::size_t state = position(simulation->stateNames, name);
        if (state == 0 || state >= simulation->stateNames.size()) {
            if (position(simulation->insigNames, name) == simulation->insigNames.size() &&
                position(simulation->animNames, name) == simulation->animNames.size()) {
                error = "no state, input signal or animation variable is called '" + name + "'";
                return false;
            }
            // One name that is not a state is enough to make every row pay for ComputeOutputs.
            needsOutputs = true;
        }
        columns.push_back({name, std::vector<double>(rows, 0.0)});
    }
    for (std::size_t j = 0; j < rows; ++j) {
        const double* row = dataSet->rows[j];
        if (needsOutputs) {
            simulation->SetTimeIndex(static_cast<int>(j));
            simulation->ComputeOutputs();
        }
        for (Column& column : columns) {
            const std::size_t state = position(simulation->stateNames, column.name);
            const std::size_t insig = position(simulation->insigNames, column.name);
            // The same order of lookup as in the check above: state, then input signal, then
            // animation variable. A row or array shorter than its list of names gives 0.
            if (state > 0 && state < simulation->stateNames.size()) {
                column.values[j] = state < static_cast<std::size_t>(dataSet->columnCount) ? row[state] : 0.0;
            } else if (insig < simulation->insigNames.size()) {
                column.values[j] = insig < simulation->insig.size() ? simulation->insig[insig] : 0.0;
            } else {
                const std::size_t anim = position(simulation->animNames, column.name);
                column.values[j] = anim < simulation->anim.size() ? simulation->anim[anim] : 0.0;
            }
        }
    }
    if (needsOutputs) {
        // The outputs moved the simulation's state; put the cursor's row back.
        document.SetTimeIndex(static_cast<int>(document.timeIndex));
    }
    const KinovoPlotWrite write = OpenModule(error);
    if (write == nullptr) {
        return false;
    }
    // The curves borrow the names and values, so `columns` and `times` must not change from here
    // on.
    std::vector<KinovoPlotCurve> curves;
    for (const Column& column : columns) {
        curves.push_back({column.name.c_str(), rows, times.data(), column.values.data()});
    }
    // Starts empty so that it is a valid string even if the module writes no reason.
    char reason[512] = "";
    KinovoPlotRequest request{};
    request.path = path.c_str();
    request.width = width;
    request.height = height;
    request.curveCount = curves.size();
    request.curves = curves.data();
    request.hasCursor = 0;
    request.error = reason;
    request.errorCapacity = sizeof reason;
    if (write(&request) != 0) {
        error = reason;
        return false;
    }
    return true;
}

} // namespace kinovo::cli
