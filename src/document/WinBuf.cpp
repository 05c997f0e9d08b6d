/*
 * Collects the characters written to a stream into lines, keeps the newest of them and passes each
 * to the sink. Both write paths, overflow and xsputn, end in Process, which takes the lock once
 * for a whole piece of text. Install and Uninstall work as a pair that swaps the stream's buffer
 * and puts it back.
 */
#include "document/WinBuf.h"

#include <ios>
#include <ostream>

SWinBuf::SWinBuf(SLogSink* sink) : sink(sink) {}

SWinBuf::~SWinBuf()
{
    Uninstall();
}

void SWinBuf::SetSink(SLogSink* newSink)
{
    std::lock_guard<std::mutex> lock(mutex);
    sink = newSink;
}

void SWinBuf::Install(std::ostream& stream)
{
    // Installing twice in a row would otherwise save this object as the stream's own buffer.
    Uninstall();
    savedFormat = std::make_unique<std::ios>(nullptr);
    savedFormat->copyfmt(stream);
    savedBuffer = stream.rdbuf(this);
    installedOn = &stream;
}

void SWinBuf::Uninstall()
{
    if (installedOn == nullptr) {
        return;
    }
    installedOn->rdbuf(savedBuffer);
    installedOn->copyfmt(*savedFormat);
    installedOn->clear();
    installedOn = nullptr;
    savedBuffer = nullptr;
    savedFormat.reset();
}

std::vector<std::string> SWinBuf::Lines() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return {lines.begin(), lines.end()};
}

std::streamsize SWinBuf::Process(const char* text, std::streamsize count)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::string& pending = pendingLines[std::this_thread::get_id()];
    for (std::streamsize i = 0; i < count; ++i) {
        ProcessLocked(text[i], pending);
    }
    // Only threads with an unfinished line keep an entry, so the map does not grow with every
    // thread that ever wrote.
    if (pending.empty()) {
        pendingLines.erase(std::this_thread::get_id());
    }
    return count;
}

void SWinBuf::ProcessLocked(char ch, std::string& pending)
{
    switch (ch) {
    case '\n':
        while (lines.size() >= maxLines) {
            lines.pop_front();
        }
        lines.push_back(pending);
        if (sink != nullptr) {
            sink->AddLine(pending);
        }
        pending.clear();
        break;
    // The kept lines go, but the text pending on this thread stays and begins the next line.
    case '\f':
        lines.clear();
        if (sink != nullptr) {
            sink->ClearLines();
        }
        break;
    case '\r':
        break;
    default:
        if (pending.size() < maxLineLength) {
            pending.push_back(ch);
        }
        break;
    }
}

SWinBuf::int_type SWinBuf::overflow(int_type ch)
{
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
        return traits_type::not_eof(ch);
    }
    const char c = traits_type::to_char_type(ch);
    return Process(&c, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize SWinBuf::xsputn(const char* text, std::streamsize count)
{
    return Process(text, count);
}

// An unfinished line stays pending, so a flush in mid-line does not split it.
int SWinBuf::sync()
{
    return 0;
}
