/*
 * Checks tagged blocks of data that travel in an optional trailer. A callback writes the content
 * of each block, WriteTrailer puts out a mark, a version and the blocks, and ReadTrailer rebuilds
 * them from bytes. Read then hands the block of a given tag to another callback, so a reader can
 * pass over tags it does not know.
 */
#include "simulation/ExtensionBlocks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using kinovo::ArchiveError;
using kinovo::ArchiveReader;
using kinovo::ArchiveWriter;
using kinovo::ExtensionBlocks;

std::string TrailerBytes(const ExtensionBlocks& blocks)
{
    std::ostringstream out;
    ArchiveWriter writer(out);
    blocks.WriteTrailer(writer);
    return out.str();
}

// The optional flag reports bytes that are not a trailer; such input gives an empty result instead
// of an exception.
ExtensionBlocks ReadBack(const std::string& bytes, bool* foreign = nullptr)
{
    ArchiveReader reader(bytes.data(), bytes.size());
    return ExtensionBlocks::ReadTrailer(reader, foreign);
}

TEST(ExtensionBlocks, BlocksReadBackByTagAndUnknownOnesAreSkipped)
{
    ExtensionBlocks written;
    written.Add("future", [](ArchiveWriter& out) { out.WriteString("not for us"); });
    written.Add("min_step", [](ArchiveWriter& out) { out.WriteFloat64(1e-10); });
    written.Add("counts", [](ArchiveWriter& out) {
        out.WriteInt32(3);
        out.WriteInt32(-4);
    });
    // Adding a tag again overwrites its block, so 2e-10 is read back and not 1e-10.
    written.Add("min_step", [](ArchiveWriter& out) { out.WriteFloat64(2e-10); });  // replaces

    const ExtensionBlocks read = ReadBack(TrailerBytes(written));
    EXPECT_EQ(read.Version(), kinovo::extensionVersion);
    double minStep = 0;
    EXPECT_TRUE(read.Read("min_step", [&](ArchiveReader& in) { minStep = in.ReadFloat64(); }));
    EXPECT_EQ(minStep, 2e-10);
    int first = 0;
    int second = 0;
    EXPECT_TRUE(read.Read("counts", [&](ArchiveReader& in) {
        first = in.ReadInt32();
        second = in.ReadInt32();
    }));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, -4);
    // For a missing tag Read returns false and must not run the callback.
    EXPECT_FALSE(read.Read("events", [](ArchiveReader&) { FAIL() << "no such block"; }));
    EXPECT_TRUE(read.Has("future"));
}

TEST(ExtensionBlocks, AReaderCannotReadPastItsBlock)
{
    ExtensionBlocks written;
    written.Add("short", [](ArchiveWriter& out) { out.WriteInt32(1); });
    written.Add("next", [](ArchiveWriter& out) { out.WriteInt32(2); });
    const ExtensionBlocks read = ReadBack(TrailerBytes(written));
    // The block holds 4 bytes and the callback asks for 8. The bytes of the next block lie behind
    // it, so only a limit per block makes this fail.
    EXPECT_THROW(read.Read("short", [](ArchiveReader& in) { in.ReadFloat64(); }), ArchiveError);
}

TEST(ExtensionBlocks, TheTrailerIsOptionalButMustBeWhole)
{
    EXPECT_TRUE(ReadBack("").Empty());
    ExtensionBlocks written;
    written.Add("block", [](ArchiveWriter& out) { out.WriteFloat64(1.0); });
    const std::string bytes = TrailerBytes(written);
    // The mark and the version alone are a trailer without blocks; every cut after the
    // mark is noticed, never read as a shorter block.
    const std::size_t mark = 1 + kinovo::extensionMark.size();
    EXPECT_TRUE(ReadBack(bytes.substr(0, mark + 4)).Empty());
    // The first cut removes the whole version. The cut at mark + 4 is left out because it ends
    // just after the version, which is a complete trailer.
    for (std::size_t length = mark; length < bytes.size(); ++length) {
        if (length != mark + 4) {
            EXPECT_THROW(ReadBack(bytes.substr(0, length)), ArchiveError) << "cut at " << length;
        }
    }
    // Bytes without the mark are no trailer of ours.
    for (const std::string& other : {std::string("\x07garbage"), bytes.substr(0, mark - 1)}) {
        // The second sample lacks the mark's last character and counts as foreign, not as a
        // damaged trailer.
        bool foreign = false;
        EXPECT_TRUE(ReadBack(other, &foreign).Empty());
        EXPECT_TRUE(foreign);
    }
}

} // namespace
