// Arbitrary bytes as an equation file. When the text parses, it is also loaded as a
// simulation and Insig, Ode and Anim are evaluated once at the initial values, it is
// written out as a plain equation file, which must parse and write out the same again,
// and the C source of its native code is generated (not compiled: that is the system
// compiler's business, and slow).

#include "equations/EquationFilePrinter.h"
#include "equations/NativeEquations.h"
#include "equations/SimParser.h"
#include "equations/SimulationDyn.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

std::string& ModelPath()
{
    static std::string path =
        (std::filesystem::temp_directory_path() / ("kinovo_fuzz_" + std::to_string(::getpid()) + ".dyn")).string();
    return path;
}

void EvaluateOnce(const std::string& text)
{
    {
        std::ofstream file(ModelPath(), std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    SSimulationDyn sim;
    if (!sim.Load(ModelPath()))
        std::abort(); // the same text parsed a moment ago
    const double t = sim.state[0];
    const double* x = sim.state.data() + 1;
    std::vector<double> dx(static_cast<std::size_t>(sim.StateCount()));
    sim.Insig(t, x, sim.params.data(), 0, sim.insig.data());
    sim.Ode(t, x, sim.params.data(), sim.insig.data(), 0, dx.data());
    sim.Anim(t, x, sim.params.data(), sim.insig.data(), 0, sim.anim.data());
    std::string why;
    const kinovo::GeneratedEquations generated = kinovo::NativeSource(*sim.Parser(), why);
    if ((generated.result == kinovo::GeneratedEquations::Result::Generated) == generated.source.empty())
        std::abort(); // a source exactly when there is one
}

void PrintTwice(const SSimParser& parser)
{
    const std::string printed = kinovo::PrintEquationFile(parser);
    std::istringstream stream(printed);
    SSimParser reread(stream, "printed.dyn");
    if (!reread.Parse() || kinovo::PrintEquationFile(reread) != printed)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static NullBuffer silent;
    std::cout.rdbuf(&silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool parsed = false;
    {
        std::istringstream stream(text);
        SSimParser parser(stream, "fuzz.dyn");
        parsed = parser.Parse();
        if (parsed)
            PrintTwice(parser);
    }
    if (parsed)
        EvaluateOnce(text);
    return 0;
}
