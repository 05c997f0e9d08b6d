// Native code for equation files: the generated text, the check against the interpreter
// and its fallback, the cache's rules, and the compile in the background. Compiles share
// the tests' cache folder, so a file's object is built once for all cases.

#include "TempFile.h"
#include "common/LogCapture.h"

#include "equations/CompiledSelfCheck.h"
#include "equations/EquationCodeGenerator.h"
#include "equations/NativeEquations.h"
#include "equations/NativeObjectCache.h"
#include "equations/SimulationDyn.h"
#include "expression/EvaluationHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kinovo::NativeCodeSettings;
using kinovo::test::LogCapture;

constexpr const char* kSpring =
    "time t;\nparameters k = 2, c = 0.1;\nstates x = 1, v;\n"
    "insignals { push = 0.5*sin(t); }\n"
    "ode { rhs[x] = v; rhs[v] = -k*x - c*v + push; }\n"
    "anims { tip = 2*x; }\n";

// A folder of the test's own, removed at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "kinovo-native-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

std::unique_ptr<SSimulationDyn> Loaded(const std::string& text, const std::string& name = "model.dyn")
{
    TempFile file(name, text);
    auto simulation = std::make_unique<SSimulationDyn>();
    EXPECT_TRUE(simulation->Load(file.Path()));
    return simulation;
}

// Loaded while `settings` are the program's.
std::unique_ptr<SSimulationDyn> LoadedWith(const NativeCodeSettings& settings, const std::string& text,
                                           const std::string& name = "model.dyn")
{
    NativeCodeSettings& global = kinovo::NativeCode();
    const NativeCodeSettings saved = global;
    global = settings;
    auto simulation = Loaded(text, name);
    global = saved;
    return simulation;
}

NativeCodeSettings SharedCache()
{
    NativeCodeSettings settings;
    settings.mode = NativeCodeSettings::Mode::Compile;
    settings.cacheFolder = std::string(KINOVO_TEST_NATIVE_CACHE) + "/equations-tests";
    return settings;
}

