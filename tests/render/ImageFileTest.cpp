// The picture files: the BMP layout byte by byte, PNG by name, failures reported.

#include "render/ImageFile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reads four bytes, lowest first, by starting at the highest: 4e 00 00 00 gives 78. The cast to
// unsigned char keeps a byte such as ff from being sign-extended over the others, and at() throws
// if the data is too short.
std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

// The same byte order for two bytes: 20 00 gives 32. The shift works on int, hence the cast back.
std::uint16_t U16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                      (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string, which the comparisons then reject.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Three pixels wide, two high: top row red, green, blue; bottom row white, black, grey.
QImage TinyImage()
{
    // Six different colours, so that a swapped channel or a flipped row changes the encoded bytes.
    QImage image(3, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    image.setPixel(0, 1, qRgb(255, 255, 255));
    image.setPixel(1, 1, qRgb(0, 0, 0));
    image.setPixel(2, 1, qRgb(10, 20, 30));
    return image;
}

// Gives each test a new folder of its own, so that files from another test or run cannot satisfy a
// check.
class ImageFileTest : public ::testing::Test {
protected:
    ImageFileTest()
    {
        std::string pattern = (fs::temp_directory_path() / "kinovo-image-XXXXXX").string();
        // mkdtemp replaces the six X characters in place and returns the same buffer, so it needs
        // a writable string.
        folder = ::mkdtemp(pattern.data());
    }
    ~ImageFileTest() override
    {
        std::error_code ignored;
        // Access is restored before the removal, which needs it to list and delete the contents.
        // The error codes keep both calls from throwing out of a destructor.
        fs::permissions(folder, fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

TEST_F(ImageFileTest, BmpHasThe32BitLayoutBottomRowFirst)
{
    const std::string bytes = EncodeBmp(TinyImage());
    // Headers of 14 and 40 bytes, then 24 bytes of pixels. At four bytes per pixel a row is always
    // a multiple of four, so no padding is needed.
    ASSERT_EQ(bytes.size(), 54u + 3 * 2 * 4);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(U32(bytes, 2), bytes.size());  // file size
    EXPECT_EQ(U32(bytes, 6), 0u);            // reserved
    EXPECT_EQ(U32(bytes, 10), 54u);          // rows start after the headers, no colour table
    EXPECT_EQ(U32(bytes, 14), 40u);
    EXPECT_EQ(U32(bytes, 18), 3u);  // width
    EXPECT_EQ(U32(bytes, 22), 2u);  // height, positive: bottom row first
    EXPECT_EQ(U16(bytes, 26), 1u);
    EXPECT_EQ(U16(bytes, 28), 32u);
    EXPECT_EQ(U32(bytes, 30), 0u);  // uncompressed
    EXPECT_EQ(U32(bytes, 34), 24u);
    for (std::size_t at = 38; at < 54; at += 4) {
        EXPECT_EQ(U32(bytes, at), 0u) << "offset " << at;
    }
    // The first row in the file is the picture's bottom row, blue-green-red-zero.
    const std::string firstRow("\xff\xff\xff\x00" "\x00\x00\x00\x00" "\x1e\x14\x0a\x00", 12);
    EXPECT_EQ(bytes.substr(54, 12), firstRow);
    // The explicit length is required: built from the literal alone, the string would end at its
    // first zero byte.
    const std::string secondRow("\x00\x00\xff\x00" "\x00\xff\x00\x00" "\xff\x00\x00\x00", 12);
    EXPECT_EQ(bytes.substr(66, 12), secondRow);
}

TEST_F(ImageFileTest, NameEndingInPngWritesPngOtherwiseBmp)
{
    const QImage image = TinyImage();
    std::string error;
    const fs::path bmp = folder / "view.bmp";
    // The upper-case ending shows that the format is chosen without regard to case.
    const fs::path png = folder / "view.PNG";
    ASSERT_TRUE(WriteImageFile(image, bmp.string(), error)) << error;
    ASSERT_TRUE(WriteImageFile(image, png.string(), error)) << error;
    EXPECT_EQ(ReadFile(bmp), EncodeBmp(image));
    // A PNG file starts with one non-text byte, and the three letters follow it.
    EXPECT_EQ(ReadFile(png).substr(1, 3), "PNG");
    QImageReader reader(QString::fromStdString(png.string()));
    const QImage back = reader.read();
    ASSERT_FALSE(back.isNull());
    // The reader chooses its own pixel format, so the picture is converted before it is compared.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
    // Another reader agrees on the BMP too.
    const QImage bmpBack(QString::fromStdString(bmp.string()));
    EXPECT_EQ(bmpBack.convertToFormat(QImage::Format_RGB32), image);
}

// Our own PNG encoder against Qt's reader (libpng checks every chunk's CRC): sizes whose
// rows are not a multiple of anything, every pixel different.
TEST_F(ImageFileTest, PngComesBackPixelForPixel)
{
    for (const QSize size : {QSize(1, 1), QSize(37, 23), QSize(640, 480)}) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // From y = 86 the blue term is negative, 255 - 258 = -3, and stays so after the
                // remainder; qRgb keeps the low eight bits, which gives 253.
                image.setPixel(x, y, qRgb((7 * x + y) % 256, (x * y) % 256, (255 - 3 * y) % 256));
            }
        }
        const fs::path png = folder / "pattern.png";
        std::string error;
        ASSERT_TRUE(WriteImageFile(image, png.string(), error)) << error;
        QImageReader reader(QString::fromStdString(png.string()));
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << size.width() << " x " << size.height() << ": "
                                    << reader.errorString().toStdString();
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image) << size.width() << " x " << size.height();
    }
}

TEST_F(ImageFileTest, FileThatCannotBeWrittenIsReported)
{
    std::string error;
    // The subfolder was never created, so the file cannot be opened.
    EXPECT_FALSE(WriteImageFile(TinyImage(), (folder / "missing" / "view.bmp").string(), error));
    EXPECT_FALSE(error.empty());
    // Cleared so that the message of the first failure cannot satisfy the check on the second.
    error.clear();
    EXPECT_FALSE(WriteImageFile(QImage(), (folder / "empty.bmp").string(), error));
    EXPECT_FALSE(error.empty());
    // A null image must be refused before a file is created, or without leaving one behind.
    EXPECT_FALSE(fs::exists(folder / "empty.bmp"));
}

TEST_F(ImageFileTest, SaveDialogOffersBmpThenPng)
{
    const FileDialogSetup setup = ImageSaveDialogSetup();
    EXPECT_TRUE(setup.save);
    EXPECT_EQ(setup.defaultExtension, "bmp");
    // Descriptions and patterns alternate between bars, and a double bar ends the list. BMP comes
    // first, in line with the default extension.
    EXPECT_EQ(setup.filter, "BMP Files (*.bmp)|*.bmp|PNG Files (*.png)|*.png||");
    EXPECT_EQ(setup.initialName, "");
}

} // namespace
