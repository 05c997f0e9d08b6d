/*
 * Turns the argument strings into one action, with an optional project path and error text. The
 * arguments are read once from left to right: help, version and an error return at once and drop
 * what was gathered before, while a project path is kept and the reading goes on. Qt's options are
 * stepped over by name, without a look at their values.
 */
#include "app/CommandLine.h"

#include <array>
#include <string_view>

namespace {

// Qt's own options that take a value, and those that do not.
constexpr std::array<std::string_view, 11> qtValueOptions{"platform", "platformpluginpath", "platformtheme", "display",
                                                          "geometry", "qwindowgeometry", "style", "stylesheet",
                                                          "session", "qwindowtitle", "qwindowicon"};
constexpr std::array<std::string_view, 5> qtFlagOptions{"reverse", "nograb", "dograb", "sync", "widgetcount"};

std::string_view WithoutDashes(std::string_view option)
{
    // Both "-style" and "--style" end up as "style". An argument made of dashes alone becomes
    // empty and matches neither list. The view still points into the caller's string, which has to
    // outlive it.
    while (!option.empty() && option.front() == '-') {
        option.remove_prefix(1);
    }
    return option;
}

bool Contains(auto& names, std::string_view name)
{
    for (std::string_view entry : names) {
        if (entry == name) {
            return true;
        }
    }
    return false;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.empty() || argument.front() != '-') {
            continue;  // a bare file name opens no project
        }
        if (argument == "--help" || argument == "-h") {
            return {CommandLine::Action::Help, {}, {}};
        }
        if (argument == "--version") {
            return {CommandLine::Action::Version, {}, {}};
        }
        if (argument == "--open") {
            // The desktop entry's "--open %f" loses its file when the menu starts the
            // program: a last --open starts it without a project.
            if (i + 1 < arguments.size()) {
                // The increment also consumes the file name, so the loop goes on behind it. A
                // later --open replaces the path.
                result.openPath = arguments[++i];
            }
            continue;
        }
        if (argument.rfind("--open=", 0) == 0) {
            // 7 is the length of "--open=", so "--open=a.qvp" gives "a.qvp". Here a missing file
            // is an error, unlike with a last --open.
            result.openPath = argument.substr(7);
            if (result.openPath.empty()) {
                return {CommandLine::Action::Error, {}, "--open needs a project file"};
            }
            continue;
        }
        const std::string_view name = WithoutDashes(argument);
        if (Contains(qtValueOptions, name)) {
            // Steps over the value, which would otherwise be read as an argument of its own. If
            // the option came last, the index passes the end and the loop stops.
            ++i;
            continue;
        }
        if (Contains(qtFlagOptions, name)) {
            continue;
        }
        return {CommandLine::Action::Error, {}, "unknown option '" + argument + "'"};
    }
    return result;
}

std::string UsageLine()
{
    return "usage: kinovo [--open PROJECT.qvp] [--help] [--version]";
}

std::string HelpText()
{
    return UsageLine() +
           "\n\n"
           "Kinovo simulates and animates mechanical multibody systems.\n\n"
           "  --open FILE.qvp  open the project FILE.qvp after start-up (without FILE: no project)\n"
           "  --help           print this text and exit\n"
           "  --version        print the version and exit\n\n"
           "A file name given without --open is not opened. kinovo-run runs projects without a window.\n";
}
