#pragma once
// The console stream buffer: everything written to standard output becomes lines of the
// log. A newline ends a line, a form feed clears the log, a carriage return is dropped,
// a line keeps at most 4096 characters (enough for an error message behind a long path;
// the bound only guards against text that never ends its line), and the log keeps the
// newest 65 lines. Complete
// lines are handed to a sink (the log window, or the batch runner's standard error).
//
// The buffer may be written from the worker thread and the GUI thread at once: each
// thread collects its own pending line, and a finished line reaches the sink whole and in
// the order the lines were finished. The sink is called with the buffer's lock held, so
// it must not write to standard output itself.

#include <cstddef>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

// Receives the log's lines. A sink that shows a list keeps it in step with the buffer:
// after AddLine the list holds at most SWinBuf::maxLines lines (oldest dropped first).
class SLogSink {
public:
    virtual ~SLogSink() = default;
    virtual void AddLine(const std::string& line) = 0;
    virtual void ClearLines() = 0;
};

class SWinBuf : public std::streambuf {
public:
    static constexpr std::size_t maxLineLength = 4096;
    static constexpr std::size_t maxLines = 65;

    explicit SWinBuf(SLogSink* sink = nullptr);
    ~SWinBuf() override;

    SWinBuf(const SWinBuf&) = delete;
    SWinBuf& operator=(const SWinBuf&) = delete;

    void SetSink(SLogSink* sink);

    // Makes this the buffer of `stream`, remembering the stream's own buffer and format
    // state; Uninstall (or destruction) puts them back.
    void Install(std::ostream& stream);
    void Uninstall();

    // The lines kept, oldest first.
    std::vector<std::string> Lines() const;

    // Character processing: every character of `text`, in order; returns its size.
    std::streamsize Process(const char* text, std::streamsize count);

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void ProcessLocked(char ch, std::string& pending);

    mutable std::mutex mutex;
    SLogSink* sink;
    std::deque<std::string> lines;
    std::map<std::thread::id, std::string> pendingLines;

    std::ostream* installedOn = nullptr;
    std::streambuf* savedBuffer = nullptr;
    std::unique_ptr<std::ios> savedFormat;
};
