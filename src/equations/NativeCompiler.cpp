/*
 * Runs the C compiler as a child process and turns its outcome into a value or a one-line reason.
 * RunProgram does the process work: it spawns the program, collects what it prints through a pipe,
 * and ends it on cancel or timeout. CompilerVersionLine and CompileSharedObject build the argument
 * lists and judge the result, in which started, finished and exitStatus have to be checked in that
 * order. The table of known version lines is the only state shared between calls, and a mutex
 * guards it.
 */
#include "equations/NativeCompiler.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

// POSIX leaves the declaration of environ to the program; the child gets this process's
// environment through it.
extern char** environ;

namespace kinovo {

namespace {

// A compile of a large file takes seconds; one that runs for minutes hangs.
constexpr std::chrono::seconds kCompileTimeLimit{300};

struct ProgramResult {
    bool started = false;
    bool finished = false; // exited by itself within the time
    int exitStatus = -1;
    std::string output;    // standard output and standard error together
    std::string error;     // why it did not start or finish
};

ProgramResult RunProgram(const std::vector<std::string>& arguments, const std::atomic<bool>* cancel)
{
    ProgramResult result;
    int pipeEnds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child. The copies that dup2 makes
    // as its standard output and error do not carry the flag, so they stay open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which outlive the spawn; the list must end
    // with a null pointer.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // A group of its own, so that a stop reaches the compiler's own children as well.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // The parent's write end is closed by now; while it stayed open, read would not see the end of
    // the output. posix_spawnp returns its error number instead of setting errno.
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        result.error = arguments[0] + ": " + std::strerror(spawned);
        return result;
    }
    result.started = true;

    const auto deadline = std::chrono::steady_clock::now() + kCompileTimeLimit;
    bool stopped = false;
    for (;;) {
        if ((cancel != nullptr && cancel->load()) || std::chrono::steady_clock::now() > deadline) {
            ::kill(-child, SIGKILL);
            stopped = true;
            break;
        }
        pollfd readable{pipeEnds[0], POLLIN, 0};
        // Waits at most 100 ms, so the cancel flag and the deadline are looked at even while the
        // compiler prints nothing. A timeout or an interrupted wait just starts the next round.
        const int ready = ::poll(&readable, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count <= 0)
            break; // the end of its output
        // Output past the limit is read but dropped, because a compiler facing a full pipe would
        // block. The size is tested before appending, so the text can end up to 4095 bytes above
        // 65536.
        if (result.output.size() < 65536)
            result.output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    // Also collects a killed child, which would otherwise remain as a zombie.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped) {
        result.error = cancel != nullptr && cancel->load() ? "the compile was cancelled" : "the compiler did not finish";
        return result;
    }
    result.finished = WIFEXITED(status);
    result.exitStatus = result.finished ? WEXITSTATUS(status) : -1;
    if (!result.finished)
        result.error = arguments[0] + " was stopped by a signal";
    return result;
}

std::string FirstLine(const std::string& text)
{
    // Without a line break find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find('\n'));
}

// The line that says what failed: the first that names an error, else the first.
std::string ErrorLine(const std::string& output)
{
    // For "a.c: In function f:" followed by "a.c:3: error: x" the second line is returned. The
    // match is case-sensitive.
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.find("error") != std::string::npos)
            return line;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return FirstLine(output);
}

} // namespace

std::string ChosenCompiler(const std::string& configured)
{
    if (!configured.empty())
        return configured;
    const char* fromEnvironment = std::getenv("KINOVO_CC");
    return fromEnvironment != nullptr && fromEnvironment[0] != '\0' ? fromEnvironment : "cc";
}

const std::vector<std::string>& NativeCompileFlags()
{
    // CacheKey hashes these flags in this order, so a change here leads to new cache entries.
    // Switching contraction off forbids fused multiply-add, which rounds once where separate
    // operations round twice.
    static const std::vector<std::string> flags = {"-O2", "-fPIC", "-shared", "-fno-fast-math", "-ffp-contract=off",
                                                   "-fno-builtin"};
    return flags;
}

std::optional<std::string> CompilerVersionLine(const std::string& compiler, std::string& error)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> known;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = known.find(compiler);
        if (found != known.end())
            return found->second;
    }
    // Runs without the lock, so a slow compiler does not hold up other threads; two of them may
    // ask at once and store their answers in turn. Failures are not stored, so the next call tries
    // again.
    const ProgramResult result = RunProgram({compiler, "--version"}, nullptr);
    if (!result.started || !result.finished || result.exitStatus != 0 || result.output.empty()) {
        error = !result.error.empty() ? result.error : compiler + " --version failed";
        return std::nullopt;
    }
    const std::string line = FirstLine(result.output);
    std::lock_guard<std::mutex> lock(mutex);
    known[compiler] = line;
    return line;
}

bool CompileSharedObject(const std::string& compiler, const std::string& source, const std::string& output,
                         std::string& error, const std::atomic<bool>* cancel)
{
    std::vector<std::string> arguments{compiler};
    // Both calls return the same static vector, so the two iterators belong together.
    arguments.insert(arguments.end(), NativeCompileFlags().begin(), NativeCompileFlags().end());
    arguments.insert(arguments.end(), {"-o", output, source});
    const ProgramResult result = RunProgram(arguments, cancel);
    if (!result.started || !result.finished) {
        error = result.error;
        return false;
    }
    if (result.exitStatus != 0) {
        // The line is empty when the compiler printed nothing, and the exit status then serves as
        // the reason.
        const std::string line = ErrorLine(result.output);
        error = line.empty() ? compiler + " failed with status " + std::to_string(result.exitStatus) : line;
        return false;
    }
    return true;
}

} // namespace kinovo
