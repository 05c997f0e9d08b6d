/*
 * Routes each output to a file or to standard output, and each report to whichever standard stream
 * carries no data. MakeOutputFolders walks the named outputs before a run and creates the fixed
 * part of their folders, and WriteOutput later creates the full folder of the path it writes.
 * Standard output is written with C stdio through StandardOutputBuffer, and failures come back as
 * false, from most functions with a line in `error`.
 */
#include "OutputFiles.h"

#include "OutputClashes.h"

#include "document/AtomicFile.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <system_error>

namespace kinovo::cli {
namespace {

// A stream onto standard output itself, past the std::cout that carries the log.
class StandardOutputBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override
    {
        // An end-of-file argument carries no character to write, so any other value reports
        // success.
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        // No put area is ever set, so single characters arrive here one by one.
        return std::fputc(c, stdout) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        // A short count makes the ostream set its bad state, which WriteOutput sees.
        return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<std::size_t>(count), stdout));
    }
    int sync() override { return std::fflush(stdout) == 0 ? 0 : -1; }
};

// The folder part of `path` that holds no {NAME} of a sweep.
std::string FixedFolderOf(const std::string& path)
{
    // For "out/k{K}/a.csv" the fixed text is "out/k" and the result "out/".
    const std::string fixed = path.substr(0, path.find('{'));
    const std::size_t slash = fixed.rfind('/');
    return slash == std::string::npos ? std::string() : fixed.substr(0, slash + 1);
}

} // namespace

bool MakeFoldersFor(const std::string& path, std::string& error)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) {
        return true;
    }
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    // A folder that exists despite the failure, perhaps just made by another process, is good
    // enough.
    if (failure && !std::filesystem::is_directory(folder)) {
        error = "cannot create the folder '" + folder.string() + "': " + failure.message();
        return false;
    }
    return true;
}

bool WriteOutput(const std::string& path, const std::function<bool(std::ostream&)>& write, std::string& error)
{
    if (path != standardOutputName) {
        return MakeFoldersFor(path, error) && WriteFileAtomically(path, write, error);
    }
    StandardOutputBuffer buffer;
    std::ostream out(&buffer);
    // The flushes come before ferror because buffered text can fail as late as that.
    const bool written = write(out) && out.flush() && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written) {
        error = "standard output could not be written";
    }
    return written;
}

bool MakeOutputFolders(const RunnerOptions& options, std::string& error)
{
    for (const NamedFile& output : OutputFilesOf(options)) {
        if (output.path.empty() || output.path == standardOutputName) {
            continue;
        }
        const std::string folder = FixedFolderOf(output.path);
        // MakeFoldersFor drops the last path component, so a dummy name keeps the whole folder.
        if (!folder.empty() && !MakeFoldersFor(folder + "file", error)) {
            return false;
        }
    }
    return true;
}

bool DataGoesToStandardOutput(const RunnerOptions& options)
{
    return options.csv == standardOutputName || options.qvd == standardOutputName ||
           options.summary == standardOutputName || options.events == standardOutputName;
}

bool Report(const RunnerOptions& options, const std::string& text)
{
    std::FILE* stream = DataGoesToStandardOutput(options) ? stderr : stdout;
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

} // namespace kinovo::cli
