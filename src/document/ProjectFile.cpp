// The project file ("qvp"): the simulation and geometry it uses, the playback speed, the
// run settings, the current state and parameters, and every DataSet.
//
//   magic "QVP1.0", simulation path, geometry path (archive strings), speed (int32);
//   with a simulation: total time, time step, abs tol, rel tol (float64), solver kind,
//   parameter count, column count (int32), state and parameters (int32 count + float64s),
//   the DataSet list (int32 count + records);
//   then the extension trailer: "KINOVO-EXT", a version and tagged blocks (the modes of
//   the rows, ...; see document/ProjectExtensions.h), which older programs never read.
//
// What follows the speed is the run part. When the document cannot use it (the
// simulation did not load, the user declined to run its library, or the counts do not
// fit), it keeps the part as read and writes it back unchanged, so that a project saved
// meanwhile still holds every DataSet. A file that ends after the speed although it names
// a simulation (saved while the simulation was not loaded) opens with the simulation's
// initial values.

#include "document/AtomicFile.h"
#include "document/LibraryTrust.h"
#include "document/ProjectExtensions.h"
#include "document/ProjectPaths.h"
#include "document/QuorvaDoc.h"
#include "simulation/Archive.h"
#include "simulation/OdeController.h"
#include "simulation/Simulation.h"
#include "support/Log.h"
#include "support/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <fstream>
#include <unistd.h>

namespace {

constexpr const char* projectMagic = "QVP1.0";

// A file that does not begin as a project does: not damaged, just something else.
class NotAProjectError : public kinovo::ArchiveError {
public:
    NotAProjectError() : kinovo::ArchiveError("unexpected file format: this is not a Kinovo project") {}
};

void WriteValues(kinovo::ArchiveWriter& writer, const std::vector<double>& values)
{
    writer.WriteInt32(static_cast<std::int32_t>(values.size()));
    for (double value : values) {
        writer.WriteFloat64(value);
    }
}

std::vector<double> ReadValues(kinovo::ArchiveReader& reader, const char* what)
{
    const std::int32_t count = reader.ReadCount(what, 8);
    std::vector<double> values(static_cast<std::size_t>(count));
    for (double& value : values) {
        value = reader.ReadFloat64();
    }
    return values;
}

// A folder, a pipe or a device is no geometry file; checking the kind first also keeps
// the open from waiting on a pipe.
bool ReadableRegularFile(const std::string& path)
{
    if (!kinovo::NotRegularFileReason(path).empty()) {
        return false;
    }
    std::ifstream in(path);
    return static_cast<bool>(in);
}

// The number of DataSets in a stored run part, 0 when it does not read.
int StoredDataSetCount(const std::vector<unsigned char>& runPart)
{
    try {
        kinovo::ArchiveReader reader(runPart.data(), runPart.size());
        for (int i = 0; i < 4; ++i) {
            reader.ReadFloat64();  // total time, time step, tolerances
        }
        for (int i = 0; i < 3; ++i) {
            reader.ReadInt32();  // solver kind, parameter and column count
        }
        ReadValues(reader, "state count");
        ReadValues(reader, "parameter count");
        return std::max(reader.ReadInt32(), 0);
    } catch (const kinovo::ArchiveError&) {
        return 0;
    }
}

// The trailer after the DataSets. Bytes that are no trailer are left alone, as a reader
// without trailers leaves them; a trailer cut short is a damaged file.
kinovo::ExtensionBlocks ReadExtensions(kinovo::ArchiveReader& reader)
{
    bool foreign = false;
    kinovo::ExtensionBlocks blocks = kinovo::ExtensionBlocks::ReadTrailer(reader, &foreign);
    if (foreign) {
        kinovo::LogLine("The project has data after its DataSets that this program does not know; it is left out");
    }
    return blocks;
}

bool SameFile(const std::string& first, const std::string& second)
{
    std::error_code error;
    if (std::filesystem::equivalent(first, second, error)) {
        return true;
    }
    return !first.empty() && !second.empty() && std::filesystem::absolute(first, error).lexically_normal() ==
                                 std::filesystem::absolute(second, error).lexically_normal();
}

} // namespace

void CQuorvaDoc::Serialize(kinovo::Archive& archive, const std::string& projectFolder)
{
    if (archive.IsStoring()) {
        WriteProject(archive, projectFolder);
    } else {
        ReadProject(archive, projectFolder);
    }
}

