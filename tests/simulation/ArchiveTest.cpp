/*
 * Checks the bytes that ArchiveWriter produces and how ArchiveReader takes them back, including
 * the errors for input that is cut short or claims more than it holds. Written() collects what a
 * callback writes; those bytes, or hand-made ones from Bytes(), pass through Open() into an
 * ArchiveSource, which sets up a reader on them. The TEST_P tests run once for each Source value,
 * so a memory buffer, a seekable stream and a pipe have to give the same results and the same
 * messages. The last test covers Archive, which wraps either a writer or a reader and refuses the
 * other direction.
 */
#include "simulation/Archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using kinovo::Archive;
using kinovo::ArchiveError;
using kinovo::ArchiveReader;
using kinovo::ArchiveWriter;

namespace {

// Takes ints so that values above 0x7F can be listed without a narrowing error; the cast keeps the
// low eight bits, so 0xFF ends up as that byte whether char is signed or not.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

template <typename Write>
std::string Written(Write write)
{
    std::ostringstream out;
    ArchiveWriter writer(out);
    write(writer);
    // A failed write is reported here, in the test that called, instead of showing up as a
    // puzzling difference in the bytes.
    EXPECT_TRUE(writer.Good());
    return out.str();
}

// A stream buffer that cannot seek, like a pipe.
class PipeBuffer : public std::streambuf {
public:
    explicit PipeBuffer(std::string data) : data(std::move(data))
    {
        // The parameter has been moved from and hides the member, hence this->. The get area is
        // the whole string, and with no underflow() override the base class reports end of file
        // after it. The seek functions are not overridden either, so they fail as on a pipe.
        setg(this->data.data(), this->data.data(), this->data.data() + this->data.size());
    }

private:
    std::string data;
};

// Every reading test runs on the three sources a reader can have.
enum class Source { Buffer, SeekableStream, Pipe };

class ArchiveSource {
public:
    // The reader and the streams are built on the member, not on the moved-from parameter of the
    // same name. The Buffer reader gets a pointer into that member, so the object should stay
    // where it was built.
    ArchiveSource(Source source, std::string bytes) : bytes(std::move(bytes))
    {
        switch (source) {
        case Source::Buffer:
            reader = std::make_unique<ArchiveReader>(this->bytes.data(), this->bytes.size());
            break;
        case Source::SeekableStream:
            stream = std::make_unique<std::istringstream>(this->bytes);
            reader = std::make_unique<ArchiveReader>(*stream);
            break;
        case Source::Pipe:
            pipe = std::make_unique<PipeBuffer>(this->bytes);
            stream = std::make_unique<std::istream>(pipe.get());
            reader = std::make_unique<ArchiveReader>(*stream);
            break;
        }
    }
    ArchiveReader& Reader() { return *reader; }

private:
    // The order matters: members are destroyed from the last to the first, so the reader goes
    // before its stream, the stream before its buffer, and the bytes last.
    std::string bytes;
    std::unique_ptr<PipeBuffer> pipe;
    std::unique_ptr<std::istream> stream;
    std::unique_ptr<ArchiveReader> reader;
};

class ArchiveReading : public testing::TestWithParam<Source> {
protected:
    // Returns a temporary, which C++17 builds directly in the caller's variable, so the pointers
    // inside the source stay valid.
    ArchiveSource Open(std::string bytes) { return ArchiveSource(GetParam(), std::move(bytes)); }
};

INSTANTIATE_TEST_SUITE_P(Sources, ArchiveReading,
                         testing::Values(Source::Buffer, Source::SeekableStream, Source::Pipe));

} // namespace

