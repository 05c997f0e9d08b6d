#pragma once
// A model library that calls exit() while kinovo-run loads or runs it would end the
// program with the library's status, 0 for instance, and without a word: a run that
// never finished would pass for a success. While an ExitGuard lives, exit() from
// anywhere ends the program with ExitRunFailed and a line on standard error instead.
// (_exit and signals cannot be caught this way; they never report success either.)

namespace kinovo::cli {

class ExitGuard {
public:
    ExitGuard();
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;
};

} // namespace kinovo::cli
