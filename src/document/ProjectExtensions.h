#pragma once
// What the project file carries after its DataSets, in tagged extension blocks (see
// simulation/ExtensionBlocks.h): one row of the table in ProjectExtensions.cpp per
// piece of the document, with the function that writes its block and the one that reads
// it back. To store something more, add a row and its two functions there.
//
// The blocks follow the last field of a project with a loaded simulation; a project of
// an older program has none, and an older program stops reading before them.

#include "simulation/ExtensionBlocks.h"

#include <span>
#include <string_view>

class CQuorvaDoc;

namespace kinovo {

struct ProjectBlock {
    std::string_view tag;
    void (*write)(const CQuorvaDoc& document, ArchiveWriter& out);
    // Throws ArchiveError when the block does not fit the document as read.
    void (*read)(CQuorvaDoc& document, ArchiveReader& in);
};

std::span<const ProjectBlock> ProjectBlocks();

// Every block of the table, written from the document.
ExtensionBlocks CollectProjectBlocks(const CQuorvaDoc& document);
// Reads every block of the table that `blocks` holds into the document, after the
// DataSets are in place. A block that does not fit is left out with a log line; the
// others are still read.
void ApplyProjectBlocks(const ExtensionBlocks& blocks, CQuorvaDoc& document);

} // namespace kinovo
