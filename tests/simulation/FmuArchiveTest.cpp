/*
 * Checks the temporary folder that belongs to one owner object and the unpacking of FMU zip
 * archives into a folder. Both report failure through their return value, an empty optional or
 * false, and put the reason into an error string. The tests work below the path of a ScratchTemp
 * and look at the file system afterwards, to see what was created, what was removed and what was
 * never written.
 */
#include "FmuTestSupport.h"
#include "simulation/PrivateFolder.h"
#include "simulation/fmi/FmuArchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using kinovo::test::ReadText;
using kinovo::test::ScratchTemp;
using kinovo::test::WriteZip;
using kinovo::test::ZipEntry;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Follows ownership through creation, move construction, move assignment and destruction. At each
// step exactly one object may remove a given folder.
TEST(PrivateFolder, IsOnlyTheUsersAndGoesWithEverythingInIt)
{
    ScratchTemp temp;
    std::string error;
    std::string path;
    std::string otherPath;
    {
        // Held in an optional so that the moved-from object can be destroyed early, while the
        // folder is still in use.
        std::optional<kinovo::PrivateFolder> folder = kinovo::PrivateFolder::Create("test", error);
        ASSERT_TRUE(folder) << error;
        path = folder->Path();
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(temp.path));
        EXPECT_THAT(std::filesystem::path(path).filename().string(), testing::StartsWith("kinovo-test-"));
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // The mask strips the file type from st_mode. What remains must be 0700: full access for
        // the owner and none for group or others.
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        // Nested content makes the removal at the end recursive; removing just an empty folder
        // would fail.
        std::filesystem::create_directories(path + "/a/b");
        std::ofstream(path + "/a/b/c.txt") << "x";
        kinovo::PrivateFolder moved = std::move(*folder);
        EXPECT_EQ(moved.Path(), path);
        // The folder left behind by the move owns nothing any more.
        folder.reset();
        EXPECT_TRUE(std::filesystem::exists(path + "/a/b/c.txt"));
        // Taking over another folder removes the one held before.
        std::optional<kinovo::PrivateFolder> other = kinovo::PrivateFolder::Create("test", error);
        ASSERT_TRUE(other) << error;
        otherPath = other->Path();
        moved = std::move(*other);
        other.reset();
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(moved.Path(), otherPath);
        EXPECT_TRUE(std::filesystem::exists(otherPath));
    }
    // The first folder went when moved took over the second; the second goes when moved leaves the
    // scope.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(otherPath));
}

TEST(PrivateFolder, SaysWhyWhenNoneCanBeMade)
{
    ScratchTemp temp;
    ::setenv("TMPDIR", (temp.path + "/missing").c_str(), 1);
    std::string error;
    // TMPDIR now names a folder that does not exist. Create must not make it or fall back to
    // another place, and the message has to name the path it tried.
    EXPECT_FALSE(kinovo::PrivateFolder::Create("test", error));
    EXPECT_THAT(error, HasSubstr(temp.path + "/missing"));
}

TEST(FmuArchive, UnpacksNestedEntries)
{
    ScratchTemp temp;
    const std::string archive = temp.path + "/good.zip";
    // The name ending in a slash is a folder entry. No entry exists for resources/data, so the
    // unpacking has to create the parents of table.txt itself.
    WriteZip(archive, {{"modelDescription.xml", "<x/>"}, {"binaries/", ""}, {"resources/data/table.txt", "1 2 3"}});
    std::filesystem::create_directory(temp.path + "/out");
    std::string error;
    ASSERT_TRUE(kinovo::UnpackFmuArchive(archive, temp.path + "/out", error)) << error;
    EXPECT_EQ(ReadText(temp.path + "/out/modelDescription.xml"), "<x/>");
    EXPECT_EQ(ReadText(temp.path + "/out/resources/data/table.txt"), "1 2 3");
    EXPECT_TRUE(std::filesystem::is_directory(temp.path + "/out/binaries"));
}

TEST(FmuArchive, EntriesThatWouldLeaveTheFolderRejectTheWholeArchive)
{
    struct Case {
        const char* what;
        ZipEntry entry;
        const char* message;
    };
    // The second name goes one level down and two up, so it ends outside although it starts
    // inside. A backslash is an ordinary character in Linux file names but a separator on Windows,
    // and is refused too. The link entry carries its target as content.
    const Case cases[] = {
        {"parent folder", {"../escaped.txt", "x"}, "'../escaped.txt' would be written outside"},
        {"parent inside", {"resources/../../escaped.txt", "x"}, "would be written outside"},
        {"absolute", {"/tmp/escaped.txt", "x"}, "would be written outside"},
        {"backslash", {"..\\escaped.txt", "x"}, "would be written outside"},
        {"link", {"resources/link", "/etc/passwd", true}, "'resources/link' is a symbolic link"},
    };
    for (const Case& c : cases) {
        ScratchTemp temp;
        const std::string archive = temp.path + "/bad.zip";
        // A harmless entry first: nothing at all may be written.
        WriteZip(archive, {{"modelDescription.xml", "<x/>"}, c.entry});
        // The target lies two levels below the scratch folder, so a name that climbs one or two
        // levels would still land where the checks below can find it.
        const std::string out = temp.path + "/deep/out";
        std::filesystem::create_directories(out);
        std::string error;
        EXPECT_FALSE(kinovo::UnpackFmuArchive(archive, out, error)) << c.what;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.what;
        // The harmless first entry must be missing as well, which means all entries are checked
        // before the first one is written.
        EXPECT_TRUE(std::filesystem::is_empty(out)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(temp.path + "/deep/escaped.txt")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(temp.path + "/escaped.txt")) << c.what;
    }
}

// Two dots count only when they form a whole path component, so a..b is an ordinary name. A parent
// component is refused even where the path would stay inside, as in a/../b, and the empty name is
// refused too.
TEST(FmuArchive, ANameIsContainedOnlyWithoutParentOrRoot)
{
    EXPECT_TRUE(kinovo::IsContainedEntryName("a..b/c"));
    EXPECT_TRUE(kinovo::IsContainedEntryName("..a/b.."));
    EXPECT_TRUE(kinovo::IsContainedEntryName("a/./b"));
    EXPECT_FALSE(kinovo::IsContainedEntryName(".."));
    EXPECT_FALSE(kinovo::IsContainedEntryName("a/.."));
    EXPECT_FALSE(kinovo::IsContainedEntryName("a/../b"));
    EXPECT_FALSE(kinovo::IsContainedEntryName(""));
}

TEST(FmuArchive, AFileThatIsNoZipSaysSo)
{
    ScratchTemp temp;
    const std::string path = temp.path + "/plain.fmu";
    std::ofstream(path) << "this is not a zip archive";
    std::string error;
    // A file with other content and a file that does not exist give the same message.
    EXPECT_FALSE(kinovo::UnpackFmuArchive(path, temp.path, error));
    EXPECT_THAT(error, HasSubstr("not a readable zip archive"));
    EXPECT_FALSE(kinovo::UnpackFmuArchive(temp.path + "/none.fmu", temp.path, error));
    EXPECT_THAT(error, HasSubstr("not a readable zip archive"));
}

} // namespace