void CQuorvaDoc::WriteProject(kinovo::Archive& archive, const std::string& projectFolder) const
{
    kinovo::ArchiveWriter& writer = archive.Writer();
    writer.WriteString(projectMagic);
    writer.WriteString(kinovo::RelativeToFolder(simulationPath, projectFolder));
    writer.WriteString(kinovo::RelativeToFolder(geometryPath, projectFolder));
    writer.WriteInt32(clock.Speed());
    if (WritesBackUnusedRunPart()) {
        writer.WriteBytes(unusedRunPart->bytes.data(), unusedRunPart->bytes.size());
        return;
    }
    if (!simulation) {
        return;
    }
    writer.WriteFloat64(totalTime);
    writer.WriteFloat64(timeStep);
    writer.WriteFloat64(controller ? controller->AbsTol() : 1e-6);
    writer.WriteFloat64(controller ? controller->RelTol() : 1e-6);
    writer.WriteInt32(controller ? controller->SolverKind() : 0);
    writer.WriteInt32(static_cast<std::int32_t>(simulation->paramNames.size()));
    writer.WriteInt32(static_cast<std::int32_t>(simulation->stateNames.size()));
    WriteValues(writer, simulation->state);
    WriteValues(writer, simulation->params);
    kinovo::SerializeDataSetList(archive, simulation->dataSets);
    kinovo::CollectProjectBlocks(*this).WriteTrailer(writer);
}

bool CQuorvaDoc::WritesBackUnusedRunPart() const
{
    if (!unusedRunPart || simulationPath != unusedRunPart->simulationPath) {
        return false;
    }
    // A simulation that was loaded all the same may have rows of its own, which the
    // stored part would replace.
    return !simulation || std::none_of(simulation->dataSets.begin(), simulation->dataSets.end(),
                                       [](const auto& dataSet) { return !dataSet->rows.empty(); });
}

int CQuorvaDoc::UnusedStoredDataSets() const
{
    return unusedRunPart ? unusedRunPart->dataSetCount : 0;
}

bool CQuorvaDoc::SaveAsksFirst(const std::string& path) const
{
    // Saving elsewhere leaves the project file with its DataSets as it is.
    return UnusedStoredDataSets() > 0 && !WritesBackUnusedRunPart() && SameFile(path, pathName);
}

std::string CQuorvaDoc::SaveQuestion() const
{
    return kinovo::texts::dropsDataSetsBefore + std::to_string(UnusedStoredDataSets()) +
           kinovo::texts::dropsDataSetsAfter;
}

void CQuorvaDoc::ReadProject(kinovo::Archive& archive, const std::string& projectFolder)
{
    kinovo::ArchiveReader& reader = archive.Reader();
    std::string magic;
    try {
        magic = reader.ReadString();
    } catch (const kinovo::ArchiveError&) {
        throw NotAProjectError();
    }
    if (magic != projectMagic) {
        throw NotAProjectError();
    }
    simulationPath = reader.ReadString();
    geometryPath = reader.ReadString();
    clock.SetSpeed(reader.ReadInt32(), 0.0);
    if (simulationPath.empty()) {
        return;
    }

    simulationPath = kinovo::ResolveInFolder(simulationPath, projectFolder);
    if (!geometryPath.empty()) {
        geometryPath = kinovo::ResolveInFolder(geometryPath, projectFolder);
    }
    const std::string geometryFile = geometryPath;
    const std::uint64_t runPartStart = reader.Offset();
    if (!LoadProjectSimulation()) {
        KeepUnusedRunPart(reader, runPartStart);
        return;
    }
    // A project saved while its simulation could not be loaded ends here; it opens with
    // the simulation's own initial values.
    if (reader.Remaining() > 0 && !ReadRunPart(archive)) {
        host.ShowError(kinovo::texts::countMismatch);
        KeepUnusedRunPart(reader, runPartStart);
    }
    if (!geometryFile.empty()) {
        LoadProjectGeometry(geometryFile);
    }
    UpdateVariables();
}

bool CQuorvaDoc::LoadProjectSimulation()
{
    if (kinovo::IsModelLibrary(simulationPath) && !kinovo::MayProjectLoadLibrary(simulationPath, host)) {
        kinovo::LogLine("The compiled model library was not loaded: " + simulationPath);
        return false;
    }
    if (!LoadSimulation(simulationPath, kinovo::FileExtension(simulationPath))) {
        host.ShowError(kinovo::texts::unableToLoadSimulation);
        return false;
    }
    return true;
}

