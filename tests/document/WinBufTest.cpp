/*
 * Feeds characters to a stream buffer that gathers them into lines, keeps the newest and passes
 * each finished line to a sink. Most tests write through an ordinary stream and compare the
 * buffer's own list with the calls the sink recorded in order. The last two put the buffer into an
 * existing stream and write to it from two threads.
 */
#include "document/WinBuf.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The "+" keeps an added line apart from a clear, even if its text were "clear".
class RecordingSink : public SLogSink {
public:
    void AddLine(const std::string& line) override { events.push_back("+" + line); }
    void ClearLines() override { events.push_back("clear"); }
    std::vector<std::string> events;
};

// Declaration order matters: the buffer takes the sink's address and the stream the buffer's, and
// they are destroyed in reverse.
struct WinBufFixture : ::testing::Test {
    RecordingSink sink;
    SWinBuf buffer{&sink};
    std::ostream out{&buffer};
};

TEST_F(WinBufFixture, LineAppearsOnlyWithItsNewline)
{
    out << "abc";
    EXPECT_TRUE(buffer.Lines().empty());
    EXPECT_TRUE(sink.events.empty());
    out << '\n';
    EXPECT_EQ(buffer.Lines(), std::vector<std::string>{"abc"});
    EXPECT_EQ(sink.events, std::vector<std::string>{"+abc"});
}

TEST_F(WinBufFixture, KeepsTheNewest65Lines)
{
    for (int i = 1; i <= 70; ++i) {
        out << "line " << i << '\n';
    }
    const std::vector<std::string> lines = buffer.Lines();
    ASSERT_EQ(lines.size(), 65u);
    // 70 - 65 = 5 lines have dropped out. The sink still saw all 70 and is not told of the
    // dropping.
    EXPECT_EQ(lines.front(), "line 6");
    EXPECT_EQ(lines.back(), "line 70");
    EXPECT_EQ(sink.events.size(), 70u);
}

TEST_F(WinBufFixture, FormFeedClearsTheListButKeepsThePendingLine)
{
    // "tw" is unfinished when the form feed arrives, and the "o" after it still completes "two".
    out << "one\ntw" << '\f' << "o\nthree\n";
    EXPECT_EQ(buffer.Lines(), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(sink.events, (std::vector<std::string>{"+one", "clear", "+two", "+three"}));
}

TEST_F(WinBufFixture, CarriageReturnsAreDroppedAndLongLinesCut)
{
    // An error at the end of a long path stays whole; only a line beyond 4096 characters
    // is cut.
    const std::string longPath = "/" + std::string(280, 'p') + "/arm.geo(3) : error 101: } unexpected at this time";
    out << "a\r\nb\rc\r\n" << longPath << '\n' << std::string(5000, 'x') << '\n';
    const std::vector<std::string> lines = buffer.Lines();
    // Four lines, so the 904 characters cut from the last one do not start a fifth.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], "bc");
    EXPECT_EQ(lines[2], longPath);
    EXPECT_EQ(lines[3], std::string(4096, 'x'));
}

TEST_F(WinBufFixture, FormattedOutputArrives)
{
    out << 1.5 << ' ' << 42 << std::endl;
    EXPECT_EQ(buffer.Lines(), std::vector<std::string>{"1.5 42"});
}

TEST(WinBuf, InstallRedirectsAStreamAndUninstallRestoresBufferAndFormat)
{
    std::ostringstream target;
    target.precision(3);
    // ostringstream has its own rdbuf() that returns its string buffer; only the base class's
    // shows which buffer is in use.
    std::ostream& stream = target;
    std::streambuf* original = stream.rdbuf();
    {
        SWinBuf buffer;
        buffer.Install(target);
        // Changed while installed, so that the 3 found after the scope must come from the buffer's
        // destructor.
        target.precision(12);
        target << "logged\n";
        EXPECT_EQ(buffer.Lines(), std::vector<std::string>{"logged"});
        EXPECT_EQ(stream.rdbuf(), static_cast<std::streambuf*>(&buffer));
    }
    EXPECT_EQ(stream.rdbuf(), original);
    EXPECT_EQ(target.precision(), 3);
    target << "after";
    EXPECT_EQ(target.str(), "after");
}

// Two threads writing whole lines at once: every line reaches the sink whole, none lost,
// and each thread's lines keep their order.
TEST(WinBuf, ConcurrentWritersNeverTearOrLoseLines)
{
    RecordingSink sink;
    SWinBuf buffer(&sink);
    constexpr int perThread = 2000;
    auto writer = [&buffer](char tag) {
        for (int i = 0; i < perThread; ++i) {
            // Written in pieces so that the two threads interleave within lines.
            const std::string number = std::to_string(i);
            // The threads use the buffer directly, as sharing one ostream would also share its
            // state.
            buffer.sputc(tag);
            buffer.sputn(number.data(), static_cast<std::streamsize>(number.size()));
            buffer.sputc('\n');
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();

    ASSERT_EQ(sink.events.size(), 2u * perThread);
    int nextA = 0;
    int nextB = 0;
    for (const std::string& event : sink.events) {
        ASSERT_GE(event.size(), 3u);
        int& next = event[1] == 'a' ? nextA : nextB;
        ASSERT_TRUE(event[1] == 'a' || event[1] == 'b') << event;
        // The n-th line of a thread must carry n, which catches lost, repeated and reordered lines
        // alike.
        EXPECT_EQ(event.substr(2), std::to_string(next)) << event;
        ++next;
    }
    EXPECT_EQ(nextA, perThread);
    EXPECT_EQ(nextB, perThread);
}

} // namespace
