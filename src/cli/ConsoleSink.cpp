/*
 * Writes log lines, errors and a progress bar to standard error from several threads. One mutex
 * guards the kept lines and the progress flag; methods ending in Locked expect it to be held
 * already. A quiet sink keeps its log lines until an error or ShowKeptLines prints them.
 */
#include "ConsoleSink.h"

#include <algorithm>
#include <cstdio>

namespace kinovo::cli {
namespace {
// Each thread has its own flag. Only AddLine looks at it, so errors from a muted thread still
// appear.
thread_local bool threadMuted = false;
}

void ConsoleSink::MuteThisThread(bool muted) { threadMuted = muted; }

ConsoleSink::ConsoleSink(bool quiet) : quiet(quiet) {}

void ConsoleSink::WriteLocked(const std::string& line)
{
    EraseProgressLocked();
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void ConsoleSink::EraseProgressLocked()
{
    if (progressShown) {
        // Back to the start of the line, then erase to its end.
        std::fputs("\r\033[K", stderr);
        progressShown = false;
    }
}

void ConsoleSink::AddLine(const std::string& line)
{
    if (threadMuted) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (quiet) {
        keptLines.push_back(line);
        // The oldest line goes once the limit is passed.
        if (keptLines.size() > SWinBuf::maxLines) {
            keptLines.erase(keptLines.begin());
        }
        return;
    }
    WriteLocked(line);
}

void ConsoleSink::ClearLines()
{
    // A terminal keeps what it has shown; a cleared log only starts afresh.
    std::lock_guard<std::mutex> lock(mutex);
    keptLines.clear();
}

void ConsoleSink::ShowProgress(double fraction, double time)
{
    char text[48];
    std::snprintf(text, sizeof text, "t = %g", time);
    ShowProgress(fraction, std::string(text));
}

void ConsoleSink::ShowProgress(double fraction, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (quiet) {
        return;
    }
    constexpr int width = 40;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Both figures are cut, not rounded: 0.3125 gives 12 marks of 40 and 31%.
    const int filled = static_cast<int>(fraction * width);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(width, ' ');
    std::fprintf(stderr, "\r[%s] %3d%%  %s\033[K", bar.c_str(), static_cast<int>(fraction * 100.0), text.c_str());
    std::fflush(stderr);
    progressShown = true;
}

void ConsoleSink::HideProgress()
{
    std::lock_guard<std::mutex> lock(mutex);
    EraseProgressLocked();
    std::fflush(stderr);
}

void ConsoleSink::ShowKeptLinesLocked()
{
    for (const std::string& kept : keptLines) {
        WriteLocked(kept);
    }
    keptLines.clear();
}

void ConsoleSink::ShowKeptLines()
{
    std::lock_guard<std::mutex> lock(mutex);
    ShowKeptLinesLocked();
}

void ConsoleSink::Error(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The kept lines go first, as they lead up to the error.
    ShowKeptLinesLocked();
    WriteLocked(line);
}

void ConsoleSink::ForgetKeptLines()
{
    std::lock_guard<std::mutex> lock(mutex);
    keptLines.clear();
}

} // namespace kinovo::cli
