// Whole kinovo-run processes on the chain of 40 coupled pendulums (80 states, 20 s at
// AbsTol = RelTol = 1e-8, ode45): the equation file with its compiled object already in
// the cache (the second run of a file), interpreted, and the same equations as a model
// library. Wall time per process, start-up, load, run and exit included.
//
// kinovo-run is the one built beside this program; the cache is a folder of this
// process's own, filled by one run before the timed ones.

#include "../common/BenchScratch.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string& Cache() { return kinovo::bench::BenchScratchFolder(); }

void RunProcess(const std::vector<std::string>& arguments)
{
    std::vector<std::string> environment{"XDG_CACHE_HOME=" + Cache()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("XDG_CACHE_HOME=", 0) != 0)
            environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> all{KINOVO_RUN, "--quiet", "--solver", "ode45", "--abstol", "1e-8", "--reltol", "1e-8",
                                 "--total", "20"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, KINOVO_RUN, &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("kinovo-run failed");
}

const std::string kChainFile = std::string(KINOVO_FIXTURES) + "/equations/chain40.dyn";
const std::string kChainLibrary = std::string(KINOVO_FIXTURE_LIBS) + "/controller_chain40.so";

void BM_Chain40Process(benchmark::State& state)
{
    std::vector<std::string> arguments;
    switch (state.range(0)) {
    case 0: // a library has no initial values of its own
        arguments = {"--set", "g=9.81", "--set", "l=1", "--set", "k=4", "--set", "q1=0.5", kChainLibrary};
        state.SetLabel("library");
        break;
    case 1: arguments = {kChainFile}; state.SetLabel("equation file, compiled, warm cache"); break;
    default: arguments = {"--interpret", kChainFile}; state.SetLabel("equation file, interpreted"); break;
    }
    RunProcess(arguments); // fills the cache, and the system's file cache
    for (auto _ : state)
        RunProcess(arguments);
}
BENCHMARK(BM_Chain40Process)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
