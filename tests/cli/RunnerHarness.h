#pragma once
// Runs kinovo-run as a user would, in a scratch folder, and keeps what it printed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kinovo::test {

namespace fs = std::filesystem;

inline std::string Fixture(const std::string& name)
{
    return std::string(KINOVO_FIXTURES) + "/document/" + name;
}

// A file that cannot be opened reads as an empty string, so tests that compare contents may also
// need to check that there are any.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line: "a\nb\n" gives two lines, and so does "a\nb".
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct Outcome {
    // Stays -1 when the child could not be started or was ended by a signal, so a crash matches no
    // expected exit status.
    int status = -1;
    std::string out;
    std::string err;
    bool ErrHas(const std::string& text) const { return err.find(text) != std::string::npos; }
};

class RunnerTest : public ::testing::Test {
protected:
    RunnerTest()
    {
        // mkdtemp writes the chosen name over the X characters, so it needs a modifiable buffer.
        std::string pattern = (fs::temp_directory_path() / "kinovo-run-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
    }
    ~RunnerTest() override { fs::remove_all(folder); }

    std::string File(const std::string& name) const { return folder + "/" + name; }
    void WriteFile(const std::string& name, const std::string& content) const
    {
        std::ofstream(File(name), std::ios::binary) << content;
    }

    // In a child: becomes kinovo-run with `args` in `workingFolder`, its standard output and
    // error going to the files named; never returns.
    [[noreturn]] static void ExecKinovoRun(const std::vector<std::string>& args, const std::string& workingFolder,
                                           const std::string& outPath, const std::string& errPath)
    {
        if (::chdir(workingFolder.c_str()) != 0 || !std::freopen(outPath.c_str(), "w", stdout) ||
            !std::freopen(errPath.c_str(), "w", stderr)) {
            ::_exit(127);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(KINOVO_RUN));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(KINOVO_RUN, argv.data());
        ::_exit(126);
    }

    // Runs kinovo-run with `args` in `workingFolder` (the scratch folder by default).
    Outcome Run(const std::vector<std::string>& args, const std::string& workingFolder = "") const
    {
        return RunWithStdout(args, File(".stdout"), workingFolder);
    }

    // As Run, with standard output going to `outPath`.
    Outcome RunWithStdout(const std::vector<std::string>& args, const std::string& outPath,
                          const std::string& workingFolder = "") const
    {
        const std::string errPath = File(".stderr");
        return Finish(Start(args, outPath, errPath, workingFolder), outPath, errPath);
    }

    // Starts kinovo-run without waiting for it; Finish waits and collects what it printed.
    pid_t Start(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
                const std::string& workingFolder = "") const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            // Compiled equations go to the tests' own cache, never the user's.
            ::setenv("XDG_CACHE_HOME", KINOVO_TEST_NATIVE_CACHE, 1);
            for (const auto& [name, value] : environment) {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
            ExecKinovoRun(args, workingFolder.empty() ? folder : workingFolder, outPath, errPath);
        }
        return child;
    }

    static Outcome Finish(pid_t child, const std::string& outPath, const std::string& errPath)
    {
        Outcome outcome;
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            outcome.status = WEXITSTATUS(status);
        }
        if (fs::is_regular_file(outPath)) {  // not a device such as /dev/full
            outcome.out = ReadFile(outPath);
        }
        outcome.err = ReadFile(errPath);
        return outcome;
    }

    std::string folder;
    // Set in kinovo-run's environment, after XDG_CACHE_HOME names the tests' cache.
    std::vector<std::pair<std::string, std::string>> environment;
};

// The CSV values as numbers, row by row (the header skipped).
inline std::vector<std::vector<double>> CsvRows(const std::string& text, std::vector<std::string>& header)
{
    std::vector<std::vector<double>> rows;
    std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::vector<double> row;
        for (std::string field; std::getline(fields, field, ',');) {
            if (i == 0) {
                // Names are appended, so a header vector used for a second file keeps the names of
                // the first.
                header.push_back(field);
            } else {
                row.push_back(std::strtod(field.c_str(), nullptr));
            }
        }
        if (i > 0) {
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace kinovo::test
