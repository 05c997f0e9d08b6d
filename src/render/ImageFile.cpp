#include "render/ImageFile.h"

#include "document/AtomicFile.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

void Put16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((value >> shift) & 0xff);
    }
}

bool EndsWithPng(const std::string& path)
{
    if (path.size() < 4) {
        return false;
    }
    std::string ending = path.substr(path.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending == ".png";
}

bool EncodePng(const QImage& image, std::string& bytes)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(80);  // light compression: the pictures are mostly background
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        return false;
    }
    bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

} // namespace

std::string EncodeBmp(const QImage& image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint32_t>(pixels.width());
    const auto height = static_cast<std::uint32_t>(pixels.height());
    const std::uint32_t bitsPerPixel = 32;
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
