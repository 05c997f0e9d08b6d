#pragma once
// Little-endian binary archive used by the DataSet record and the project file.
//
//   int32    4 bytes, two's complement, least significant byte first
//   float64  8 bytes, IEEE 754 double, least significant byte first
//   string   length prefix, then the bytes without terminator:
//              length < 255      one byte
//              length < 0xFFFE   0xFF, then a 16-bit length
//              otherwise         0xFF, 0xFFFF, then a 32-bit length
//
// The reader never trusts what it reads: every read checks the bytes that are left,
// and a count is rejected before anything is allocated for it when it is negative or
// when the rest of the input cannot hold that many elements. Failures throw
// kinovo::ArchiveError with a message that says what was read and where.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kinovo {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ArchiveReader {
public:
    // Reads from a byte buffer that must outlive the reader.
    ArchiveReader(const void* data, std::size_t size);
    // Reads from a stream, starting at its current position. A seekable stream is read
    // piece by piece; any other stream is read to its end first.
    explicit ArchiveReader(std::istream& stream);

    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    std::int32_t ReadInt32();
    double ReadFloat64();
    std::string ReadString();
    void ReadBytes(void* destination, std::size_t size);

    // Reads an int32 count of elements of `elementSize` bytes each. Throws when it is
    // negative or when the bytes left cannot hold that many elements. `what` names the
    // count in the message ("row count", ...).
    std::int32_t ReadCount(std::string_view what, std::uint64_t elementSize);
    // Throws unless `count` elements of `elementSize` bytes fit in the bytes left.
    void RequireAvailable(std::string_view what, std::uint64_t count, std::uint64_t elementSize) const;

    std::uint64_t Remaining() const { return size - offset; }
    std::uint64_t Offset() const { return offset; }

    // A copy of the bytes from `start` (an offset already read or not) to the end; the
    // read position stays where it is. For keeping a part of a file as it was read.
    std::vector<unsigned char> BytesFrom(std::uint64_t start);

private:
    void Take(void* destination, std::size_t count, std::string_view what);

    const unsigned char* buffer = nullptr;
    std::istream* stream = nullptr;
    std::streamoff streamStart = 0;  // where offset 0 lies in a seekable stream
    std::vector<unsigned char> slurped; // a non-seekable stream's content
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

class ArchiveWriter {
public:
    explicit ArchiveWriter(std::ostream& stream);

    void WriteInt32(std::int32_t value);
    void WriteFloat64(double value);
    void WriteString(std::string_view text);
    void WriteBytes(const void* source, std::size_t size);

    // False once the underlying stream has failed.
    bool Good() const;

private:
    std::ostream& stream;
};

// One archive in one direction, as `Serialize` operations receive it: they ask
// IsStoring() and then use the reader or the writer.
class Archive {
public:
    explicit Archive(ArchiveReader& reader) : reader(&reader) {}
    explicit Archive(ArchiveWriter& writer) : writer(&writer) {}

    bool IsStoring() const { return writer != nullptr; }
    bool IsLoading() const { return reader != nullptr; }

    // Throw std::logic_error when used in the other direction.
    ArchiveReader& Reader();
    ArchiveWriter& Writer();

private:
    ArchiveReader* reader = nullptr;
    ArchiveWriter* writer = nullptr;
};

} // namespace kinovo