std::uint64_t Bits(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(NativeSource, ConstantsAreExactHexadecimalLiterals)
{
    const struct {
        double value;
        const char* literal;
    } cases[] = {
        {1.5, "(0x1.8p+0)"},
        {-0.1, "(-0x1.999999999999ap-4)"},
        {0.0, "(0x0p+0)"},
        {-0.0, "(-0x0p+0)"},
        {std::numeric_limits<double>::denorm_min(), "(0x0.0000000000001p-1022)"},
        {std::numeric_limits<double>::infinity(), "kinovo_bits(0x7ff0000000000000ULL)"},
        {-std::numeric_limits<double>::quiet_NaN(), "kinovo_bits(0xfff8000000000000ULL)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kinovo::CLiteral(c.value), c.literal) << c.value;
    }
}

TEST(NativeSource, FollowsTheInterpretersOrderAndChecks)
{
    auto simulation = Loaded("states a, b; ode { rhs[a] = ln(a) + sqrt(b); rhs[b] = (a - b) / (b % 3); }");
    std::string why;
    const kinovo::GeneratedEquations generated = kinovo::NativeSource(*simulation->Parser(), why);
    ASSERT_EQ(generated.result, kinovo::GeneratedEquations::Result::Generated) << why;
    const std::string& source = generated.source;
    const std::size_t logarithm = source.find("h->function[1](x[0], &e)");
    const std::size_t dividend = source.find("x[0] - x[1]");
    ASSERT_NE(logarithm, std::string::npos) << source;
    ASSERT_NE(dividend, std::string::npos) << source;
    // + evaluates its right operand first: the square root before the logarithm.
    EXPECT_LT(source.find("h->function[5](x[1], &e)"), logarithm);
    // The divisor is checked before the dividend is evaluated.
    EXPECT_LT(source.find("h->modulus_divisor_is_zero("), dividend);
    EXPECT_EQ(generated.shape, (kinovo::CompiledShape{0, 0, 2, 0, 2}));
}

TEST(NativeSource, RandomNumbersAndOtherTablesAreRefused)
{
    auto simulation = Loaded("states x; ode { rhs[x] = 1 + RAND(x); }");
    std::string why;
    EXPECT_EQ(kinovo::NativeSource(*simulation->Parser(), why).result, kinovo::GeneratedEquations::Result::UsesRandom);
    EXPECT_NE(why.find("RAND"), std::string::npos);
}

TEST(NativeSource, LongChainsAndDeepNestingNeedNoStackOfTheirOwn)
{
    std::string sum = "x";
    for (int i = 1; i < 20000; ++i)
        sum += " + x*" + std::to_string(i);
    std::string nested = "x";
    for (int i = 0; i < 200; ++i) // as deep as the parser takes
        nested = "sin(" + nested + ")";
    auto simulation = Loaded("states x, y; ode { rhs[x] = " + sum + "; rhs[y] = " + nested + "; }");
    std::string why;
    const kinovo::GeneratedEquations generated = kinovo::NativeSource(*simulation->Parser(), why);
    ASSERT_EQ(generated.result, kinovo::GeneratedEquations::Result::Generated) << why;
    EXPECT_NE(generated.source.find("x[0] * (0x1.388p+13)"), std::string::npos); // x*10000
}

// The file's callbacks at a few states, as bits: u, a and dx after Insig, Anim and Ode.
std::vector<std::uint64_t> Evaluations(SSimulationDyn& simulation, int states, int insignals, int anims)
{
    std::vector<std::uint64_t> bits;
    std::vector<double> p(simulation.paramNames.size());
    simulation.InitialParams(p.data());
    for (int k = 0; k < 6; ++k) {
        std::vector<double> x(static_cast<std::size_t>(states));
        for (int i = 0; i < states; ++i)
            x[static_cast<std::size_t>(i)] = std::sin(1.3 * k + i) * (k + 1);
        std::vector<double> u(static_cast<std::size_t>(insignals)), a(static_cast<std::size_t>(anims)),
            dx(static_cast<std::size_t>(states));
        const double t = 0.25 * k;
        simulation.Insig(t, x.data(), p.data(), 0, u.data());
        simulation.Anim(t, x.data(), p.data(), u.data(), 0, a.data());
        simulation.Ode(t, x.data(), p.data(), u.data(), 0, dx.data());
        for (const auto* values : {&u, &a, &dx})
            for (double value : *values)
                bits.push_back(Bits(value));
    }
    return bits;
}

TEST(NativeEquations, CompiledCallbacksGiveTheInterpretersBitsAndItsErrorLines)
{
    const std::string text = std::string(KINOVO_FIXTURES) + "/equations/catalogue.dyn";
    std::ifstream in(text);
    const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto interpreted = Loaded(contents, "catalogue.dyn");
    std::unique_ptr<SSimulationDyn> compiled;
    {
        LogCapture log;
        compiled = LoadedWith(SharedCache(), contents, "catalogue.dyn");
        EXPECT_EQ(log.Text(), "");
    }
    ASSERT_TRUE(compiled->RunsCompiled());
    const int n = 3, k = 4, m = 7;
    std::string interpretedLog, compiledLog;
    std::vector<std::uint64_t> expected, found;
    {
        LogCapture log;
        expected = Evaluations(*interpreted, n, k, m);
        interpretedLog = log.Text();
    }
    {
        LogCapture log;
        found = Evaluations(*compiled, n, k, m);
        compiledLog = log.Text();
    }
    EXPECT_EQ(found, expected);
    EXPECT_NE(interpretedLog.find("The value 0 is used"), std::string::npos);
    EXPECT_EQ(compiledLog, interpretedLog);
    // The native code counts its own calls: per state Insig, Anim, the rhs and the mass matrix.
    EXPECT_EQ(compiled->CompiledCalls(), 24u);
}

// A helper table that differs from the interpreter's in one function.
double NotQuiteSine(double x, int*) { return std::sin(x) * (1.0 + 1e-16) + 1e-300; }

TEST(NativeEquations, ADifferentHelperFailsTheCheckAndTheInterpreterStays)
{
    kinovo_helpers changed = kinovo::EvaluationHelpers();
    changed.function[8] = NotQuiteSine;
    NativeCodeSettings settings = SharedCache();
    settings.helpers = &changed;
    auto simulation = Loaded(kSpring, "spring.dyn");
    LogCapture log;
    EXPECT_EQ(kinovo::PrepareNativeEquations(*simulation->Parser(), settings), nullptr);
    EXPECT_NE(log.Text().find("spring.dyn: the equations run interpreted: the compiled equations differ from the "
                              "interpreter (insignals at sample 0)"),
              std::string::npos)
        << log.Text();

    // The same object with the interpreter's own helpers passes.
    settings.helpers = nullptr;
    EXPECT_NE(kinovo::PrepareNativeEquations(*simulation->Parser(), settings), nullptr);
}

TEST(NativeEquations, TheBackgroundCompileSwitchesBetweenCalls)
{
    NativeCodeSettings background = SharedCache();
    background.mode = NativeCodeSettings::Mode::CompileInBackground;
    auto simulation = LoadedWith(background, kSpring);

    // Until the object is ready the interpreter answers; afterwards the native code, with
    // the same bits.
    const std::vector<std::uint64_t> before = Evaluations(*simulation, 2, 1, 1);
    simulation->WaitForNativeCode();
    EXPECT_TRUE(simulation->RunsCompiled());
    const unsigned long long calls = simulation->CompiledCalls();
    EXPECT_EQ(Evaluations(*simulation, 2, 1, 1), before);
    EXPECT_EQ(simulation->CompiledCalls(), calls + 18);

    // A copy (a sweep's job) shares the object and counts its own calls.
    std::unique_ptr<SSimulationDyn> copy = simulation->Copy();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->RunsCompiled());
    EXPECT_EQ(copy->CompiledCalls(), 0u);
}

TEST(NativeEquations, UnloadingDuringABackgroundCompileStopsIt)
{
    // A compiler that gives its version, then hangs in the compile until it is stopped
    // (the unload would otherwise wait a minute for it).
    ScratchFolder cache, tools;
    const std::string compiler = tools.path + "/hanging-cc";
    const std::string compiling = tools.path + "/compiling";
    std::ofstream(compiler) << "#!/bin/sh\n"
                               "if [ \"$1\" = --version ]; then echo hanging-cc 1.0; exit 0; fi\n"
                               ": > \"" << compiling << "\"\n"
                               "exec sleep 60\n";
    ASSERT_EQ(::chmod(compiler.c_str(), 0700), 0);
    NativeCodeSettings background;
    background.mode = NativeCodeSettings::Mode::CompileInBackground;
    background.cacheFolder = cache.path;
    background.compiler = compiler;
    auto simulation = LoadedWith(background, kSpring);
    for (int wait = 0; wait < 200 && !fs::exists(compiling); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(compiling)) << "the compile did not start";
    const auto started = std::chrono::steady_clock::now();
    simulation->Unload();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(simulation->RunsCompiled());
}

class NativeCache : public ::testing::Test {
protected:
    std::string Entry(const std::string& key) const { return kinovo::NativeObjectCache(folder.path).PathOf(key); }
    void Write(const std::string& path, std::size_t size, int ageSeconds) const
    {
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        ::chmod(path.c_str(), 0700);
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    }
    ScratchFolder folder;
};

TEST_F(NativeCache, TheLeastRecentlyUsedEntriesGoFirst)
{
    const kinovo::NativeObjectCache cache(folder.path, 2500);
    Write(Entry("old"), 1000, 300);
    Write(Entry("middle"), 1000, 200);
    Write(Entry("new"), 1000, 100);
    fs::create_directory(folder.path + "/build-left");
    fs::last_write_time(folder.path + "/build-left", fs::file_time_type::clock::now() - std::chrono::hours(25));
    // Used now: the oldest becomes the newest.
    ASSERT_TRUE(cache.Find("old"));
    cache.Trim();
    EXPECT_TRUE(fs::exists(Entry("old")));
    EXPECT_FALSE(fs::exists(Entry("middle")));
    EXPECT_TRUE(fs::exists(Entry("new")));
    EXPECT_FALSE(fs::exists(folder.path + "/build-left"));
}

TEST_F(NativeCache, EntriesOthersMayWriteAreNotLoaded)
{
    const kinovo::NativeObjectCache cache(folder.path);
    Write(Entry("shared"), 10, 0);
    ::chmod(Entry("shared").c_str(), 0770);
    EXPECT_FALSE(cache.Find("shared"));
    ::chmod(Entry("shared").c_str(), 0700);
    EXPECT_TRUE(cache.Find("shared"));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(Entry("shared").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(cache.Find("shared")); // another user's
    }
    // A folder others may write to is not used at all.
    ::chmod(folder.path.c_str(), 0777);
    Write(Entry("mine"), 10, 0);
    EXPECT_FALSE(cache.Find("mine"));
    ::chmod(folder.path.c_str(), 0700);
}

TEST(NativeEquations, AnEntryThatMayNotBeLoadedIsBuiltAgain)
{
    ScratchFolder cache;
    NativeCodeSettings settings = SharedCache();
    settings.cacheFolder = cache.path;
    auto simulation = Loaded(kSpring);
    ASSERT_NE(kinovo::PrepareNativeEquations(*simulation->Parser(), settings), nullptr);
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(cache.path))
        entries.push_back(entry.path());
    ASSERT_EQ(entries.size(), 1u);
    // Someone in the group replaced it with something else: it is not opened. (Replaced by
    // a rename, as the cache itself writes: the first object may still be mapped, and the
    // sanitizer run keeps every loaded object mapped to the end.)
    const fs::path planted = entries[0].string() + ".planted";
    std::ofstream(planted, std::ios::binary | std::ios::trunc) << "not an object";
    ::chmod(planted.c_str(), 0770);
    fs::rename(planted, entries[0]);
    LogCapture log;
    auto fresh = Loaded(kSpring);
    EXPECT_NE(kinovo::PrepareNativeEquations(*fresh->Parser(), settings), nullptr);
    EXPECT_EQ(log.Text().find("cannot be loaded"), std::string::npos) << log.Text();
    struct stat status {};
    ASSERT_EQ(::stat(entries[0].c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

} // namespace
