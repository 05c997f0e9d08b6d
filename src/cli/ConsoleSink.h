#pragma once
// Where kinovo-run's log goes: standard error, one line per log line. While a run is
// under way on a terminal a progress bar sits on the last line and log lines are written
// above it. In quiet mode log lines are kept back and only shown when something failed.

#include "document/WinBuf.h"

#include <mutex>
#include <string>
#include <vector>

namespace kinovo::cli {

class ConsoleSink : public SLogSink {
public:
    explicit ConsoleSink(bool quiet);

    void AddLine(const std::string& line) override;
    void ClearLines() override;

    // Draws (or redraws) the progress bar; `fraction` in 0 ... 1.
    void ShowProgress(double fraction, double time);
    // The same bar with a text of the caller's after it.
    void ShowProgress(double fraction, const std::string& text);
    void HideProgress();

    // An error line of the runner itself; in quiet mode the log lines kept back are
    // written first, so that the reason the file or model gave comes with it.
    void Error(const std::string& line);
    // Forgets the log lines kept back (a step that went well).
    void ForgetKeptLines();
    // Writes the log lines kept back (a step that failed without an error of its own).
    void ShowKeptLines();

    // Log lines written on the calling thread are dropped while it is muted (the many
    // runs of a sweep report through its summary instead). Errors still show.
    static void MuteThisThread(bool muted);

private:
    void EraseProgressLocked();
    void ShowKeptLinesLocked();
    void WriteLocked(const std::string& line);

    std::mutex mutex;
    bool quiet;
    bool progressShown = false;
    std::vector<std::string> keptLines;
};

} // namespace kinovo::cli
