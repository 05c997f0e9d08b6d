/*
 * Checks SHA-256 hashing in three steps: known digests for whole messages, the same digest when a
 * message arrives in two pieces, and hashing of files. The second step takes the one-call result
 * as its reference, so it relies on the first.
 */
#include "TestSupport.h"

#include "simulation/Sha256.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using kinovo::Sha256;

TEST(Sha256, StandardTestVectors)
{
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        // Cut to 20 characters, so that a failure does not print a million letters.
        SCOPED_TRACE(c.message.substr(0, 20));
        EXPECT_EQ(Sha256::HexOf(c.message), c.digest);
    }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole)
{
    // Lengths around the block and padding boundaries, split at every place.
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 130u}) {
        std::string message;
        for (std::size_t i = 0; i < length; ++i) {
            message += static_cast<char>('a' + i % 26);
        }
        const std::string whole = Sha256::HexOf(message);
        // Includes 0 and length, so an empty piece at either end must change nothing.
        for (std::size_t split = 0; split <= length; ++split) {
            Sha256 hash;
            hash.Update(std::string_view(message).substr(0, split));
            hash.Update(std::string_view(message).substr(split));
            ASSERT_EQ(hash.FinalHex(), whole) << length << " split at " << split;
        }
    }
}

TEST(Sha256, FilesAreHashedByContent)
{
    kinovo::test::ScratchFolder folder;
    const std::string path = folder.File("lib.so");
    kinovo::test::WriteWholeFile(path, "abc");
    EXPECT_EQ(kinovo::Sha256OfFile(path), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A missing file and a folder give no digest, not the digest of empty input.
    EXPECT_EQ(kinovo::Sha256OfFile(folder.File("missing.so")), std::nullopt);
    EXPECT_EQ(kinovo::Sha256OfFile(folder.Path()), std::nullopt);
}

} // namespace
