/*
 * Takes a parsed equation file to native code that has been compared with the interpreter, or to
 * null with a logged reason. PrepareNativeEquations generates the source, derives a cache key from
 * it and the compiler, gets the object from the cache or a compile, loads it and compares its
 * results. Each step depends on the one before, and the first failure ends the chain.
 * NativeCompileJob runs the same chain on a thread, with one atomic flag to stop it and another to
 * publish its result.
 */
#include "equations/NativeEquations.h"

#include "equations/CompiledSelfCheck.h"
#include "equations/EquationCodeGenerator.h"
#include "equations/NativeCompiler.h"
#include "equations/NativeObjectCache.h"
#include "simulation/Sha256.h"
#include "support/Log.h"

#include <fstream>

namespace kinovo {

namespace {

void LogInterpreted(const SSimParser& parser, const std::string& why)
{
    LogLine(parser.FileName() + ": the equations run interpreted: " + why);
}

// What identifies an object: the source, the compiler that makes it and how.
std::string CacheKey(const std::string& source, const std::string& versionLine)
{
    // The version line goes in rather than the command, so a compiler that reports a new version
    // under the same name gets new entries. The separators keep neighbouring parts from running
    // together.
    Sha256 hash;
    hash.Update("kinovo compiled equations\n");
    hash.Update(versionLine);
    hash.Update("\n");
    for (const std::string& flag : NativeCompileFlags()) {
        hash.Update(flag);
        hash.Update(" ");
    }
    hash.Update("\n");
    hash.Update(source);
    return hash.FinalHex();
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing first brings out write errors still hidden in the buffer, such as a full disk. A
    // file that did not open gives false as well.
    return static_cast<bool>(out.flush());
}

// The cached object of `key`, compiled into the cache first when it is not there;
// empty, with the reason, when it cannot be had.
std::string CachedObject(const NativeObjectCache& cache, const std::string& key, const std::string& source,
                         const std::string& compiler, const std::atomic<bool>* cancel, std::string& why)
{
    if (const std::optional<std::string> found = cache.Find(key))
        return *found;
    std::string error;
    const std::optional<std::string> scratch = cache.MakeScratchFolder(error);
    if (!scratch) {
        why = "the cache cannot be written (" + error + ")";
        return {};
    }
    const std::string sourcePath = *scratch + "/equations.c";
    const std::string objectPath = *scratch + "/equations.so";
    std::string path;
    // The steps form one chain without early returns, so that the scratch folder is removed on
    // each outcome. On success Store has already moved the object out of it.
    if (!WriteText(sourcePath, source)) {
        why = "the cache cannot be written (" + sourcePath + ")";
    } else if (!CompileSharedObject(compiler, sourcePath, objectPath, error, cancel)) {
        why = "the compile failed: " + error;
    } else if (!cache.Store(objectPath, key, error)) {
        why = "the cache cannot be written (" + error + ")";
    } else {
        path = cache.PathOf(key);
    }
    NativeObjectCache::RemoveScratchFolder(*scratch);
    return path;
}

} // namespace

NativeCodeSettings& NativeCode()
{
    // Built on the first call and shared by the whole process; no lock guards its fields.
    static NativeCodeSettings settings;
    return settings;
}

GeneratedEquations NativeSource(const SSimParser& parser, std::string& why)
{
    GeneratedEquations generated = GenerateEquationSource(parser.EvaluationOrder(), parser.StateCount());
    // why is left untouched when source was generated.
    switch (generated.result) {
    case GeneratedEquations::Result::Generated: break;
    case GeneratedEquations::Result::UsesRandom: why = "the file uses the random-number function RAND"; break;
    case GeneratedEquations::Result::Unsupported: why = "an expression has a form the compiler does not know"; break;
    }
    return generated;
}

std::shared_ptr<const CompiledEquations> PrepareNativeEquations(const SSimParser& parser,
                                                                const NativeCodeSettings& settings,
                                                                const std::atomic<bool>* cancel)
{
    std::string why;
    const GeneratedEquations generated = NativeSource(parser, why);
    const std::string& source = generated.source;
    if (generated.result != GeneratedEquations::Result::Generated) {
        LogInterpreted(parser, why);
        return nullptr;
    }
    const std::string compiler = ChosenCompiler(settings.compiler);
    std::string error;
    // Comes before the cache lookup because the version line is part of the key; without a working
    // compiler even an existing entry is not used.
    const std::optional<std::string> version = CompilerVersionLine(compiler, error);
    if (!version) {
        LogInterpreted(parser, "no C compiler (" + error + ")");
        return nullptr;
    }
    const NativeObjectCache cache(settings.cacheFolder);
    const std::string key = CacheKey(source, *version);
    const std::string path = CachedObject(cache, key, source, compiler, cancel, why);
    if (path.empty()) {
        // A cancelled compile also gives an empty path, but the caller asked for that, so it is
        // not logged.
        if (cancel == nullptr || !cancel->load())
            LogInterpreted(parser, why);
        return nullptr;
    }
    std::shared_ptr<const CompiledEquations> native = CompiledEquations::Load(path, generated.shape, error);
    if (!native) {
        LogInterpreted(parser, "the compiled object cannot be loaded (" + error + ")");
        return nullptr;
    }
    const kinovo_helpers& helpers = settings.helpers != nullptr ? *settings.helpers : EvaluationHelpers();
    // Runs for objects found in the cache as well as for fresh ones, so nothing is returned
    // without passing the comparison.
    if (!MatchesInterpreter(parser, *native, helpers, error)) {
        LogInterpreted(parser, "the compiled equations differ from the interpreter (" + error + ")");
        return nullptr;
    }
    return native;
}

NativeCompileJob::NativeCompileJob(std::unique_ptr<SSimParser> equations, NativeCodeSettings settings)
    : copy(std::move(equations))
{
    // settings is captured by value because the parameter ends with the constructor. Its helpers
    // pointer is copied as a pointer, so what it points to must outlive the job.
    worker = std::thread([this, settings] {
        result = PrepareNativeEquations(*copy, settings, &cancel);
        // result is written before this release store; a thread that sees true through the acquire
        // load in Done can therefore read it without a lock.
        done.store(true, std::memory_order_release);
    });
}

NativeCompileJob::~NativeCompileJob()
{
    // Set before joining, so a running compile ends early. The version query and the comparison do
    // not receive the flag, and the join waits for them. Destroying a thread that is still
    // joinable would end the program.
    cancel.store(true);
    if (worker.joinable())
        worker.join();
}

void NativeCompileJob::Wait()
{
    // After the first join the thread is no longer joinable, so further calls return at once.
    if (worker.joinable())
        worker.join();
}

} // namespace kinovo
