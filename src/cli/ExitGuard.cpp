/*
 * Counts the live guards and, through one exit handler registered with the first of them, turns an
 * exit() during that time into a failure.
 */
#include "ExitGuard.h"

#include "ExitStatus.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace kinovo::cli {

namespace {

std::atomic<int> guards{0};

void RefuseExitDuringRun()
{
    if (guards.load() == 0) {
        return;
    }
    // _exit ends the process at once; calling exit() again from an exit handler is undefined.
    constexpr const char* text = "kinovo-run: the model library ended the program during the run; the run did not finish\n";
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
    ::_exit(ExitRunFailed);
}

} // namespace

ExitGuard::ExitGuard()
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(RefuseExitDuringRun); });
    ++guards;
}

ExitGuard::~ExitGuard()
{
    --guards;
}

} // namespace kinovo::cli
