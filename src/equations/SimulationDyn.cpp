/*
 * Loads an equation file into a parser and answers the simulation's evaluation calls from it.
 * Loading opens and parses the file, hands the declared names to the base class, then sets up
 * native code if the settings ask for it. The evaluation calls take one lock, install a finished
 * background compile, and forward to the parser. Until that install the interpreter does the work,
 * so a simulation is usable as soon as loading returns.
 */
#include "equations/SimulationDyn.h"

#include "expression/ParseErrorMsg.h"
#include "support/Log.h"
#include "support/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

namespace {

constexpr const char* kLoadFailed = "Unable to load simulation library (dyn)";

// The line after kLoadFailed, which names what was not loaded.
void LogNotLoaded(const std::string& path)
{
    kinovo::LogLine(kLoadFailed);
    kinovo::LogLine("The equation file \"" + path + "\" was not loaded");
}

// Opens `path` for reading; on failure returns the system's reason.
std::string OpenForReading(std::ifstream& file, const std::string& path)
{
    if (std::string reason = kinovo::NotRegularFileReason(path); !reason.empty())
        return reason;
    // Cleared first so that a value left by an earlier call cannot be reported as the cause; if it
    // is still 0 after a failed open, the generic text is used.
    errno = 0;
    file.open(path, std::ios::in | std::ios::binary);
    if (file.is_open())
        return {};
    const int reason = errno;
    return reason != 0 ? std::strerror(reason) : "the file cannot be opened";
}

} // namespace

SSimulationDyn::SSimulationDyn() = default;

SSimulationDyn::~SSimulationDyn()
{
    nativeJob.reset();
    parser.reset();
}

// A failure to open or parse also unloads what was loaded before, so the previous equations do not
// survive a failed attempt.
bool SSimulationDyn::Load(const std::string& path)
{
    std::ifstream file;
    const std::string reason = OpenForReading(file, path);
    if (!reason.empty()) {
        kinovo::LogLine("Cannot open equation file \"" + path + "\": " + reason);
        LogNotLoaded(path);
        Unload();
        return false;
    }

    parser = std::make_unique<SSimParser>(file, path);
    bool parsed = false;
    try {
        parsed = parser->Parse();
    } catch (const std::bad_alloc&) {
        // parsed stays false here, so running out of memory joins the common failure path below.
        kinovo::LogLine("Cannot read equation file \"" + path + "\": it does not fit into memory");
        parser.reset();
    }
    // A read error can look like the end of the text, and a shortened file may still parse, so a
    // successful parse alone is not accepted.
    const bool readFailed = file.bad();
    file.close();
    if (parsed && readFailed)
        kinovo::LogLine("Cannot read equation file \"" + path + "\": read error");
    if (!parsed || readFailed) {
        LogNotLoaded(path);
        Unload();
        return false;
    }

    if (!TakeParsedFile(path))
        return false;
    StartNativeCode();
    return true;
}

void SSimulationDyn::StartNativeCode()
{
    const kinovo::NativeCodeSettings& settings = kinovo::NativeCode();
    switch (nativeCodeWanted ? settings.mode : kinovo::NativeCodeSettings::Mode::Interpret) {
    case kinovo::NativeCodeSettings::Mode::Interpret: break;
    case kinovo::NativeCodeSettings::Mode::Compile:
        parser->UseCompiled(kinovo::PrepareNativeEquations(*parser, settings));
        break;
    case kinovo::NativeCodeSettings::Mode::CompileInBackground:
        try {
            // The job gets its own copy of the parser, so it can work while this one evaluates. If
            // the copy fails, the load still succeeds and the equations stay interpreted.
            nativeJob = std::make_unique<kinovo::NativeCompileJob>(parser->Copy(), settings);
        } catch (const ParseErrorMsg&) {
            kinovo::LogLine(parser->FileName() + ": the equations run interpreted: out of memory");
        }
        break;
    }
}

// The caller must hold the evaluation lock, since the parser's equations may not be switched
// during an evaluation. Dropping the job afterwards makes the switch happen once.
void SSimulationDyn::AdoptNativeCode()
{
    if (nativeJob && nativeJob->Done()) {
        nativeJob->Wait();
        if (parser)
            parser->UseCompiled(nativeJob->Result());
        nativeJob.reset();
    }
}

void SSimulationDyn::WaitForNativeCode()
{
    // The lock is held during the whole wait, so evaluations from other threads block until the
    // compile ends.
    std::lock_guard<kinovo::EvaluationLock> lock(evaluation);
    if (nativeJob)
        nativeJob->Wait();
    AdoptNativeCode();
}

bool SSimulationDyn::RunsCompiled()
{
    std::lock_guard<kinovo::EvaluationLock> lock(evaluation);
    return parser && parser->UsesCompiled();
}

unsigned long long SSimulationDyn::CompiledCalls()
{
    std::lock_guard<kinovo::EvaluationLock> lock(evaluation);
    return parser ? parser->CompiledCalls() : 0;
}

bool SSimulationDyn::TakeParsedFile(const std::string& path)
{
    animNames = parser->DeclaredAnims();
    paramNames = parser->DeclaredParams();
    stateNames = parser->DeclaredStates();
    // The time name goes in front, so state i is at stateNames[i + 1]: time t with states x and v
    // gives t, x, v.
    stateNames.insert(stateNames.begin(), parser->TimeName());
    insigNames = parser->DeclaredInsignals();
    return SSimulation::Load(path);
}

// Gives null when nothing is loaded or the parser cannot be copied. No native compile is started
// for the copy.
std::unique_ptr<SSimulationDyn> SSimulationDyn::Copy() const
{
    if (!parser)
        return nullptr;
    auto copy = std::make_unique<SSimulationDyn>();
    try {
        copy->parser = parser->Copy();
    } catch (const ParseErrorMsg&) {
        return nullptr;
    }
    copy->TakeParsedFile(parser->FileName());
    return copy;
}

void SSimulationDyn::Unload()
{
    {
        std::lock_guard<kinovo::EvaluationLock> lock(evaluation);
        nativeJob.reset();
        parser.reset();
    }
    SSimulation::Unload();
}

// Without a parser the output array is left as it was. The count argument is ignored: the parser
// writes one value per declared anim, so the array must have room for them.
void SSimulationDyn::Anim(double t, const double* x, const double* p, const double* u, int, double* a)
{
    std::lock_guard<kinovo::EvaluationLock> lock(evaluation);
    AdoptNativeCode();
    if (parser)
        parser->Anim(t, x, p, u, a);
}

void SSimulationDyn::Ode(double t, const double* x, const double* p, const double* u, int, double* dx)
{
    std::lock_guard<kinovo::EvaluationLock> lock(evaluation);
    AdoptNativeCode();
    if (parser)
        parser->Ode(t, x, p, u, dx);
}

void SSimulationDyn::Insig(double t, const double* x, const double* p, int, double* u)
{
    std::lock_guard<kinovo::EvaluationLock> lock(evaluation);
    AdoptNativeCode();
    if (parser)
        parser->Insig(t, x, p, u);
}

void SSimulationDyn::InitialStates(double* x)
{
    if (parser)
        parser->InitialStates(x);
}

void SSimulationDyn::InitialParams(double* p)
{
    if (parser)
        parser->InitialParams(p);
}
