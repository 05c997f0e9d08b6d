#pragma once
// Collects what is written to the log stream (standard output) while it is alive.

#include <iostream>
#include <sstream>
#include <string>

class LogCapture {
public:
    LogCapture() : saved(std::cout.rdbuf(captured.rdbuf())) {}
    ~LogCapture() { std::cout.rdbuf(saved); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::streambuf* saved;
};
