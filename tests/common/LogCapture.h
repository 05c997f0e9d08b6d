#pragma once
// What the tests read of the log stream: everything written to standard output while a
// LogCapture lives. It swaps the stream buffer under the log lock, so a worker thread
// writing through kinovo::LogLine at the same moment is never torn or lost.

#include "support/Log.h"

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

namespace kinovo::test {

// Collects what is written to the log stream while it lives.
class LogCapture {
public:
    LogCapture()
    {
        std::lock_guard<std::mutex> lock(LogMutex());
        previous = std::cout.rdbuf(captured.rdbuf());
    }
    ~LogCapture()
    {
        std::lock_guard<std::mutex> lock(LogMutex());
        std::cout.rdbuf(previous);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(LogMutex());
        return captured.str();
    }

private:
    std::ostringstream captured;
    std::streambuf* previous = nullptr;
};

} // namespace kinovo::test
