/*
 * Checks that a run's times and values survive being written to a MAT file and read back, and that
 * a write which can't succeed reports failure without harming what was there. Most tests write
 * into a scratch folder of their own and compare what the reader returns with the input. The
 * values travel as one flat vector, row after row, with the column count passed beside it. The
 * last test turns to the library behind the format, which is loaded at run time, and to the
 * messages for one that can't be used.
 */
#include "document/MatFile.h"
#include "document/MatioLibrary.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kinovo::test::ReadWholeFile;
using kinovo::test::RunInChild;
using kinovo::test::ScratchFolder;
using kinovo::test::WriteWholeFile;

// Two columns and three times make the rows (1, 10), (2, 20), (3, 30). MAT files store matrices by
// column, so equality with the flat input shows that writer and reader agree on the order. A MAT
// file of this kind opens with a readable text header, hence the check of its first six
// characters.
TEST(MatFile, WritesTAsAColumnAndYOneRowPerTime)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.mat");
    const std::vector<double> t{0.0, 0.5, 1.0};
    const std::vector<double> y{1.0, 10.0, 2.0, 20.0, 3.0, 30.0};
    kinovo::MatFileError error;
    ASSERT_TRUE(kinovo::WriteMatFile(path, t, y, 2, error)) << error.text;

    std::vector<double> readT;
    std::vector<double> readY;
    std::size_t columns = 0;
    ASSERT_TRUE(kinovo::ReadMatFile(path, readT, readY, columns));
    EXPECT_EQ(readT, t);
    EXPECT_EQ(readY, y);
    EXPECT_EQ(columns, 2u);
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
    // Negative zero compares equal to zero and NaN is unequal even to itself, so these two are
    // checked with signbit and isnan below instead of comparing the vectors.
    const std::vector<double> y{1.0, -0.0, inf, nan};
    kinovo::MatFileError error;
    ASSERT_TRUE(kinovo::WriteMatFile(path, t, y, 2, error)) << error.text;

    std::vector<double> readT;
    std::vector<double> readY;
    std::size_t columns = 0;
    ASSERT_TRUE(kinovo::ReadMatFile(path, readT, readY, columns));
    ASSERT_EQ(readY.size(), 4u);
    EXPECT_EQ(readY[0], 1.0);
    EXPECT_TRUE(std::signbit(readY[1]));
    EXPECT_EQ(readY[2], inf);
    EXPECT_TRUE(std::isnan(readY[3]));
}

TEST(MatFile, EmptyRunGivesEmptyVariables)
{
    ScratchFolder folder;
    const std::string path = folder.File("empty.mat");
    kinovo::MatFileError error;
    ASSERT_TRUE(kinovo::WriteMatFile(path, {}, {}, 3, error)) << error.text;
    // Filled beforehand, so that the empty results show the reader replacing old content and not
    // merely adding nothing.
    std::vector<double> readT{1.0};
    std::vector<double> readY{1.0};
    std::size_t columns = 0;
    ASSERT_TRUE(kinovo::ReadMatFile(path, readT, readY, columns));
    EXPECT_TRUE(readT.empty());
    EXPECT_TRUE(readY.empty());
}

TEST(MatFile, MismatchedShapesAreRefused)
{
    ScratchFolder folder;
    kinovo::MatFileError error;
    // Two times with two columns need four values, but three are given. The error must carry a
    // text and the source position it was raised at.
    EXPECT_FALSE(kinovo::WriteMatFile(folder.File("bad.mat"), {0.0, 1.0}, {1.0, 2.0, 3.0}, 2, error));
    EXPECT_FALSE(error.text.empty());
    EXPECT_FALSE(error.sourceFile.empty());
    EXPECT_GT(error.sourceLine, 0);
}

TEST(MatFile, AFullDiskLeavesThePreviousFile)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.mat");
    WriteWholeFile(path, "previous");
    // 2000 times and 8000 values of 8 bytes each come to 80,000 bytes, far above the 8192 handed
    // to the child.
    const std::vector<double> t(2000, 1.0);
    const std::vector<double> y(2000 * 4, 2.0);
    const int status = RunInChild(
        [&] {
            kinovo::MatFileError error;
            // A child process can't pass its error object back, so the result travels as the exit
            // status: 0 means that the write reported failure.
            return kinovo::WriteMatFile(path, t, y, 4, error) ? 1 : 0;
        },
        false, 8192);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(path), "previous");
    // The single entry is run.mat itself, so the failed write has left no partial file beside it.
    EXPECT_EQ(kinovo::test::EntryCount(folder.Path()), 1);
}

} // namespace

TEST(MatioLibrary, IsOpenedAtFirstUseAndAnUnusableLibraryIsNamed)
{
    EXPECT_TRUE(kinovo::MatioLibrary::Default().Loaded()) << kinovo::MatioLibrary::Default().Error();
    // The first name can't be found at all; the second is a real library that loads but lacks the
    // needed functions. Only the start of each message is compared, because the loader's own
    // wording may follow.
    const struct {
        const char* library;
        const char* error;
    } cases[] = {
        {"libkinovo-no-such-library.so", "cannot load the MAT-file library 'libkinovo-no-such-library.so' (matio): "},
        {"libm.so.6", "the MAT-file library has no function Mat_CreateVer"},
    };
    for (const auto& c : cases) {
        const kinovo::MatioLibrary library(c.library);
        EXPECT_FALSE(library.Loaded());
        EXPECT_EQ(library.Error().rfind(c.error, 0), 0u) << library.Error();
    }
}
