/*
 * Runs the atomic file writers against real files in a scratch folder and judges them by what is
 * left on disk. A test sets up the target, hands over a callback that fills the new content, then
 * reads back the result, the error text and the target. Where the number of folder entries is
 * checked, it shows that no half-made file stays behind. Cases that need a restricted process run
 * in a child, whose exit status carries the verdict back.
 */
#include "document/AtomicFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <sstream>
#include <sys/stat.h>

namespace {

using kinovo::test::ReadWholeFile;
using kinovo::test::RunInChild;
using kinovo::test::ScratchFolder;
using kinovo::test::WriteWholeFile;

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOne)
{
    ScratchFolder folder;
    const std::string path = folder.File("out.txt");
    std::string error;
    ASSERT_TRUE(kinovo::WriteFileAtomically(path, [](std::ostream& out) { out << "first"; return true; }, error)) << error;
    EXPECT_EQ(ReadWholeFile(path), "first");
    ASSERT_TRUE(kinovo::WriteFileAtomically(path, [](std::ostream& out) { out << "second"; return true; }, error)) << error;
    EXPECT_EQ(ReadWholeFile(path), "second");
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1);  // no temporary file left behind
}

TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces)
{
    ScratchFolder folder;
    const std::string path = folder.File("out.txt");
    WriteWholeFile(path, "old");
    ::chmod(path.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(kinovo::WriteFileAtomically(path, [](std::ostream& out) { out << "new"; return true; }, error));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds, so 0640 is compared with the
    // permission bits alone.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Here the callback gets a path, not a stream, and its false result alone must make the call fail,
// with an error text set.
TEST(AtomicFile, AFailingWriterLeavesTheOldFile)
{
    ScratchFolder folder;
    const std::string path = folder.File("out.txt");
    WriteWholeFile(path, "old");
    std::string error;
    EXPECT_FALSE(kinovo::ReplaceFileAtomically(path, [](const std::string&) { return false; }, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1);
}

// Mode 0555 forbids new entries in the folder, while out.txt itself could still be overwritten.
// The error must therefore come from creating a second file, and an in-place write would show up
// as changed content.
TEST(AtomicFile, AReadOnlyFolderIsReportedAndTheOldFileKept)
{
    ScratchFolder folder;
    const std::string path = folder.File("out.txt");
    WriteWholeFile(path, "old");
    ::chmod(folder.Path().c_str(), 0555);
    // The child returns 0 only if the save failed with the expected text; the parent does the
    // asserting, since a failed expectation in another process would not reach this one's results.
    const int status = RunInChild(
        [&] {
            std::string error;
            const bool saved = kinovo::WriteFileAtomically(path, [](std::ostream& out) { out << "new"; return true; }, error);
            return !saved && error.find("cannot create") != std::string::npos ? 0 : 1;
        },
        true, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(path), "old");
}

TEST(AtomicFile, AFullDiskIsReportedAndTheOldFileKept)
{
    ScratchFolder folder;
    const std::string path = folder.File("out.txt");
    WriteWholeFile(path, "old");
    const int status = RunInChild(
        [&] {
            std::string error;
            // The writer puts out 65536 bytes, sixteen times the 4096 given to the child, and
            // itself reports success, so the failure has to be noticed outside the callback.
            const bool saved = kinovo::WriteFileAtomically(
                path, [](std::ostream& out) { out << std::string(64 * 1024, 'x'); return true; }, error);
            return !saved && !error.empty() ? 0 : 1;
        },
        false, 4096);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1);
}

TEST(AtomicFile, SavingThroughALinkReplacesTheFileItPointsAtAndKeepsTheLink)
{
    ScratchFolder folder;
    const std::string real = folder.File("real.txt");
    const std::string link = folder.File("link.txt");
    const std::string dangling = folder.File("dangling.txt");
    WriteWholeFile(real, "old");
    std::filesystem::create_symlink(real, link);
    std::filesystem::create_symlink(folder.File("created.txt"), dangling);

    std::string error;
    ASSERT_TRUE(kinovo::WriteFileAtomically(link, [](std::ostream& out) { out << "new"; return true; }, error)) << error;
    ASSERT_TRUE(kinovo::WriteFileAtomically(dangling, [](std::ostream& out) { out << "made"; return true; }, error))
        << error;

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(ReadWholeFile(folder.File("created.txt")), "made");
    // The four entries are real.txt, the two links and created.txt, which the write through the
    // dangling link brought into being.
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 4);
}

TEST(AtomicFile, ATargetThatIsNoRegularFileIsWrittenInPlace)
{
    ScratchFolder folder;
    const std::string pipe = folder.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for writing blocks until someone opens it for reading, so the reader must
    // already be on its own thread. It reads until the writer closes its end, which is what lets
    // get() return below.
    auto received = std::async(std::launch::async, [&] {
        std::ifstream in(pipe);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    });

    std::string error;
    EXPECT_TRUE(kinovo::WriteFileAtomically(pipe, [](std::ostream& out) { out << "through the pipe"; return true; }, error))
        << error;
    EXPECT_EQ(received.get(), "through the pipe");
    EXPECT_FALSE(std::filesystem::is_regular_file(pipe));
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1);
}

} // namespace