// The run part; false when the counts do not fit the simulation (the simulation then
// keeps its initial values and its one empty DataSet).
bool CQuorvaDoc::ReadRunPart(kinovo::Archive& archive)
{
    kinovo::ArchiveReader& reader = archive.Reader();
    totalTime = reader.ReadFloat64();
    timeStep = reader.ReadFloat64();
    const double absTol = reader.ReadFloat64();
    const double relTol = reader.ReadFloat64();
    controller->SetTolerances(absTol, relTol);
    const std::int32_t solverKind = reader.ReadInt32();
    if (solverKind >= 0 && solverKind <= 4) {
        controller->SetSolver(solverKind);
    }

    const std::int32_t paramCount = reader.ReadInt32();
    const std::int32_t columnCount = reader.ReadInt32();
    const auto expectedParams = static_cast<std::int32_t>(simulation->paramNames.size());
    const auto expectedColumns = static_cast<std::int32_t>(simulation->stateNames.size());
    if (paramCount != expectedParams || columnCount != expectedColumns) {
        return false;
    }
    // Everything is read and checked before any of it replaces the simulation's values,
    // so that a record that does not fit leaves the initial values.
    std::vector<double> state = ReadValues(reader, "state count");
    std::vector<double> params = ReadValues(reader, "parameter count");
    kinovo::DataSetList dataSets;
    kinovo::SerializeDataSetList(archive, dataSets);
    const kinovo::ExtensionBlocks extensions = ReadExtensions(reader);
    bool fits = state.size() == static_cast<std::size_t>(expectedColumns) &&
                params.size() == static_cast<std::size_t>(expectedParams);
    for (const auto& dataSet : dataSets) {
        fits = fits && dataSet->columnCount == expectedColumns &&
               dataSet->params.size() == static_cast<std::size_t>(expectedParams);
    }
    if (!fits) {
        return false;
    }
    simulation->state = std::move(state);
    simulation->params = std::move(params);
    simulation->dataSets = std::move(dataSets);
    if (simulation->dataSets.empty()) {
        simulation->dataSets.push_back(std::make_unique<SDataSet>(expectedParams, expectedColumns));
    }
    kinovo::ApplyProjectBlocks(extensions, *this);
    SetCurrentDataSet(0);
    return true;
}

void CQuorvaDoc::KeepUnusedRunPart(kinovo::ArchiveReader& reader, std::uint64_t start)
{
    UnusedRunPart part;
    part.simulationPath = simulationPath;
    part.bytes = reader.BytesFrom(start);
    part.dataSetCount = StoredDataSetCount(part.bytes);
    unusedRunPart = std::move(part);
}

void CQuorvaDoc::LoadProjectGeometry(const std::string& path)
{
    if (!ReadableRegularFile(path)) {
        geometryPath = path;
        host.ShowError(kinovo::texts::geometryNotFound);
    } else if (!LoadGeometry(path)) {
        host.ShowError(kinovo::texts::unableToLoadGeometry);
    }
}

// What a failed open means first, then the reader's detail.
std::string CQuorvaDoc::OpenFailureText(const std::string& path, const std::exception& failure)
{
    const std::string lead = "Unable to open the project '" + path + "'";
    if (dynamic_cast<const NotAProjectError*>(&failure) != nullptr) {
        return lead + ": the file is not a Kinovo project.";
    }
    if (dynamic_cast<const kinovo::ArchiveError*>(&failure) != nullptr) {
        return lead + ". The project file is damaged or was written by a newer Kinovo: " + failure.what();
    }
    return lead + ": " + failure.what();
}

bool CQuorvaDoc::OnOpenDocument(const std::string& path)
{
    kinovo::LogWrite("\f");
    DeleteContents();
    if (const std::string reason = kinovo::NotRegularFileReason(path); !reason.empty()) {
        host.ShowMessage("Unable to open the project '" + path + "': " + reason);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        host.ShowError("Unable to open the project '" + path + "': " + std::strerror(errno));
        return false;
    }
    try {
        kinovo::ArchiveReader reader(in);
        kinovo::Archive archive(reader);
        Serialize(archive, kinovo::ProjectFolder(path));
    } catch (const std::bad_alloc&) {
        DeleteContents();
        host.ShowMessage("Unable to open the project '" + path + "': " + kinovo::texts::doesNotFitIntoMemory);
        return false;
    } catch (const std::exception& failure) {
        DeleteContents();
        host.ShowError(OpenFailureText(path, failure));
        return false;
    }
    pathName = path;
    modified = false;
    UpdateAllViews(HintSimulationLoaded);
    UpdateAllViews(HintGeometryLoaded);
    UpdateVariables();
    return true;
}

bool CQuorvaDoc::OnSaveDocument(const std::string& path, bool dropConfirmed)
{
    if (SaveAsksFirst(path) && !dropConfirmed) {
        return false;
    }
    const bool keepsUnusedPart = WritesBackUnusedRunPart();
    const std::string folder = kinovo::ProjectFolder(path);
    std::string error;
    const bool saved = kinovo::WriteFileAtomically(
        path,
        [&](std::ostream& out) {
            kinovo::ArchiveWriter writer(out);
            kinovo::Archive archive(writer);
            Serialize(archive, folder);
            return writer.Good();
        },
        error);
    if (!saved) {
        host.ShowError("Unable to save the project '" + path + "': " + error);
        return false;
    }
    if (!keepsUnusedPart) {
        unusedRunPart.reset();
    }
    pathName = path;
    modified = false;
    return true;
}
