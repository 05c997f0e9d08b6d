/*
 * Ties each tag of the project's extension blocks to the functions that write and read it. Saving
 * runs the table through CollectProjectBlocks, loading through ApplyProjectBlocks, both in table
 * order. The DataSet blocks go through document.Simulation() unchecked, so a simulation must be
 * loaded first.
 */
#include "document/ProjectExtensions.h"

#include "document/QuorvaDoc.h"
#include "simulation/OdeController.h"
#include "simulation/Simulation.h"
#include "support/Log.h"

#include <cmath>

namespace kinovo {
namespace {

// The mode of every row (the DataSet records leave it out).
void WriteRowModes(const CQuorvaDoc& document, ArchiveWriter& out)
{
    WriteDiscStates(out, document.Simulation()->dataSets);
}

void ReadRowModes(CQuorvaDoc& document, ArchiveReader& in)
{
    ReadDiscStates(in, document.Simulation()->dataSets);
}

// Where the runs of every DataSet had their events.
void WriteEventRecords(const CQuorvaDoc& document, ArchiveWriter& out)
{
    WriteRunEvents(out, document.Simulation()->dataSets);
}

void ReadEventRecords(CQuorvaDoc& document, ArchiveReader& in)
{
    ReadRunEvents(in, document.Simulation()->dataSets);
}

// The minimum step of the Solver Settings, which the project's runs use.
void WriteMinStep(const CQuorvaDoc& document, ArchiveWriter& out)
{
    out.WriteFloat64(document.minStep);
}

void ReadMinStep(CQuorvaDoc& document, ArchiveReader& in)
{
    const double value = in.ReadFloat64();
    // The range the dialog accepts.
    if (!std::isfinite(value) || value < 1e-14 || value > 1e32) {
        // Thrown before anything is assigned, so a rejected value leaves the document's minimum
        // step as it was. The finite test is needed for NaN, which passes both range comparisons.
        throw ArchiveError("minimum step " + std::to_string(value) + " is outside 1e-14 to 1e32");
    }
    document.minStep = value;
    // The document keeps the value even without a controller; an existing one has to be told as
    // well.
    if (SOdeController* controller = document.Controller()) {
        controller->SetMinStep(value);
    }
}

constexpr ProjectBlock projectBlocks[] = {
    {"disc_state", WriteRowModes, ReadRowModes},
    {"min_step", WriteMinStep, ReadMinStep},
    {"run_events", WriteEventRecords, ReadEventRecords},
};

} // namespace

std::span<const ProjectBlock> ProjectBlocks()
{
    // The table has static storage, so the span stays valid for the whole run.
    return projectBlocks;
}

ExtensionBlocks CollectProjectBlocks(const CQuorvaDoc& document)
{
    ExtensionBlocks blocks;
    for (const ProjectBlock& block : ProjectBlocks()) {
        blocks.Add(block.tag, [&](ArchiveWriter& out) { block.write(document, out); });
    }
    return blocks;
}

void ApplyProjectBlocks(const ExtensionBlocks& blocks, CQuorvaDoc& document)
{
    for (const ProjectBlock& block : ProjectBlocks()) {
        // The try sits inside the loop so that one bad block does not end it. Only ArchiveError is
        // handled here; other exceptions, such as a failed allocation, reach the caller.
        try {
            blocks.Read(block.tag, [&](ArchiveReader& in) { block.read(document, in); });
        } catch (const ArchiveError& error) {
            LogLine("The project's \"" + std::string(block.tag) + "\" data is left out: " + error.what());
        }
    }
}

} // namespace kinovo
