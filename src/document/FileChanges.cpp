// What the document does when the simulation or geometry file it has loaded changes on
// disk, for instance after Edit Simulation.

#include "document/GeometryMeshes.h"
#include "document/LibraryTrust.h"
#include "document/QuorvaDoc.h"
#include "equations/SimulationDyn.h"
#include "geometry/SModule.h"
#include "simulation/Simulation.h"
#include "support/Log.h"

#include <algorithm>
#include <cstdio>

// `text` is itself the printf format, so it may take no argument other than one int. A result
// longer than 255 characters is cut off.
std::string kinovo::WithCount(const char* text, int count)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, text, count);
    return buffer;
}

// Hands over the complete list for what is loaded now. Without a simulation or geometry the list
// is empty, which tells the host to watch nothing.
void CQuorvaDoc::WatchLoadedFiles()
{
    std::vector<std::string> paths;
    if (simulation && !simulationPath.empty()) {
        paths.push_back(simulationPath);
    }
    if (geometry && !geometryPath.empty()) {
        paths.push_back(geometryPath);
        // Meshes are watched as well, because a changed mesh file alters the geometry's shapes
        // although the geometry file stays the same.
        for (std::string& mesh : kinovo::MeshFilePaths(*geometry, geometryPath)) {
            paths.push_back(std::move(mesh));
        }
    }
    host.WatchFiles(paths);
}

int CQuorvaDoc::DataSetsWithRows() const
{
    if (!simulation) {
        return 0;
    }
    return static_cast<int>(std::count_if(simulation->dataSets.begin(), simulation->dataSets.end(),
                                          [](const auto& dataSet) { return !dataSet->rows.empty(); }));
}

void CQuorvaDoc::OnFileChanged(const std::string& path)
{
    // Paths are compared as plain strings, so the host must report a path spelled exactly as
    // WatchLoadedFiles gave it.
    const bool isSimulation = simulation && path == simulationPath;
    const std::vector<std::string> meshes = geometry ? kinovo::MeshFilePaths(*geometry, geometryPath)
                                                     : std::vector<std::string>();
    const bool isGeometry =
        geometry && (path == geometryPath || std::find(meshes.begin(), meshes.end(), path) != meshes.end());
    if (!isSimulation && !isGeometry) {
        return;  // a file of an earlier load
    }
    // Nothing is replaced while the controller is busy. The path waits in pendingFileChanges,
    // entered and logged once however many times the file is saved during the run.
    if (controller && !ControllerIdle()) {
        if (std::find(pendingFileChanges.begin(), pendingFileChanges.end(), path) == pendingFileChanges.end()) {
            kinovo::LogLine(path + " changed on disk; it is read again when the run has ended.");
            pendingFileChanges.push_back(path);
        }
        return;
    }
    kinovo::LogLine(path + " changed on disk.");
    if (isSimulation) {
        ReloadChangedSimulation();
    } else {
        ReloadChangedGeometry();
    }
}

void CQuorvaDoc::ReloadChangedGeometry()
{
    // The file is parsed into a separate module first, so a half-saved or faulty file leaves the
    // loaded geometry in place. A changed mesh also leads here and has the whole geometry parsed
    // again.
    std::unique_ptr<SModule> parsed = ParseGeometry(geometryPath);
    if (!parsed) {
        kinovo::LogLine("The geometry was not read again; the loaded geometry stays.");
        return;
    }
    InstallGeometry(std::move(parsed), geometryPath);
    UpdateAllViews(HintGeometryLoaded);
    UpdateVariables();
}

void CQuorvaDoc::ReloadChangedSimulation()
{
    // Runs that hold rows decide the wording and, for equation files, whether the user is asked at
    // all.
    const int runs = DataSetsWithRows();
    if (kinovo::IsModelLibrary(simulationPath)) {
        // Native code is never swapped under the user's feet, and a changed library is a
        // library the trust question has not seen.
        const std::string question = runs > 0 ? kinovo::WithCount(kinovo::texts::libraryChangedDropsQuestion, runs)
                                              : std::string(kinovo::texts::libraryChangedQuestion);
        // The order matters: only after the user agrees to the reload is the library's permission
        // looked up. That answer is tied to the file's content, so a rebuilt library brings up the
        // second question.
        if (!host.AskYesNo(question) || !kinovo::MayProjectLoadLibrary(simulationPath, host)) {
            kinovo::LogLine("The changed model library was not loaded; the loaded simulation stays.");
            return;
        }
        OnReloadSimulation();
        return;
    }
    // A throwaway simulation tries the file first, without native code. A file that does not load
    // is thus turned away before the user is asked anything and before the loaded simulation is
    // touched.
    SSimulationDyn probe;
    probe.SkipNativeCode();
    if (!probe.Load(simulationPath)) {
        kinovo::LogLine("The simulation was not read again; the loaded simulation stays.");
        return;
    }
    // With 3 filled DataSets the question carries the number 3; with none the reload goes ahead
    // unasked.
    if (runs > 0 && !host.AskYesNo(kinovo::WithCount(kinovo::texts::simulationChangedQuestion, runs))) {
        return;
    }
    OnReloadSimulation();
}
