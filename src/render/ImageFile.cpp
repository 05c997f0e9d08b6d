/*
 * Encodes a picture fully in memory, as PNG or BMP by the path's ending, then hands the bytes to
 * an atomic file write, so a failed encoding never touches the target. Both encoders first convert
 * to 32-bit RGB, which lets them read pixels as QRgb whatever format came in. The byte writers
 * build numbers by shifting, so the output doesn't depend on the host's byte order: BMP fields go
 * low byte first, PNG fields high byte first.
 */
#include "render/ImageFile.h"

#include "document/AtomicFile.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <ostream>

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

void Put16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8);
}

// Low byte first: 54 is written as 36 00 00 00 in hexadecimal.
void Put32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((value >> shift) & 0xff);
    }
}

bool EndsWithPng(const std::string& path)
{
    // A shorter path would make size() - 4 wrap around, and substr would throw.
    if (path.size() < 4) {
        return false;
    }
    std::string ending = path.substr(path.size() - 4);
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // of non-ASCII names can be.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending == ".png";
}

// High byte first: 54 is written as 00 00 00 36 in hexadecimal.
void PutBig32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xff);
    }
}

// The CRC that PNG chunks carry, over the bytes from index `from` to the end. The table holds the
// result of eight single-bit steps for each byte value and is built on the first call; after that
// each byte costs one lookup.
std::uint32_t Crc32(const std::string& bytes, std::size_t from)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            made[n] = c;
        }
        return made;
    }();
    // The register starts as all ones and is inverted at the end, as PNG requires; a reader would
    // reject the chunk without either.
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc = table[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xff] ^ (crc >> 8);
    }
    return crc ^ 0xffffffffu;
}

void PutChunk(std::string& out, const char* type, const char* data, std::size_t size)
{
    PutBig32(out, static_cast<std::uint32_t>(size));
    // The checksum covers the type and the data but not the length, so it starts here, after the
    // length field. A chunk with no data, such as IEND, still gets one over its type.
    const std::size_t typeAt = out.size();
    out.append(type, 4);
    out.append(data, size);
    PutBig32(out, Crc32(out, typeAt));
}

// 8-bit RGB, every row unfiltered and the whole deflated at zlib's fastest level: the
// pictures are mostly background, and a general-purpose encoder that tries every row
// filter took as long as drawing the frame.
bool EncodePng(const QImage& image, std::string& bytes)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::size_t>(pixels.width());
    const auto height = static_cast<std::size_t>(pixels.height());
    std::string rows;
    // One filter byte plus three bytes per pixel in each row: a 2 x 2 picture takes 14 bytes.
    rows.reserve(height * (1 + 3 * width));
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        rows += '\0';  // filter type: none
        for (std::size_t x = 0; x < width; ++x) {
            rows += static_cast<char>(qRed(row[x]));
            rows += static_cast<char>(qGreen(row[x]));
            rows += static_cast<char>(qBlue(row[x]));
        }
    }
    // The size is passed to qCompress as an int, so a larger buffer is refused before the cast.
    if (rows.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return false;
    }
    // qCompress gives a zlib stream, as the image data chunk holds it, behind its own
    // four bytes of length.
    const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(rows.data()), static_cast<int>(rows.size()), 1);
    // Four bytes or fewer would be the length prefix alone, with no stream behind it.
    if (packed.size() <= 4) {
        return false;
    }
    std::string header;
    PutBig32(header, static_cast<std::uint32_t>(width));
    PutBig32(header, static_cast<std::uint32_t>(height));
    // The explicit count keeps the zero bytes, which would otherwise end the string. With width
    // and height the header comes to the 13 bytes IHDR needs.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter set, no interlace
    bytes.assign("\x89PNG\r\n\x1a\n", 8);
    PutChunk(bytes, "IHDR", header.data(), header.size());
    // Skips qCompress's length prefix; a PNG reader expects the zlib stream to start at the first
    // data byte.
    PutChunk(bytes, "IDAT", packed.constData() + 4, static_cast<std::size_t>(packed.size() - 4));
    PutChunk(bytes, "IEND", "", 0);
    return true;
}

} // namespace

std::string EncodeBmp(const QImage& image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint32_t>(pixels.width());
    const auto height = static_cast<std::uint32_t>(pixels.height());
    const std::uint32_t bitsPerPixel = 32;
    // Rounds a row up to whole 32-bit words, as BMP requires. At 32 bits a pixel the row is
    // already whole: a width of 5 gives 20 bytes, so the pixel loop writes no padding.
    const std::uint32_t rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
    const std::uint32_t imageSize = rowBytes * height;
    std::string out;
    out.reserve(kFileHeaderSize + kInfoHeaderSize + imageSize);
    // file header
    out += "BM";
    Put32(out, kFileHeaderSize + kInfoHeaderSize + imageSize);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, kFileHeaderSize + kInfoHeaderSize);  // no colour table
    // info header
    Put32(out, kInfoHeaderSize);
    Put32(out, width);
    // A positive height declares the rows bottom first, so it must agree with the loop below.
    Put32(out, height);
    Put16(out, 1);
    Put16(out, static_cast<std::uint16_t>(bitsPerPixel));
    Put32(out, 0);  // uncompressed
    Put32(out, imageSize);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // rows, bottom first
    for (int y = pixels.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            out += static_cast<char>(qBlue(row[x]));
            out += static_cast<char>(qGreen(row[x]));
            out += static_cast<char>(qRed(row[x]));
            out += '\0';
        }
    }
    return out;
}

bool WriteImageFile(const QImage& image, const std::string& path, std::string& error)
{
    if (image.isNull()) {
        error = "there is no picture to write";
        return false;
    }
    std::string bytes;
    if (EndsWithPng(path)) {
        if (!EncodePng(image, bytes)) {
            error = "the picture could not be encoded as PNG";
            return false;
        }
    } else {
        bytes = EncodeBmp(image);
    }
    return kinovo::WriteFileAtomically(
        path,
        [&](std::ostream& out) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // The stream's state tells the atomic writer whether the write succeeded.
            return static_cast<bool>(out);
        },
        error);
}

FileDialogSetup ImageSaveDialogSetup()
{
    FileDialogSetup setup;
    setup.save = true;
    setup.defaultExtension = "bmp";
    setup.filter = "BMP Files (*.bmp)|*.bmp|PNG Files (*.png)|*.png||";
    return setup;
}
