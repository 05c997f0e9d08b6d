// Every equation file the project holds, written out as a plain equation file, reads
// back into equations that give the same derivatives and writes out the same again.

#include "equations/EquationFilePrinter.h"
#include "equations/SimParser.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gathers the paths of the .dyn files under the three folders, subfolders included. Directory
// iteration has no fixed order, which does no harm because the test checks one file at a time. A
// missing folder makes the iterator throw.
std::vector<fs::path> EquationFiles()
{
    const fs::path tests = fs::path(KINOVO_FIXTURES).parent_path();
    std::vector<fs::path> files;
    for (const fs::path& folder : {tests / "fixtures", tests.parent_path() / "examples", tests.parent_path() / "fuzz"})
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".dyn")
                files.push_back(entry.path());
    return files;
}

// Evaluates the model once at t = 0.5 from its declared initial states and parameters. Insig has
// to run before Ode, because Ode reads the insignal values from u.
std::vector<double> DerivativesAtTheStart(SSimParser& parser)
{
    std::vector<double> x(parser.DeclaredStates().size()), p(parser.DeclaredParams().size()),
        u(parser.DeclaredInsignals().size()), dx(x.size());
    parser.InitialStates(x.data());
    parser.InitialParams(p.data());
    parser.Insig(0.5, x.data(), p.data(), u.data());
    parser.Ode(0.5, x.data(), p.data(), u.data(), dx.data());
    return dx;
}

TEST(EquationFilePrinter, EveryFileWrittenOutReadsBackAndWritesOutTheSame)
{
    int printed = 0;
    for (const fs::path& path : EquationFiles()) {
        SCOPED_TRACE(path.string());
        const kinovo::test::LogCapture quiet;
        std::ifstream file(path, std::ios::binary);
        SSimParser original(file, path.string());
        if (!original.Parse())
            continue; // files that show errors
        const std::string text = kinovo::PrintEquationFile(original);
        std::istringstream stream(text);
        SSimParser reread(stream, "printed.dyn");
        ASSERT_TRUE(reread.Parse()) << text;
        // Printing must reach a fixed point after one round: the text of the reread file equals
        // the text it was read from.
        EXPECT_EQ(kinovo::PrintEquationFile(reread), text);
        EXPECT_EQ(reread.TimeName(), original.TimeName());
        EXPECT_EQ(reread.DeclaredInsignals(), original.DeclaredInsignals());
        const std::vector<double> expected = DerivativesAtTheStart(original);
        const std::vector<double> derivatives = DerivativesAtTheStart(reread);
        ASSERT_EQ(derivatives.size(), expected.size());
        // NaN never equals itself, so entries where the original gives NaN are skipped. The others
        // must match exactly, without a tolerance.
        for (std::size_t k = 0; k < expected.size(); ++k)
            if (!std::isnan(expected[k])) {
                EXPECT_EQ(derivatives[k], expected[k]) << k;
            }
        ++printed;
    }
    // Files that fail to parse are passed over silently, so without this lower bound the test
    // would also succeed if nothing had been compared.
    EXPECT_GE(printed, 12); // the fixtures, the examples and the fuzzer's seeds that parse
}

} // namespace
