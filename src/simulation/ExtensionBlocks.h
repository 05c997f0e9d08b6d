#pragma once
// Tagged blocks that extend a binary file after its last field, so that new data can be
// added without changing what older programs read.
//
//   archive string "KINOVO-EXT", int32 version, then blocks until the end of the input:
//     tag (archive string), int32 length, that many bytes
//
// A reader that knows a tag reads its block; any other block is skipped by its length.
// A reader of the file from before the trailer stops before it. Within a block, the
// data is written and read with the archive's own types; a block's reader cannot read
// past the block.
//
// Adding a block takes two calls:
//   blocks.Add("my_tag", [&](kinovo::ArchiveWriter& out) { out.WriteFloat64(value); });
//   blocks.Read("my_tag", [&](kinovo::ArchiveReader& in) { value = in.ReadFloat64(); });

#include "simulation/Archive.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kinovo {

inline constexpr std::string_view extensionMark = "KINOVO-EXT";
inline constexpr std::int32_t extensionVersion = 1;

class ExtensionBlocks {
public:
    using BlockWriter = std::function<void(ArchiveWriter&)>;
    using BlockReader = std::function<void(ArchiveReader&)>;

    // Adds the block `tag` (replacing one of the same tag) with what `write` writes.
    void Add(std::string_view tag, const BlockWriter& write);
    // Calls `read` over the bytes of the block `tag`; false when there is no such block.
    // Throws ArchiveError when `read` reads past the block's end.
    bool Read(std::string_view tag, const BlockReader& read) const;
    bool Has(std::string_view tag) const;
    bool Empty() const { return blocks.empty(); }
    std::int32_t Version() const { return version; }

    // Writes the trailer: the mark, the version and every block in the order added.
    void WriteTrailer(ArchiveWriter& writer) const;
    // Reads a trailer at the reader's position to the end of the input. Nothing left, or
    // bytes that do not begin with the mark (another program's): no blocks, and
    // `foreign` (when given) is set. A trailer cut short throws ArchiveError.
    static ExtensionBlocks ReadTrailer(ArchiveReader& reader, bool* foreign = nullptr);

private:
    const std::vector<unsigned char>* Find(std::string_view tag) const;

    std::int32_t version = extensionVersion;
    std::vector<std::pair<std::string, std::vector<unsigned char>>> blocks;
};

} // namespace kinovo
