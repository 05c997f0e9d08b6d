/*
 * Checks that a save either replaces its target completely or leaves the old file as it was.
 * WriteFileAtomically gives the writer a stream and ReplaceFileAtomically gives it the path of a
 * temporary file; both are driven here. Each case works in its own ScratchFolder, where the
 * content of the target shows which version survived and the number of entries shows whether a
 * temporary file was left. Saves that must fail or die for reasons outside the writer run in a
 * child process, which reports back through its exit status or the signal that ended it.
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

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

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
    // Only out.txt itself may remain after both saves.
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1);  // no temporary file left behind
}

TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces)
{
    ScratchFolder folder;
    const std::string path = folder.File("out.txt");
    // The mode has to be set on an existing file before the save. 0640 differs from the 0644 that
    // a newly created file gets under the usual umask of 022, so a mode that was not carried over
    // would show.
    WriteWholeFile(path, "old");
    ::chmod(path.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(kinovo::WriteFileAtomically(path, [](std::ostream& out) { out << "new"; return true; }, error));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(AtomicFile, AFailingWriterLeavesTheOldFile)
{
    ScratchFolder folder;
    const std::string path = folder.File("out.txt");
    WriteWholeFile(path, "old");
    std::string error;
    // This writer fails without touching the path it is given, so the refusal rests on its return
    // value alone.
    EXPECT_FALSE(kinovo::ReplaceFileAtomically(path, [](const std::string&) { return false; }, error));
    // The writer supplies no text of its own; the save still has to give a reason.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1);
}

TEST(AtomicFile, AReadOnlyFolderIsReportedAndTheOldFileKept)
{
    ScratchFolder folder;
    const std::string path = folder.File("out.txt");
    // The old file must exist before the folder is closed to new entries.
    WriteWholeFile(path, "old");
    ::chmod(folder.Path().c_str(), 0555);
    const int status = RunInChild(
        [&] {
            std::string error;
            const bool saved = kinovo::WriteFileAtomically(path, [](std::ostream& out) { out << "new"; return true; }, error);
            // The result is carried out of the child as 0 for the expected failure and 1 for
            // anything else, as an expectation failing in the child would not reach this process.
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
            // The writer returns true whatever became of its 64 KiB, so the failure has to be
            // noticed by the save itself, from the stream or on finishing the file.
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
    // The target of this link does not exist yet, so the save has to create it rather than replace
    // the link.
    std::filesystem::create_symlink(folder.File("created.txt"), dangling);

    std::string error;
    ASSERT_TRUE(kinovo::WriteFileAtomically(link, [](std::ostream& out) { out << "new"; return true; }, error)) << error;
    ASSERT_TRUE(kinovo::WriteFileAtomically(dangling, [](std::ostream& out) { out << "made"; return true; }, error))
        << error;

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(ReadWholeFile(folder.File("created.txt")), "made");
    // The two links and the two files they point at; a leftover temporary file would make five.
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 4);
}

TEST(AtomicFile, ATargetThatIsNoRegularFileIsWrittenInPlace)
{
    ScratchFolder folder;
    const std::string pipe = folder.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for writing blocks until someone opens it for reading, so the reader must
    // already run on its own thread. With a deferred launch it would start only at get(), after
    // the save, and the test would hang.
    auto received = std::async(std::launch::async, [&] {
        std::ifstream in(pipe);
        std::stringstream text;
        // Reads until the writing end is closed, so get() returns only once the save has let go of
        // the pipe.
        text << in.rdbuf();
        return text.str();
    });

    std::string error;
    EXPECT_TRUE(kinovo::WriteFileAtomically(pipe, [](std::ostream& out) { out << "through the pipe"; return true; }, error))
        << error;
    EXPECT_EQ(received.get(), "through the pipe");
    // Renaming a finished temporary file over the pipe would have left a regular file here.
    EXPECT_FALSE(std::filesystem::is_regular_file(pipe));
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1);
}

} // namespace

namespace {

// Starts a save of `path` in a child process whose writer stops half-way, waits until it
// is there, then ends the child with `signal`; true when the child died of it.
bool KillDuringSave(const std::string& path, int signal, bool unnamed, int& entriesWhileWriting, const std::string& folder)
{
    // The child sends one byte through `ready` once its partial data is written. Nothing is ever
    // sent through `never`, so reading from it holds the child in the middle of the save. Both
    // must be made before the fork for the two processes to share them.
    int ready[2];
    int never[2];
    if (::pipe(ready) != 0 || ::pipe(never) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(never[1]);
        std::string error;
        // Serves both kinds of save: with a path it writes the partial file itself, and with an
        // empty one the data has already gone through the stream.
        const auto writer = [&](const std::string& tempPath) {
            if (!tempPath.empty()) {
                // The data must be out before the mark is sent, so that the parent really finds a
                // half-finished save.
                std::ofstream(tempPath) << std::string(100000, 'x') << std::flush;
            }
            const char mark = 'w';
            (void)!::write(ready[1], &mark, 1);
            char nothing;
            (void)!::read(never[0], &nothing, 1);  // waits for the signal
            return true;
        };
        if (unnamed) {
            kinovo::WriteFileAtomically(
                path,
                [&](std::ostream& out) {
                    // Flushed so that the bytes leave the stream's buffer before the writer stops.
                    out << std::string(100000, 'x') << std::flush;
                    return writer("");
                },
                error);
        } else {
            kinovo::ReplaceFileAtomically(path, writer, error);
        }
        ::_exit(3);
    }
    ::close(ready[1]);
    ::close(never[0]);
    pollfd wait{ready[0], POLLIN, 0};
    // Waits at most 20 seconds. A child that ends early also wakes the poll, by closing its end,
    // but then it exits with a status and not by a signal, and the result is false. After a
    // timeout SIGKILL is sent instead, so that waitpid cannot wait for ever.
    const bool writing = ::poll(&wait, 1, 20000) == 1;
    // Counted while the child is held in its writer, before the signal can set off any removal.
    entriesWhileWriting = kinovo::test::EntryCount(folder);
    ::kill(child, writing ? signal : SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(never[1]);
    // The child must die of the very signal sent: one that cleaned up and then exited normally
    // would give false.
    return writing && WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

} // namespace

TEST(AtomicFile, AProcessEndedWhileSavingLeavesNoPartialFileAndTheOldFile)
{
    const struct {
        int signal;
        bool unnamed;  // a stream's save (O_TMPFILE), not a save by path
    } cases[] = {
        {SIGKILL, true}, {SIGTERM, true}, {SIGTERM, false}, {SIGINT, false}, {SIGHUP, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.unnamed ? ", unnamed" : ", hidden"));
        ScratchFolder folder;
        const std::string path = folder.File("big.csv");
        WriteWholeFile(path, "old");
        int entriesWhileWriting = 0;
        EXPECT_TRUE(KillDuringSave(path, c.signal, c.unnamed, entriesWhileWriting, folder.Path()));
        // A hidden partial file exists while it is written, an unnamed one does not.
        EXPECT_EQ(entriesWhileWriting, c.unnamed ? 1 : 2);
        EXPECT_EQ(ReadWholeFile(path), "old");
        // Whatever stood beside the old file during the save is gone once the child is dead.
        EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1);
    }
}

TEST(AtomicFile, BothKindsOfPartialFileReplaceTheTargetWithItsMode)
{
    for (const bool unnamed : {true, false}) {
        ScratchFolder folder;
        const std::string path = folder.File("out.txt");
        // The old file gets the unusual mode 0604, which neither a plain creation nor a private
        // temporary file of 0600 would give by chance.
        WriteWholeFile(path, "old");
        ::chmod(path.c_str(), 0604);
        std::string error;
        const bool saved = unnamed ? kinovo::WriteFileAtomically(
                                         path, [](std::ostream& out) { return static_cast<bool>(out << "new"); }, error)
                                   : kinovo::ReplaceFileAtomically(
                                         path,
                                         [](const std::string& tempPath) {
                                             std::ofstream out(tempPath, std::ios::trunc);
                                             // The state of the stream is the writer's answer, so
                                             // a failed open or insertion makes the save fail;
                                             // `out` is closed on return, before the save goes on
                                             // with the file.
                                             return static_cast<bool>(out << "new");
                                         },
                                         error);
        ASSERT_TRUE(saved) << error;
        EXPECT_EQ(ReadWholeFile(path), "new") << unnamed;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0604u) << unnamed;
        EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1) << unnamed;
    }
}
