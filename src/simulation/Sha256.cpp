/*
 * Computes SHA-256 digests of bytes, text or files, with input arriving in pieces of any size.
 * Update cuts the message into 64-byte blocks and passes each full one to Compress, which mixes it
 * into state; a remainder waits in block, with blockFill as its length. Final pads that remainder,
 * compresses it and reads the digest out of state. It alters the object on the way, so one object
 * yields one digest.
 */
#include "simulation/Sha256.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace kinovo {

namespace {

// Round t of Compress adds word t of this table; a change to any word would give digests that no
// longer match the standard.
constexpr std::array<std::uint32_t, 64> roundConstants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> initialState{
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// The bytes 01 02 03 04 give 0x01020304 on any host, whatever its byte order. Each byte is widened
// to unsigned before the shift, since a promoted int could be shifted into its sign bit.
std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           std::uint32_t{bytes[3]};
}

} // namespace

Sha256::Sha256() : state(initialState) {}

// Reads exactly 64 bytes from input. All sums are on 32-bit unsigned words and wrap, as the
// algorithm requires.
void Sha256::Compress(const std::uint8_t* input)
{
    std::array<std::uint32_t, 64> w;
    for (std::size_t t = 0; t < 16; ++t) {
        w[t] = BigEndian32(input + 4 * t);
    }
    // Stretches the 16 message words to 64. Each new word uses only earlier ones, the nearest two
    // places back, so the loop must run upwards.
    for (std::size_t t = 16; t < 64; ++t) {
        const std::uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (std::size_t t = 0; t < 64; ++t) {
        const std::uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t choose = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + sum1 + choose + roundConstants[t] + w[t];
        const std::uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = sum0 + majority;
        // The order matters: each variable takes its neighbour's old value before that neighbour
        // is overwritten, and e needs d before d becomes c.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The result is added to the old state, not put in its place, which chains this block to all
    // blocks before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void Sha256::Update(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    messageBytes += size;
    while (size > 0) {
        // With nothing buffered, whole blocks are compressed straight from the caller's memory. If
        // 60 bytes wait and 100 arrive, 4 complete the buffer, 64 go this way and 32 are left in
        // block.
        if (blockFill == 0 && size >= block.size()) {
            Compress(bytes);
            bytes += block.size();
            size -= block.size();
            continue;
        }
        const std::size_t taken = std::min(size, block.size() - blockFill);
        std::memcpy(block.data() + blockFill, bytes, taken);
        blockFill += taken;
        bytes += taken;
        size -= taken;
        // Emptying a full buffer at once keeps blockFill below 64 between calls, on which Final
        // relies.
        if (blockFill == block.size()) {
            Compress(block.data());
            blockFill = 0;
        }
    }
}

std::array<std::uint8_t, 32> Sha256::Final()
{
    // Padding: a 1 bit, zeros up to 56 bytes into a block, then the length in bits.
    const std::uint64_t messageBits = messageBytes * 8;
    // There is always room for this byte, as blockFill is at most 63 here.
    block[blockFill++] = 0x80;
    // The length needs the last 8 bytes of a block. A 55-byte message reaches 56 with the marker
    // and fits in one block; a 56-byte message reaches 57 and needs a second.
    if (blockFill > 56) {
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(blockFill), block.end(), std::uint8_t{0});
        Compress(block.data());
        blockFill = 0;
    }
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(blockFill), block.begin() + 56, std::uint8_t{0});
    // The length goes in with its highest byte first: i = 0 shifts by 56, i = 7 by 0.
    for (int i = 0; i < 8; ++i) {
        block[56 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(messageBits >> (56 - 8 * i));
    }
    Compress(block.data());
    std::array<std::uint8_t, 32> digest;
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

std::string Sha256::FinalHex()
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : Final()) {
        // High half first, so the byte 0xa5 becomes "a5".
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

std::string Sha256::HexOf(std::string_view message)
{
    Sha256 hash;
    hash.Update(message);
    return hash.FinalHex();
}

std::optional<std::string> Sha256OfFile(const std::string& path)
{
    std::error_code error;
    // The error_code overload reports a failed query as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;  // a folder has no content, and a pipe would block
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    Sha256 hash;
    std::vector<char> chunk(1 << 16);
    // The last read usually comes up short and sets the fail state, yet its gcount bytes still
    // belong to the message. A file of 70000 bytes is read as 65536 and then 4464; an empty one
    // adds 0 bytes and gets the digest of the empty message.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        hash.Update(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end also stops the loop, but only a real read error sets bad; without this test
    // the digest of a partly read file would be returned.
    if (in.bad()) {
        return std::nullopt;
    }
    return hash.FinalHex();
}

} // namespace kinovo
