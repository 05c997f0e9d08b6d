#include "document/ProjectExtensions.h"

#include "document/QuorvaDoc.h"
#include "simulation/Simulation.h"
#include "support/Log.h"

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

constexpr ProjectBlock projectBlocks[] = {
    {"disc_state", WriteRowModes, ReadRowModes},
};

} // namespace

std::span<const ProjectBlock> ProjectBlocks()
{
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
        try {
            blocks.Read(block.tag, [&](ArchiveReader& in) { block.read(document, in); });
        } catch (const ArchiveError& error) {
            LogLine("The project's \"" + std::string(block.tag) + "\" data is left out: " + error.what());
        }
    }
}

} // namespace kinovo
