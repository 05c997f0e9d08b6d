#pragma once
// Native code for an equation file, from start to end: the generated source, the cache,
// the compiler, the loaded object and its check against the interpreter. Whenever any
// step cannot be done (a file that uses RAND, no compiler, a failing compile, a cache
// that cannot be written, an object that differs from the interpreter), the interpreter
// runs and one log line says why; nothing fails.

#include "equations/CompiledEquations.h"
#include "equations/EquationCodeGenerator.h"
#include "equations/SimParser.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace kinovo {

struct NativeCodeSettings {
    enum class Mode {
        Interpret,            // never compile
        Compile,              // at load, before the simulation is used (kinovo-run)
        CompileInBackground,  // at load, on a thread of its own; the interpreter runs until it is ready
    };
    Mode mode = Mode::Interpret;
    std::string compiler;     // empty: $KINOVO_CC, else cc
    std::string cacheFolder;  // empty: $XDG_CACHE_HOME/kinovo/equations
    // The helpers the native code calls and the self-check uses; null: the interpreter's
    // own (tests give another to see the check fail).
    const kinovo_helpers* helpers = nullptr;
};

// The settings every equation file that loads from now on uses; set by the programs at
// start-up, before any file loads. The default interprets.
NativeCodeSettings& NativeCode();

// The C source for `parser`'s equations; when there is none, the reason in `why`.
GeneratedEquations NativeSource(const SSimParser& parser, std::string& why);

// Native code for `parser`'s equations, checked equal to its interpreter; null after the
// log line that says why the interpreter runs. Evaluates `parser` for the check, so no
// other thread may evaluate it meanwhile. `cancel` stops a compile under way.
std::shared_ptr<const CompiledEquations> PrepareNativeEquations(const SSimParser& parser,
                                                                const NativeCodeSettings& settings,
                                                                const std::atomic<bool>* cancel = nullptr);

// PrepareNativeEquations on a thread of its own, for a copy of the equations, so the
// simulation keeps running interpreted meanwhile. Destroying the job stops the compile.
class NativeCompileJob {
public:
    NativeCompileJob(std::unique_ptr<SSimParser> copy, NativeCodeSettings settings);
    ~NativeCompileJob();
    NativeCompileJob(const NativeCompileJob&) = delete;
    NativeCompileJob& operator=(const NativeCompileJob&) = delete;

    // Whether the job has ended (with native code or without); never blocks.
    bool Done() const { return done.load(std::memory_order_acquire); }
    // The result once Done (null when the interpreter stays).
    std::shared_ptr<const CompiledEquations> Result() const { return result; }
    // Blocks until Done.
    void Wait();

private:
    std::unique_ptr<SSimParser> copy;
    std::shared_ptr<const CompiledEquations> result;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::thread worker;
};

} // namespace kinovo
