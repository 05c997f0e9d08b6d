#pragma once
// The program's command line: `--open FILE.qvp` opens that project after start-up,
// `--help` and `--version` print and exit. A bare file name opens nothing, nor does a
// last `--open` without a file (a desktop entry's `--open %f` started with no file). The standard
// Qt options (-platform, -display, -style, ...) are let through for QApplication.

#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string openPath;  // empty: start without a project
    std::string error;     // for Action::Error: what was wrong
};

// `arguments` without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageLine();
std::string HelpText();
