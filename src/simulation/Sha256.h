#pragma once
// SHA-256 (FIPS 180-4): the content hash by which a model library that the user allowed
// (or refused) is recognised again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kinovo {

class Sha256 {
public:
    Sha256();
    // Adds bytes to the message; may be called any number of times.
    void Update(const void* data, std::size_t size);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    // The digest of everything added; the object must not be updated afterwards.
    std::array<std::uint8_t, 32> Final();
    // Final() as 64 lower-case hex digits.
    std::string FinalHex();

    static std::string HexOf(std::string_view message);

private:
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state;
    std::array<std::uint8_t, 64> block{};
    std::size_t blockFill = 0;
    std::uint64_t messageBytes = 0;
};

// The hex digest of a regular file's content; nothing when it is no regular file or
// cannot be read.
std::optional<std::string> Sha256OfFile(const std::string& path);

} // namespace kinovo