TEST(ArchiveWriter, Int32IsLittleEndianTwosComplement)
{
    struct Case {
        std::int32_t value;
        std::string bytes;
    };
    // 0x01020304 shows the order, lowest byte first. The minimum is 0x80000000, so only its last
    // byte is set, and the maximum 0x7FFFFFFF differs from -1 in the top bit alone.
    const Case cases[] = {
        {0, Bytes({0, 0, 0, 0})},
        {0x01020304, Bytes({4, 3, 2, 1})},
        {-1, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {std::numeric_limits<std::int32_t>::min(), Bytes({0, 0, 0, 0x80})},
        {std::numeric_limits<std::int32_t>::max(), Bytes({0xFF, 0xFF, 0xFF, 0x7F})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written([&](ArchiveWriter& w) { w.WriteInt32(c.value); }), c.bytes) << c.value;
}

TEST(ArchiveWriter, Float64IsLittleEndianIeee)
{
    // 1.0 has the bit pattern 0x3FF0000000000000, which stored from the low end finishes with F0
    // 3F.
    EXPECT_EQ(Written([](ArchiveWriter& w) { w.WriteFloat64(1.0); }), Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    // -2.5 is -1.25 * 2: the sign with exponent 1024 gives 0xC00 and the fraction 0.25 gives the
    // digit 4, so the pattern is 0xC004000000000000.
    EXPECT_EQ(Written([](ArchiveWriter& w) { w.WriteFloat64(-2.5); }), Bytes({0, 0, 0, 0, 0, 0, 0x04, 0xC0}));
}

TEST(ArchiveWriter, StringLengthPrefixes)
{
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // Up to 254 the length is a single byte. From 255 on, 0xFF announces a 16-bit length, and from
    // 0xFFFE on, 0xFF 0xFF 0xFF announces a 32-bit one. 0xFFFE cannot be a 16-bit length because
    // its bytes FF FE FF are the marker that the reader rejects.
    const Case cases[] = {
        {0, Bytes({0})},
        {254, Bytes({254})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {0x12345, Bytes({0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 'q');
        const std::string bytes = Written([&](ArchiveWriter& w) { w.WriteString(text); });
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
        // Together with the prefix check this rules out a terminator or padding after the text.
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
    }
}

TEST(ArchiveWriter, GoodTurnsFalseOnAFailedStream)
{
    std::ostringstream out;
    // The stream is bad before the writer gets it, so the write has no chance; the failure must
    // show in Good() and not as an exception.
    out.setstate(std::ios::badbit);
    ArchiveWriter writer(out);
    writer.WriteInt32(1);
    EXPECT_FALSE(writer.Good());
}

TEST_P(ArchiveReading, ReadsBackWhatWasWritten)
{
    // Includes values that a conversion through text or arithmetic could lose: the sign of zero, a
    // subnormal number, an infinity and a NaN.
    const double specials[] = {0.0, -0.0, 1e-310, -1e300, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    // The lengths lie on both sides of each change of prefix, 254/255 and 0xFFFD/0xFFFE. The last
    // text contains a zero byte, so its length of 14 is given explicitly; otherwise it would end
    // after "bytes \xE4\xFF".
    const std::string texts[] = {"", "comment", std::string(254, 'a'), std::string(255, 'b'),
                                 std::string(0xFFFD, 'c'), std::string(0xFFFE, 'd'), std::string(70000, 'e'),
                                 std::string("bytes \xE4\xFF\x00 kept", 14)};
    const std::string bytes = Written([&](ArchiveWriter& w) {
        w.WriteInt32(-7);
        for (double d : specials)
            w.WriteFloat64(d);
        for (const std::string& t : texts)
            w.WriteString(t);
    });

    ArchiveSource source = Open(bytes);
    ArchiveReader& reader = source.Reader();
    // Must hold for the pipe too, although its length cannot be found by seeking.
    EXPECT_EQ(reader.Remaining(), bytes.size());
    EXPECT_EQ(reader.ReadInt32(), -7);
    for (double expected : specials) {
        const double value = reader.ReadFloat64();
        // Compares bits, because NaN is unequal to itself and -0.0 == 0.0 would hide a lost sign.
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << expected;
    }
    for (const std::string& expected : texts)
        EXPECT_EQ(reader.ReadString(), expected);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(reader.Offset(), bytes.size());
}

TEST_P(ArchiveReading, TruncatedInputThrowsAndNamesThePlace)
{
    struct Case {
        const char* name;
        std::string bytes;
        int read; // 0 int32, 1 float64, 2 string
        const char* messagePart;
    };
    // The position in a message is where the item starts: for the string of 5 bytes that is its
    // prefix at byte 0, not the text at byte 1. The huge length is 0xFFFFFFF0, or 4294967280, with
    // one byte behind it; taken as a signed 32-bit number it would be -16 and could slip past a
    // simple comparison.
    const Case cases[] = {
        {"int32 of 3 bytes", Bytes({1, 2, 3}), 0, "int32 needs 4 bytes at byte 0, only 3 left"},
        {"float64 of 7 bytes", Bytes({1, 2, 3, 4, 5, 6, 7}), 1, "float64 needs 8 bytes"},
        {"empty input", "", 2, "string length"},
        {"16-bit length cut", Bytes({0xFF, 0x10}), 2, "string length"},
        {"32-bit length cut", Bytes({0xFF, 0xFF, 0xFF, 0x01}), 2, "string length"},
        {"string longer than the rest", Bytes({5, 'a', 'b'}), 2, "string of 5 bytes at byte 0 runs past the end"},
        {"huge 32-bit length", Bytes({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'x'}), 2, "runs past the end"},
        {"unicode marker", Bytes({0xFF, 0xFE, 0xFF, 0, 0}), 2, "unsupported string length marker"},
    };
    for (const Case& c : cases) {
        ArchiveSource source = Open(c.bytes);
        ArchiveReader& reader = source.Reader();
        try {
            if (c.read == 0)
                reader.ReadInt32();
            else if (c.read == 1)
                reader.ReadFloat64();
            else
                reader.ReadString();
            // Does not end the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ArchiveError& error) {
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos)
                << c.name << ": " << error.what();
        }
    }
}

TEST_P(ArchiveReading, CountsAreCheckedAgainstTheBytesLeft)
{
    // A count of 2 float64 followed by exactly 16 bytes is fine; 3 is not; -1 never is.
    const std::string payload(16, '\0');
    {
        // The count itself takes 4 bytes, so the 16 bytes of payload are what is left when it is
        // checked: 2 * 8 = 16 just fits.
        ArchiveSource source = Open(Written([](ArchiveWriter& w) { w.WriteInt32(2); }) + payload);
        EXPECT_EQ(source.Reader().ReadCount("row count", 8), 2);
    }
    {
        ArchiveSource source = Open(Written([](ArchiveWriter& w) { w.WriteInt32(3); }) + payload);
        try {
            source.Reader().ReadCount("row count", 8);
            ADD_FAILURE() << "count 3 accepted";
        } catch (const ArchiveError& error) {
            // 3 * 8 = 24 exceeds 16. The position is byte 4, after the count, whereas a negative
            // count is reported at byte 0, where it starts.
            EXPECT_STREQ(error.what(), "Archive row count 3 is larger than the 16 bytes left at byte 4 can hold");
        }
    }
    {
        ArchiveSource source = Open(Written([](ArchiveWriter& w) { w.WriteInt32(-1); }) + payload);
        try {
            source.Reader().ReadCount("parameter count", 8);
            ADD_FAILURE() << "count -1 accepted";
        } catch (const ArchiveError& error) {
            EXPECT_STREQ(error.what(), "Archive parameter count -1 is negative at byte 0");
        }
    }
    {
        ArchiveSource source = Open(Written([](ArchiveWriter& w) { w.WriteInt32(0x7FFFFFFF); }));
        // The product is about 4.6e18, but in 32 bits it would wrap to 1 and seem to fit in the 4
        // unread bytes. The check has to hold without such a wrap.
        EXPECT_THROW(source.Reader().RequireAvailable("cells", 0x7FFFFFFF, 0x7FFFFFFF), ArchiveError);
    }
}

TEST_P(ArchiveReading, BytesFromCopiesTheRestWithoutMovingOn)
{
    const std::string bytes = Written([](ArchiveWriter& w) {
        w.WriteInt32(7);
        w.WriteString("kept");
        w.WriteInt32(9);
    });
    ArchiveSource source = Open(bytes);
    ArchiveReader& reader = source.Reader();
    EXPECT_EQ(reader.ReadInt32(), 7);
    // The offset is 4 here, which is why the copy is compared with bytes.substr(4): the 5 bytes of
    // the string, already read, and the 4 of the last integer, not yet read.
    const std::uint64_t start = reader.Offset();
    EXPECT_EQ(reader.ReadString(), "kept");
    const std::vector<unsigned char> rest = reader.BytesFrom(start);
    EXPECT_EQ(std::string(rest.begin(), rest.end()), bytes.substr(4));
    EXPECT_EQ(reader.ReadInt32(), 9);  // reading goes on where it was
    // The end itself is a valid start and gives an empty copy; one byte further is an error.
    EXPECT_TRUE(reader.BytesFrom(bytes.size()).empty());
    EXPECT_THROW(reader.BytesFrom(bytes.size() + 1), ArchiveError);
}

TEST(Archive, DirectionIsFixed)
{
    std::ostringstream out;
    ArchiveWriter writer(out);
    Archive storing(writer);
    EXPECT_TRUE(storing.IsStoring());
    EXPECT_FALSE(storing.IsLoading());
    // Asking for the wrong side is a mistake in the calling code, so it throws std::logic_error
    // and not an ArchiveError about the input.
    EXPECT_THROW(storing.Reader(), std::logic_error);

    ArchiveReader reader("", 0);
    Archive loading(reader);
    EXPECT_TRUE(loading.IsLoading());
    EXPECT_THROW(loading.Writer(), std::logic_error);
}
