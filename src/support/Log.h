#pragma once
// The program's log stream is standard output; the log window (or the batch runner's
// standard error) reads it. Both the GUI thread and a simulation's worker thread write
// to it, so every write goes through here: one lock, one piece, never torn.

#include <iostream>
#include <mutex>
#include <string_view>

namespace kinovo {

inline std::mutex& LogMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Writes `text` as it stands (it may hold several lines, a form feed, no newline).
inline void LogWrite(std::string_view text)
{
    std::lock_guard<std::mutex> lock(LogMutex());
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
}

// Writes `line` followed by a newline.
inline void LogLine(std::string_view line)
{
    std::lock_guard<std::mutex> lock(LogMutex());
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cout.put('\n');
    std::cout.flush();
}

} // namespace kinovo
