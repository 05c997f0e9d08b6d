/*
 * Reads and writes integers, doubles and strings byte by byte, so the result does not depend on
 * the machine's byte order. On the reading side every value passes through Take, which checks the
 * bytes left and advances the one shared offset, whether the source is a caller's buffer, a
 * seekable stream or a stream copied into memory. The writer builds each value in a small array
 * and hands it to WriteBytes. Archive wraps one of the two, so that the same code can serve both
 * directions.
 */
#include "simulation/Archive.h"

#include <bit>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>

namespace kinovo {

namespace {

constexpr std::uint32_t kTwoByteLimit = 0xFFFE;  // 16-bit lengths are below this
// Follows the 0xFF byte when four length bytes come next. The value between the two limits,
// 0xFFFE, is never written as a length.
constexpr std::uint16_t kFourByteMarker = 0xFFFF;
constexpr unsigned char kLongLengthMarker = 0xFF;

// Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int. The bytes 01 02 00 00 give 0x0201, which is 513.
std::uint32_t LittleEndian32(const unsigned char* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::uint64_t LittleEndian64(const unsigned char* bytes)
{
    return std::uint64_t{LittleEndian32(bytes)} | std::uint64_t{LittleEndian32(bytes + 4)} << 32;
}

// Stores the lowest `count` bytes and drops the rest, so the caller must have checked that the
// value fits.
void PutLittleEndian(unsigned char* bytes, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::string Where(std::uint64_t offset)
{
    return " at byte " + std::to_string(offset);
}

// Remaining bytes of a seekable stream from its current position; false when the
// stream cannot tell.
bool MeasureRest(std::istream& stream, std::uint64_t& rest)
{
    const std::istream::pos_type here = stream.tellg();
    if (here == std::istream::pos_type(-1))
        return false;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.seekg(here);
    if (end == std::istream::pos_type(-1) || !stream || end < here) {
        // A seek does nothing while the stream is marked as failed, so the state is cleared before
        // going back.
        stream.clear();
        stream.seekg(here);
        return false;
    }
    rest = static_cast<std::uint64_t>(end - here);
    return true;
}

} // namespace

ArchiveReader::ArchiveReader(const void* data, std::size_t size)
    : buffer(static_cast<const unsigned char*>(data)), size(size)
{
}

ArchiveReader::ArchiveReader(std::istream& input)
{
    std::uint64_t rest = 0;
    // MeasureRest has put the position back, so tellg below gives the place of offset 0, which
    // need not be the start of the file.
    if (MeasureRest(input, rest)) {
        stream = &input;
        streamStart = static_cast<std::streamoff>(input.tellg());
        size = rest;
        return;
    }
    input.clear();
    // Takes everything from the current position to the end. The buffer pointer then refers to
    // this reader's own vector, which is not changed afterwards.
    slurped.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    buffer = slurped.data();
    size = slurped.size();
}

// The count is compared with what remains rather than added to the offset, so a huge count cannot
// wrap around. The offset moves only after a complete read; a refused request leaves it and the
// destination as they were.
void ArchiveReader::Take(void* destination, std::size_t count, std::string_view what)
{
    if (count > Remaining()) {
        throw ArchiveError("Archive ends too early: " + std::string(what) + " needs " + std::to_string(count) +
                           " bytes" + Where(offset) + ", only " + std::to_string(Remaining()) + " left");
    }
    // An empty string or buffer may come with a null pointer, which memcpy does not allow even for
    // zero bytes.
    if (count == 0)
        return;
    if (stream) {
        stream->read(static_cast<char*>(destination), static_cast<std::streamsize>(count));
        if (static_cast<std::size_t>(stream->gcount()) != count)
            throw ArchiveError("Archive read failed: " + std::string(what) + Where(offset));
    } else {
        std::memcpy(destination, buffer + offset, count);
    }
    offset += count;
}

// A start equal to the size is allowed and gives an empty vector; only a larger one throws, which
// also keeps size - start from wrapping.
std::vector<unsigned char> ArchiveReader::BytesFrom(std::uint64_t start)
{
    if (start > size)
        throw ArchiveError("Archive has no byte " + std::to_string(start) + " (it holds " + std::to_string(size) + ")");
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size - start));
    if (!stream) {
        if (!bytes.empty())
            std::memcpy(bytes.data(), buffer + start, bytes.size());
        return bytes;
    }
    const std::istream::pos_type here = stream->tellg();
    stream->seekg(streamStart + static_cast<std::streamoff>(start));
    stream->read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const bool complete = static_cast<std::size_t>(stream->gcount()) == bytes.size();
    // A short read sets the failure flags, so they are cleared first or the seek back would have
    // no effect. The position is restored before the error is thrown.
    stream->clear();
    stream->seekg(here);
    if (!complete)
        throw ArchiveError("Archive read failed: the bytes from" + Where(start));
    return bytes;
}

void ArchiveReader::ReadBytes(void* destination, std::size_t count)
{
    Take(destination, count, "data");
}

std::int32_t ArchiveReader::ReadInt32()
{
    unsigned char bytes[4];
    Take(bytes, sizeof bytes, "int32");
    return static_cast<std::int32_t>(LittleEndian32(bytes));
}

double ArchiveReader::ReadFloat64()
{
    unsigned char bytes[8];
    Take(bytes, sizeof bytes, "float64");
    return std::bit_cast<double>(LittleEndian64(bytes));
}

// The first byte is the length itself unless it is 0xFF. For example FF 2C 01 announces 0x012C, or
// 300 bytes. Errors report the offset of the prefix, not of the text.
std::string ArchiveReader::ReadString()
{
    const std::uint64_t start = offset;
    unsigned char first = 0;
    Take(&first, 1, "string length");
    std::uint64_t length = first;
    if (first == kLongLengthMarker) {
        unsigned char word[2];
        Take(word, 2, "string length");
        const std::uint16_t length16 = static_cast<std::uint16_t>(word[0] | word[1] << 8);
        if (length16 == kFourByteMarker) {
            unsigned char dword[4];
            Take(dword, 4, "string length");
            length = LittleEndian32(dword);
        } else if (length16 < kTwoByteLimit) {
            length = length16;
        } else {
            throw ArchiveError("Archive holds an unsupported string length marker" + Where(start));
        }
    }
    // A four-byte length can claim nearly 4 GiB, so it is checked before the string is allocated.
    if (length > Remaining()) {
        throw ArchiveError("Archive string of " + std::to_string(length) + " bytes" + Where(start) +
                           " runs past the end (" + std::to_string(Remaining()) + " bytes left)");
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    Take(text.data(), text.size(), "string");
    return text;
}

void ArchiveReader::RequireAvailable(std::string_view what, std::uint64_t count, std::uint64_t elementSize) const
{
    // Dividing avoids the overflow that count times size could cause. With 20 bytes left and
    // elements of 8, 20 / 8 is 2, so a count of 3 is refused. An element size of 0 turns the check
    // off.
    if (elementSize != 0 && count > Remaining() / elementSize) {
        throw ArchiveError("Archive " + std::string(what) + " " + std::to_string(count) + " is larger than the " +
                           std::to_string(Remaining()) + " bytes left" + Where(offset) + " can hold");
    }
}

std::int32_t ArchiveReader::ReadCount(std::string_view what, std::uint64_t elementSize)
{
    const std::uint64_t start = offset;
    const std::int32_t count = ReadInt32();
    // The sign is tested before the cast below, which would turn -1 into an enormous unsigned
    // count.
    if (count < 0)
        throw ArchiveError("Archive " + std::string(what) + " " + std::to_string(count) + " is negative" + Where(start));
    RequireAvailable(what, static_cast<std::uint64_t>(count), elementSize);
    return count;
}

ArchiveWriter::ArchiveWriter(std::ostream& stream) : stream(stream) {}

// Returns no result: a failed write stays recorded in the stream, so the caller asks Good once the
// writing is done.
void ArchiveWriter::WriteBytes(const void* source, std::size_t count)
{
    stream.write(static_cast<const char*>(source), static_cast<std::streamsize>(count));
}

void ArchiveWriter::WriteInt32(std::int32_t value)
{
    unsigned char bytes[4];
    PutLittleEndian(bytes, static_cast<std::uint32_t>(value), 4);
    WriteBytes(bytes, sizeof bytes);
}

void ArchiveWriter::WriteFloat64(double value)
{
    unsigned char bytes[8];
    PutLittleEndian(bytes, std::bit_cast<std::uint64_t>(value), 8);
    WriteBytes(bytes, sizeof bytes);
}

void ArchiveWriter::WriteString(std::string_view text)
{
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw ArchiveError("Archive string of " + std::to_string(text.size()) + " bytes is too long to store");
    // Room for the longest prefix: the 0xFF byte, two marker bytes and four length bytes. A text
    // of 254 bytes gets a prefix of one byte, 255 to 65533 get three, and 65534 or more get seven.
    unsigned char prefix[7];
    std::size_t prefixSize = 0;
    if (text.size() < kLongLengthMarker) {
        prefix[0] = static_cast<unsigned char>(text.size());
        prefixSize = 1;
    } else if (text.size() < kTwoByteLimit) {
        prefix[0] = kLongLengthMarker;
        PutLittleEndian(prefix + 1, text.size(), 2);
        prefixSize = 3;
    } else {
        prefix[0] = kLongLengthMarker;
        PutLittleEndian(prefix + 1, kFourByteMarker, 2);
        PutLittleEndian(prefix + 3, text.size(), 4);
        prefixSize = 7;
    }
    WriteBytes(prefix, prefixSize);
    WriteBytes(text.data(), text.size());
}

bool ArchiveWriter::Good() const
{
    return !stream.fail();
}

// Each constructor sets just one of the two pointers, so a null reader means that the archive was
// made for storing.
ArchiveReader& Archive::Reader()
{
    if (!reader)
        throw std::logic_error("Archive is storing, not loading");
    return *reader;
}

ArchiveWriter& Archive::Writer()
{
    if (!writer)
        throw std::logic_error("Archive is loading, not storing");
    return *writer;
}

} // namespace kinovo
