/*
 * Keeps tagged byte blocks in memory and moves them to and from the end of an archive. Add
 * serialises a block through a callback and Read replays its bytes through another, both finding
 * it by a linear search on the tag. WriteTrailer and ReadTrailer carry the whole list, in order,
 * with its version.
 */
#include "simulation/ExtensionBlocks.h"

#include <algorithm>
#include <limits>
#include <sstream>

namespace kinovo {

void ExtensionBlocks::Add(std::string_view tag, const BlockWriter& write)
{
    std::ostringstream bytes(std::ios::binary);
    ArchiveWriter writer(bytes);
    // The callback fills a separate buffer, so if it throws, or the size check below does, the
    // stored blocks are unchanged.
    write(writer);
    const std::string content = bytes.str();
    if (content.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw ArchiveError("the block \"" + std::string(tag) + "\" is too large to store");
    }
    std::vector<unsigned char> data(content.begin(), content.end());
    const auto same = std::find_if(blocks.begin(), blocks.end(), [&](const auto& block) { return block.first == tag; });
    if (same != blocks.end()) {
        // A replaced block keeps its place in the trailer's order.
        same->second = std::move(data);
    } else {
        blocks.emplace_back(std::string(tag), std::move(data));
    }
}

const std::vector<unsigned char>* ExtensionBlocks::Find(std::string_view tag) const
{
    const auto found = std::find_if(blocks.begin(), blocks.end(), [&](const auto& block) { return block.first == tag; });
    // The pointer refers into `blocks`, so a later Add may invalidate it.
    return found == blocks.end() ? nullptr : &found->second;
}

bool ExtensionBlocks::Has(std::string_view tag) const
{
    return Find(tag) != nullptr;
}

bool ExtensionBlocks::Read(std::string_view tag, const BlockReader& read) const
{
    const std::vector<unsigned char>* data = Find(tag);
    if (data == nullptr) {
        return false;
    }
    ArchiveReader reader(data->data(), data->size());
    read(reader);
    return true;
}

void ExtensionBlocks::WriteTrailer(ArchiveWriter& writer) const
{
    writer.WriteString(extensionMark);
    writer.WriteInt32(version);
    for (const auto& [tag, data] : blocks) {
        writer.WriteString(tag);
        // The cast cannot overflow: Add refuses more than 2147483647 bytes, and blocks from
        // ReadTrailer had an int32 length.
        writer.WriteInt32(static_cast<std::int32_t>(data.size()));
        writer.WriteBytes(data.data(), data.size());
    }
}

ExtensionBlocks ExtensionBlocks::ReadTrailer(ArchiveReader& reader, bool* foreign)
{
    ExtensionBlocks trailer;
    if (foreign != nullptr) {
        *foreign = false;
    }
    // An input that ends here is a file without a trailer, and `foreign` stays false.
    if (reader.Remaining() == 0) {
        return trailer;
    }
    bool marked = false;
    try {
        // Foreign bytes may not even form a string, so an ArchiveError here counts as a missing
        // mark; later errors reach the caller.
        marked = reader.ReadString() == extensionMark;
    } catch (const ArchiveError&) {
    }
    if (!marked) {
        if (foreign != nullptr) {
            *foreign = true;
        }
        return trailer;
    }
    // WriteTrailer writes this version back, not extensionVersion.
    trailer.version = reader.ReadInt32();
    while (reader.Remaining() > 0) {
        std::string tag = reader.ReadString();
        const std::int32_t length = reader.ReadCount("block length of \"" + tag + "\"", 1);
        std::vector<unsigned char> data(static_cast<std::size_t>(length));
        reader.ReadBytes(data.data(), data.size());
        trailer.blocks.emplace_back(std::move(tag), std::move(data));
    }
    return trailer;
}

} // namespace kinovo
