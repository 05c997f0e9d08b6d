/*
 * Checks, on tables of literal paths, how a file path becomes the form stored relative to a
 * project folder, how a stored form becomes a full path again, and how extension and folder are
 * cut from a path. Results are compared as exact text, so separators, a leading dot and case
 * count.
 */
#include "document/ProjectPaths.h"

#include <gtest/gtest.h>

namespace {

TEST(ProjectPaths, RelativeFormsStartWithADot)
{
    // "/a/b/../c/x.geo" is reduced to /a/c/x.geo first, which seen from /a/d is ../c/x.geo. Empty
    // and already relative paths come back unchanged.
    const struct {
        const char* path;
        const char* folder;
        const char* stored;
    } cases[] = {
        {"/p/model.so", "/p", "./model.so"},
        {"/p/sub/model.dyn", "/p", "./sub/model.dyn"},
        {"/geo/arm.geo", "/p", "../geo/arm.geo"},
        {"/a/b/../c/x.geo", "/a/d", "../c/x.geo"},
        {"", "/p", ""},
        {"relative/x.dyn", "/p", "relative/x.dyn"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kinovo::RelativeToFolder(c.path, c.folder), c.stored) << c.path;
    }
}

TEST(ProjectPaths, StoredPathsResolveFromTheProjectFolder)
{
    // Backslashes in the stored text separate folders too. An absolute stored path ignores the
    // folder.
    const struct {
        const char* stored;
        const char* folder;
        const char* path;
    } cases[] = {
        {"./model.so", "/p", "/p/model.so"},
        {"../geo/arm.geo", "/p/q", "/p/geo/arm.geo"},
        {".\\model.dll", "/p", "/p/model.dll"},
        {"..\\geo\\arm.geo", "/p/q", "/p/geo/arm.geo"},
        {"/abs/m.dyn", "/p", "/abs/m.dyn"},
        {"sub/./x/../m.dyn", "/p", "/p/sub/m.dyn"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kinovo::ResolveInFolder(c.stored, c.folder), c.path) << c.stored;
    }
}

TEST(ProjectPaths, ExtensionIsTheTextAfterTheLastDotOfTheFileName)
{
    EXPECT_EQ(kinovo::FileExtension("/a/b/model.so"), "so");
    EXPECT_EQ(kinovo::FileExtension("/a/b/model.tar.dyn"), "dyn");
    // The dot belongs to the folder a.b, so the file has no extension.
    EXPECT_EQ(kinovo::FileExtension("/a.b/model"), "");
    EXPECT_EQ(kinovo::FileExtension("/a/b/model.DLL"), "DLL");
}

TEST(ProjectPaths, FolderKeepsATrailingSeparator)
{
    EXPECT_EQ(kinovo::FolderWithSeparator("/a/b/model.so"), "/a/b/");
    EXPECT_EQ(kinovo::FolderWithSeparator("model.so"), "");
    EXPECT_EQ(kinovo::ProjectFolder("/x/y/p.qvp"), "/x/y");
}

} // namespace
