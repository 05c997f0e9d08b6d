/*
 * Writes results to MAT files in a scratch folder and reads them back to compare, then checks what
 * happens when writing is refused or fails. Result builds a consistent MatResult: one mode per
 * time, one name per state, and a y of times × states values. Tests adjust or break that shape
 * before passing it to WriteMatFile. The last test covers the matio binding beneath, including
 * libraries that cannot serve.
 */
#include "document/MatFile.h"
#include "document/MatioLibrary.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kinovo::MatResult;
using kinovo::test::ReadWholeFile;
using kinovo::test::RunInChild;
using kinovo::test::ScratchFolder;
using kinovo::test::WriteWholeFile;

// A result of `t` and row-major `y`, every row in mode 0, states named s1, s2, ...
MatResult Result(std::vector<double> t, std::vector<double> y, std::size_t stateCount)
{
    MatResult result;
    // The modes take their count from t, so this must come before t is moved away on the next
    // line.
    result.discState.assign(t.size(), 0.0);
    result.t = std::move(t);
    result.y = std::move(y);
    result.stateCount = stateCount;
    for (std::size_t i = 0; i < stateCount; ++i) {
        result.names.push_back("s" + std::to_string(i + 1));
    }
    return result;
}

TEST(MatFile, WritesTAsAColumnAndYOneRowPerTime)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.mat");
    const std::vector<double> t{0.0, 0.5, 1.0};
    // Row by row this is (1, 10), (2, 20), (3, 30), so phi is 1, 2, 3 over time. A swapped layout
    // would read back in another order.
    const std::vector<double> y{1.0, 10.0, 2.0, 20.0, 3.0, 30.0};
    kinovo::MatFileError error;
    MatResult written = Result(t, y, 2);
    written.discState = {0, 1, 2};
    written.names = {"phi", "omega"};
    written.params = {9.81, 0.5, -1};
    written.paramNames = {"g", "l", ""};
    ASSERT_TRUE(kinovo::WriteMatFile(path, written, error)) << error.text;

    MatResult read;
    ASSERT_TRUE(kinovo::ReadMatFile(path, read));
    EXPECT_EQ(read.t, t);
    EXPECT_EQ(read.y, y);
    EXPECT_EQ(read.stateCount, 2u);
    EXPECT_EQ(read.discState, written.discState);
    EXPECT_EQ(read.names, written.names);
    EXPECT_EQ(read.params, written.params);
    EXPECT_EQ(read.paramNames, written.paramNames);
    // Looks at the raw bytes, since a writer and reader that shared a mistake would still agree
    // with each other.
    EXPECT_EQ(ReadWholeFile(path).substr(0, 6), "MATLAB");
}

TEST(MatFile, NonFiniteValuesAreWrittenAsTheyAre)
{
    // A run that blew up leaves NaN and infinities in its last rows; they are data too.
    ScratchFolder folder;
    const std::string path = folder.File("run.mat");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> t{0.0, 0.5};
    const std::vector<double> y{1.0, -0.0, inf, nan};
    kinovo::MatFileError error;
    ASSERT_TRUE(kinovo::WriteMatFile(path, Result(t, y, 2), error)) << error.text;

    MatResult read;
    ASSERT_TRUE(kinovo::ReadMatFile(path, read));
    const std::vector<double>& readY = read.y;
    ASSERT_EQ(readY.size(), 4u);
    EXPECT_EQ(readY[0], 1.0);
    // -0.0 compares equal to 0.0, so only the sign bit shows that it survived. NaN likewise needs
    // isnan, as it equals nothing.
    EXPECT_TRUE(std::signbit(readY[1]));
    EXPECT_EQ(readY[2], inf);
    EXPECT_TRUE(std::isnan(readY[3]));
}

TEST(MatFile, EmptyRunGivesEmptyVariables)
{
    ScratchFolder folder;
    const std::string path = folder.File("empty.mat");
    kinovo::MatFileError error;
    ASSERT_TRUE(kinovo::WriteMatFile(path, Result({}, {}, 3), error)) << error.text;
    MatResult read;
    // Filled beforehand, so the read must clear old values and not merely add nothing. The three
    // state names remain even without rows.
    read.t = {1.0};
    read.y = {1.0};
    ASSERT_TRUE(kinovo::ReadMatFile(path, read));
    EXPECT_TRUE(read.t.empty());
    EXPECT_TRUE(read.y.empty());
    EXPECT_EQ(read.names.size(), 3u);
}

TEST(MatFile, MismatchedShapesAreRefused)
{
    ScratchFolder folder;
    MatResult unnamed = Result({0.0}, {1.0, 2.0}, 2);
    unnamed.names.pop_back();
    MatResult modeless = Result({0.0}, {1.0, 2.0}, 2);
    modeless.discState.clear();
    // Two times with two states need 4 values, but the first case has 3. The others have one name
    // for two states and no mode for one time.
    for (const MatResult& bad : {Result({0.0, 1.0}, {1.0, 2.0, 3.0}, 2), unnamed, modeless}) {
        // A fresh error for each case keeps the text of one refusal from satisfying the checks of
        // the next.
        kinovo::MatFileError error;
        EXPECT_FALSE(kinovo::WriteMatFile(folder.File("bad.mat"), bad, error));
        EXPECT_FALSE(error.text.empty());
        EXPECT_FALSE(error.sourceFile.empty());
        EXPECT_GT(error.sourceLine, 0);
    }
}

TEST(MatFile, AFullDiskLeavesThePreviousFile)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.mat");
    WriteWholeFile(path, "previous");
    const std::vector<double> t(2000, 1.0);
    const std::vector<double> y(2000 * 4, 2.0);
    const int status = RunInChild(
        [&] {
            kinovo::MatFileError error;
            // The lambda's value becomes the child's status, so 0 means that the write failed as
            // expected and 1 that it went through.
            return kinovo::WriteMatFile(path, Result(t, y, 4), error) ? 1 : 0;
        },
        false, 8192);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(path), "previous");
    // One entry means that the failed write left no partial or temporary file beside the old one.
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1);
}

} // namespace

TEST(MatioLibrary, IsOpenedAtFirstUseAndAnUnusableLibraryIsNamed)
{
    EXPECT_TRUE(kinovo::MatioLibrary::Default().Loaded()) << kinovo::MatioLibrary::Default().Error();
    const struct {
        const char* library;
        const char* error;
    } cases[] = {
        {"libkinovo-no-such-library.so", "cannot load the MAT-file library 'libkinovo-no-such-library.so' (matio): "},
        {"libm.so.6", "the MAT-file library has no function Mat_CreateVer"},
    };
    // The first library does not exist. The second is the C math library, which can be opened but
    // lacks the matio functions, so the failure comes at the symbol lookup.
    for (const auto& c : cases) {
        const kinovo::MatioLibrary library(c.library);
        EXPECT_FALSE(library.Loaded());
        // rfind from position 0 tests for a prefix; what follows it in the first message may
        // differ between systems.
        EXPECT_EQ(library.Error().rfind(c.error, 0), 0u) << library.Error();
    }
}
