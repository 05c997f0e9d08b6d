#pragma once
// The exit status of kinovo-run, one table for every option: --help prints it, the man
// page and the guide give the same. A requested output that is not produced is never 0.

#include <string>

namespace kinovo::cli {

enum ExitStatus {
    ExitOk = 0,           // everything asked for was done
    ExitRunFailed = 1,    // a run did not reach its end: the step-size guard, a solver
                          // failure, non-finite values, nothing to integrate
    ExitBadInput = 2,     // bad usage, or a file that could not be read or written
    ExitCheckFailed = 3,  // a check that was asked for failed (an accuracy check not
                          // resolved, a merge with runs missing)
};

struct ExitStatusText {
    ExitStatus status;
    const char* meaning;
};

inline constexpr ExitStatusText exitStatusTable[] = {
    {ExitOk, "everything asked for was done"},
    {ExitRunFailed, "a run did not reach its end (step-size guard, solver failure, non-finite values)"},
    {ExitBadInput, "bad usage, or a file that could not be read or written"},
    {ExitCheckFailed, "a check that was asked for failed (accuracy check, merge with runs missing)"},
};

// The table as the usage text shows it.
inline std::string ExitStatusUsage()
{
    std::string text = "Exit status:\n";
    for (const ExitStatusText& entry : exitStatusTable) {
        text += "  " + std::to_string(static_cast<int>(entry.status)) + "  " + entry.meaning + "\n";
    }
    return text;
}

} // namespace kinovo::cli
