/*
 * Turns the command line into a RunnerOptions, or into no value and one line of error.
 * GnuArguments first splits the words into a uniform list; ParseRunnerOptions then walks it once,
 * converting and range-checking each value as it comes, and stops at the first error. Rules that
 * involve several options are checked after the walk, when their order on the command line no
 * longer matters. Help, version and generated source return before those checks, and a merge has
 * its own. UsageText builds the help from the option table, which the parser itself does not read.
 */
#include "RunnerOptions.h"

#include "RunnerOptionTable.h"

#include "ExitStatus.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string_view>

namespace kinovo::cli {
namespace {

// The whole text must be one finite number: "1.5x", "inf", "nan" and the empty text give no value.
std::optional<double> ParseDouble(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    // strtod needs a terminated string, which a string view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    // `end` short of the copy's end means characters were left over. errno is cleared before the
    // call because strtod sets it on a range error but does not reset it on success.
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A decimal whole number that fits a long long. from_chars accepts a minus sign but no plus sign
// and no leading blanks, so " 3" and "+3" are refused.
std::optional<long long> ParseInteger(std::string_view text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so "12a" is
    // caught only by comparing `end`.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "D,A,E": three numbers, the distance at least the camera's smallest, 0.1.
std::optional<std::array<double, 3>> ParseCamera(std::string_view text)
{
    std::array<double, 3> values{};
    for (std::size_t i = 0; i < 3; ++i) {
        // The first two numbers must end at a comma and the third takes all the rest. A fourth
        // number, as in "8,3,0,1", leaves "0,1" for the third, which ParseDouble refuses.
        const std::size_t comma = i < 2 ? text.find(',') : text.size();
        if (comma == std::string_view::npos) {
            return std::nullopt;
        }
        const std::optional<double> value = ParseDouble(text.substr(0, comma));
        if (!value) {
            return std::nullopt;
        }
        values[i] = *value;
        text = i < 2 ? text.substr(comma + 1) : std::string_view();
    }
    if (values[0] < 0.1) {
        return std::nullopt;
    }
    return values;
}

// "fit" or "fit,A,E": View All with the reset camera's angles or the given ones.
bool ParseFitCamera(std::string_view text, RunnerOptions& options)
{
    // Changes `options` only when it returns true, so the caller can go on to try the plain D,A,E
    // form.
    if (text == "fit") {
        options.cameraFit = true;
        options.camera = std::array<double, 3>{8.0, 3.141592, 0.0};
        return true;
    }
    // What follows the prefix is parsed as "1,A,E": "fit,1.5,0.2" is read as "1,1.5,0.2". The 1
    // passes the check for the smallest distance.
    if (text.substr(0, 4) != "fit,") {
        return false;
    }
    // The angles with a stand-in distance, read as D,A,E are.
    const std::optional<std::array<double, 3>> angles = ParseCamera("1," + std::string(text.substr(4)));
    if (!angles) {
        return false;
    }
    options.cameraFit = true;
    options.camera = angles;
    return true;
}

// "NEAR,FAR": the clipping distances, 0 < NEAR < FAR.
std::optional<std::pair<double, double>> ParseClip(std::string_view text)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<double> nearPlane = ParseDouble(text.substr(0, comma));
    const std::optional<double> farPlane = ParseDouble(text.substr(comma + 1));
    // Each comparison is written as the condition that must hold, negated. Equal distances such as
    // "5,5" are refused along with reversed ones.
    if (!nearPlane || !farPlane || !(*nearPlane > 0.0) || !(*farPlane > *nearPlane)) {
        return std::nullopt;
    }
    return std::pair{*nearPlane, *farPlane};
}

// Whether `path` ends in one of `endings` (lower case), whatever the case of its letters.
bool HasEnding(const std::string& path, std::initializer_list<std::string_view> endings)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(endings.begin(), endings.end(), [&](std::string_view ending) {
        // The name must be longer than the ending, so a file called just ".png" does not count as
        // a picture name.
        return lower.size() > ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
    });
}

// The picture formats --image accepts; the ending decides, not the content.
bool IsPictureName(const std::string& path)
{
    return HasEnding(path, {".bmp", ".png"});
}

// Called only when KINOVO_WITH_VIDEO is defined; the attribute keeps other builds free of an
// unused-function warning.
[[maybe_unused]] bool IsVideoName(const std::string& path)
{
    return HasEnding(path, {".mp4", ".mkv", ".webm"});
}

// The ranges the Solver Settings dialog accepts.
bool InRange(double value, double low, double high)
{
    // Both ends belong to the range.
    return value >= low && value <= high;
}

// What a sweep can do: many runs write many files and no single project or tree.
bool CheckSweepOptions(const RunnerOptions& options, std::string& error)
{
    // Without a sweep only the options that make sense for one are refused; everything else is
    // left to the other checks.
    if (!options.IsSweep()) {
        if (options.jobs || options.shard || !options.summary.empty() || options.sweepWorker) {
            error = "--jobs, --shard and --summary need --sweep or --sweep-file";
            return false;
        }
        return true;
    }
    // Each entry pairs whether an option was given with its name for the message. The first one
    // given is reported. A new option that works on a single run or a single DataSet belongs in
    // this list.
    const std::pair<bool, const char*> excluded[] = {
        {options.continueRun, "--continue"}, {options.noRun, "--no-run"},  {options.tree, "--tree"},
        {options.describe, "--describe"},
        {options.row.has_value(), "--row"},  {!options.saveProject.empty(), "--save-project"},
        {!options.plot.empty(), "--plot"},
        {!options.image.empty(), "--image"},
        {!options.video.empty(), "--video"},
        {!options.events.empty(), "--events"},
        {!options.compareFiles.empty(), "--compare"},
        {options.compareDataSets.has_value(), "--compare-datasets"},
        {options.checkAccuracy, "--check-accuracy"},
        {options.ghost.has_value(), "--ghost"},
    };
    for (const auto& [given, name] : excluded) {
        if (given) {
            error = std::string(name) + " cannot be used with a sweep";
            return false;
        }
    }
    // These would be written by many runs or are not text. --summary is not in the list: it is one
    // file for the whole sweep and may go to standard output.
    for (const std::string* path : {&options.csv, &options.mat, &options.qvd, &options.h5}) {
        if (*path == standardOutputName) {
            error = "a sweep writes no file to standard output ('-')";
            return false;
        }
    }
    // The other data files need {index} to tell the runs apart, while HDF5 keeps all runs in one
    // file.
    if (options.h5.find('{') != std::string::npos) {
        error = "--h5 names one file for the whole sweep; it takes no {index} or {NAME}";
        return false;
    }
    return true;
}

// --merge OUT IN...: only the files, all of one kind (HDF5 or summary CSV).
bool CheckMerge(RunnerOptions& options, const std::vector<std::string_view>& positional, std::string& error)
{
    // OUT was already taken as the value of --merge, so the positional words are the inputs alone.
    if (positional.size() < 1) {
        error = "--merge needs OUT and at least one input file";
        return false;
    }
    if (options.IsSweep() || !options.project.empty()) {
        error = "--merge takes only files to merge";
        return false;
    }
    // The output's ending decides the kind of merge, and every input must then match it. Either
    // HDF5 ending goes with the other: "all.h5" may be made from "a.hdf5".
    const bool h5 = HasEnding(options.mergeOutput, {".h5", ".hdf5"});
    if (!h5 && !HasEnding(options.mergeOutput, {".csv"})) {
        error = "--merge needs an output ending in .h5 (HDF5) or .csv (summaries), got \"" + options.mergeOutput + "\"";
        return false;
    }
    for (std::string_view input : positional) {
        const std::string name(input);
        // Mixed kinds are refused by name, before any of the files is opened.
        if (h5 ? !HasEnding(name, {".h5", ".hdf5"}) : !HasEnding(name, {".csv"})) {
            error = "--merge: \"" + name + "\" is not of the output's kind";
            return false;
        }
        options.mergeInputs.push_back(name);
    }
    // Tells the two kinds apart later without looking at the endings again.
    options.mergeSummaries = !h5;
    return true;
}

// "-" names standard output for the text outputs; the binary files need a real file, and
// standard output can carry only one of the texts.
bool CheckStandardOutputUse(const RunnerOptions& options, std::string& error)
{
    // The pairs hold pointers to the paths, so nothing is copied; the first one set to "-" is
    // reported with its option name.
    for (const auto& [option, path] : {std::pair{"--mat", &options.mat}, std::pair{"--save-project", &options.saveProject},
                                       std::pair{"--h5", &options.h5}}) {
        if (*path == standardOutputName) {
            error = std::string("option ") + option + ": this file cannot go to standard output";
            return false;
        }
    }
    // --summary needs no comparison here: it is accepted only in a sweep, and there
    // CheckSweepOptions, which runs first, has refused "-" for --csv and --qvd and does not allow
    // --events.
    const bool csv = options.csv == standardOutputName;
    const bool qvd = options.qvd == standardOutputName;
    if (csv && qvd) {
        error = "only one of --csv and --qvd can write to standard output";
        return false;
    }
    if (options.events == standardOutputName && (csv || qvd)) {
        error = "only one of --csv, --qvd and --events can write to standard output";
        return false;
    }
    return true;
}

// One word of the command line after the GNU forms are taken apart.
struct Argument {
    // Owns its text, because a split word such as "-qh" has no matching string in argv.
    std::string text;
    bool inlineValue = false;  // the VALUE of --OPTION=VALUE
    bool positional = false;   // after "--": never an option
};

// "--OPTION=VALUE" as "--OPTION" "VALUE", "-qh" as "-q" "-h" (when every letter is a
// short option), and every word after "--" as a positional one.
std::vector<Argument> GnuArguments(int argc, const char* const* argv)
{
    // Letters that may be combined. Only flags belong here: a letter that takes a value could not
    // be split this way.
    constexpr std::string_view shortOptions = "hq";
    std::vector<Argument> args;
    bool optionsEnded = false;
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (optionsEnded) {
            args.push_back({std::string(word), false, true});
        } else if (word == "--") {
            // The "--" itself is dropped, and only the first one has this effect; a later "--" is
            // a positional word.
            optionsEnded = true;
        } else if (word.size() > 2 && word.substr(0, 2) == "--" && word.find('=') != std::string_view::npos) {
            // Splits at the first equals sign, so the value may contain more of them: "--set=k=2"
            // becomes "--set" and "k=2".
            const std::size_t equals = word.find('=');
            args.push_back({std::string(word.substr(0, equals))});
            // The mark lets the parser refuse a value given to a flag, as in "--tree=yes".
            args.push_back({std::string(word.substr(equals + 1)), true});
        } else if (word.size() > 2 && word[0] == '-' && word[1] != '-' &&
                   word.find_first_not_of(shortOptions, 1) == std::string_view::npos) {
            // A word with any other letter is not split but kept whole, so "-qx" is later reported
            // as one unknown option and "-5" can still be the value of --total.
            for (char letter : word.substr(1)) {
                args.push_back({std::string{'-', letter}});
            }
        } else {
            args.push_back({std::string(word)});
        }
    }
    return args;
}

} // namespace

std::string UsageText()
{
    // The parts come in a fixed order: the two ways to call the program, the options from the
    // table, then the exit statuses.
    return "Usage: kinovo-run [options] SIMULATION        (an equation file .dyn or a model library .so, .dll)\n"
           "       kinovo-run [options] --project FILE.qvp\n"
           "\n"
           "Runs a simulation without a window and writes its results.\n"
           "\n" +
           FormatOptionsForHelp(RunnerOptionGroups()) + "\n" + ExitStatusUsage();
}

// Returns no value on the first error, with the reason in `error`. Options that were filled in up
// to then are dropped with the local object.
std::optional<RunnerOptions> ParseRunnerOptions(int argc, const char* const* argv, std::string& error)
{
    RunnerOptions options;
    // These views point into the strings of `args`, which must therefore stay unchanged until the
    // function returns.
    std::vector<std::string_view> positional;
    const std::vector<Argument> args = GnuArguments(argc, argv);
    const int count = static_cast<int>(args.size());
    for (int i = 0; i < count; ++i) {
        const std::string_view arg = args[static_cast<std::size_t>(i)].text;
        // Tested before the option names, so that after "--" a file called "--help" is still a
        // file.
        if (args[static_cast<std::size_t>(i)].positional) {
            positional.push_back(arg);
            continue;
        }
        // Remembers where the option stood; the check at the end of the loop uses it to see
        // whether a value was taken.
        const int optionAt = i;
        // Takes the next word as the value and moves `i` past it. The word is not inspected, so
        // values that begin with a minus sign work, as in "--total -5" or "--csv -".
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= count) {
                error = "option " + std::string(arg) + " needs a value";
                return std::nullopt;
            }
            return std::string_view(args[static_cast<std::size_t>(++i)].text);
        };
        // The value as a number within [low, high]. Each way to fail leaves its own message, so
        // callers only pass the missing result on.
        auto number = [&](double low, double high) -> std::optional<double> {
            const std::optional<std::string_view> text = value();
            if (!text) {
                return std::nullopt;
            }
            const std::optional<double> parsed = ParseDouble(*text);
            if (!parsed) {
                error = "option " + std::string(arg) + ": \"" + std::string(*text) + "\" is not a number";
                return std::nullopt;
            }
            if (!InRange(*parsed, low, high)) {
                error = "option " + std::string(arg) + ": " + std::string(*text) + " is out of range";
                return std::nullopt;
            }
            return parsed;
        };
        // Stores the next word in `target`; when there is none, `target` keeps its content and
        // `error` is already set.
        auto text = [&](std::string& target) {
            const std::optional<std::string_view> given = value();
            if (given) {
                target = std::string(*given);
            }
            return given.has_value();
        };
        constexpr double huge = 1e32;
        // A tolerance may be any positive finite number: states of 1e-22 need an absolute
        // tolerance near 1e-30.
        constexpr double tiniest = std::numeric_limits<double>::denorm_min();
        constexpr double largest = std::numeric_limits<double>::max();
        // Each branch clears this on failure and must have set `error` by then, since the end of
        // the loop only returns.
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--project") {
            ok = text(options.project);
        } else if (arg == "--solver") {
            std::string name;
            ok = text(name);
            constexpr std::array<std::string_view, 5> names{"ode45", "ode23", "ode113", "ode15s", "ode23s"};
            // The names are compared exactly, so "ODE45" is unknown. Without `ok` in the
            // condition, a missing value would have its message replaced by this one.
            if (ok && std::find(names.begin(), names.end(), name) == names.end()) {
                error = "unknown solver \"" + name + "\" (ode45, ode23, ode113, ode15s or ode23s)";
                ok = false;
            }
            options.solver = name;
        } else if (arg == "--abstol") {
            // The smallest positive double as lower bound refuses zero and negative values while
            // letting through any positive one.
            ok = (options.absTol = number(tiniest, largest)).has_value();
        } else if (arg == "--reltol") {
            ok = (options.relTol = number(tiniest, largest)).has_value();
        } else if (arg == "--min-step") {
            ok = (options.minStep = number(1e-14, huge)).has_value();
        } else if (arg == "--total") {
            // A negative run length is accepted here, unlike a negative output step.
            ok = (options.totalTime = number(-huge, huge)).has_value();
        } else if (arg == "--dt") {
            ok = (options.timeStep = number(1e-6, huge)).has_value();
        } else if (arg == "--set") {
            std::string assignment;
            ok = text(assignment);
            // Splits at the last equals sign, since the number cannot contain one while the name
            // may: "a=b=3" sets "a=b" to 3. An equals sign in front leaves no name and is refused.
            const std::size_t equals = assignment.rfind('=');
            if (ok && (equals == std::string::npos || equals == 0)) {
                error = "--set needs NAME=VALUE, got \"" + assignment + "\"";
                ok = false;
            } else if (ok) {
                const std::optional<double> parsed = ParseDouble(std::string_view(assignment).substr(equals + 1));
                if (!parsed) {
                    error = "--set " + assignment + ": the value is not a number";
                    ok = false;
                } else {
                    // Appended in the order given, so repeated uses all reach the run, including
                    // two for the same name. Whether the name exists cannot be known before a
                    // simulation is loaded.
                    options.assignments.emplace_back(assignment.substr(0, equals), *parsed);
                }
            }
        } else if (arg == "--trust-library") {
            options.trustLibrary = true;
        } else if (arg == "--continue") {
            options.continueRun = true;
        } else if (arg == "--no-run") {
            options.noRun = true;
        } else if (arg == "--geometry") {
            ok = text(options.geometry);
        } else if (arg == "--row") {
            std::string given;
            ok = text(given);
            if (ok) {
                // Only the sign is checked; how many rows there are is not known at this point.
                options.row = ParseInteger(given);
                if (!options.row || *options.row < 0) {
                    error = "--row needs a row number, got \"" + given + "\"";
                    ok = false;
                }
            }
        } else if (arg == "--tree") {
            options.tree = true;
        } else if (arg == "--describe") {
            options.describe = true;
        } else if (arg == "--qvd") {
            ok = text(options.qvd);
        } else if (arg == "--mat") {
            ok = text(options.mat);
        } else if (arg == "--csv") {
            ok = text(options.csv);
        } else if (arg == "--h5") {
            ok = text(options.h5);
        } else if (arg == "--h5-parts") {
            // Accepted here but not listed in the option table, so neither the help nor the manual
            // shows it.
            ok = text(options.h5Parts);
        } else if (arg == "--merge") {
            ok = text(options.mergeOutput);
        } else if (arg == "--events") {
            ok = text(options.events);
        } else if (arg == "--compare") {
            std::string given;
            ok = text(given);
            const std::size_t comma = given.find(',');
            // There must be exactly one comma with text on both sides, so a file name that itself
            // contains a comma cannot be used here.
            if (ok && (comma == std::string::npos || comma == 0 || comma + 1 == given.size() ||
                       given.find(',', comma + 1) != std::string::npos)) {
                error = "--compare needs A.qvd,B.qvd, got \"" + given + "\"";
                ok = false;
            } else if (ok) {
                options.compareFiles = {given.substr(0, comma), given.substr(comma + 1)};
            }
        } else if (arg == "--compare-datasets") {
            std::string given;
            ok = text(given);
            // A missing comma leaves both numbers empty, so one condition below covers a wrong
            // form, a word that is no number and a negative number.
            const std::size_t comma = ok ? given.find(',') : std::string::npos;
            const std::optional<long long> first =
                comma != std::string::npos ? ParseInteger(std::string_view(given).substr(0, comma)) : std::nullopt;
            const std::optional<long long> second =
                comma != std::string::npos ? ParseInteger(std::string_view(given).substr(comma + 1)) : std::nullopt;
            if (ok && (!first || !second || *first < 0 || *second < 0)) {
                error = "--compare-datasets needs I,J, two DataSet numbers from 0, got \"" + given + "\"";
                ok = false;
            } else if (ok) {
                options.compareDataSets = std::pair{*first, *second};
            }
        } else if (arg == "--check-accuracy") {
            options.checkAccuracy = true;
        } else if (arg == "--diagnostics") {
            options.diagnostics = true;
        } else if (arg == "--outputs") {
            options.outputs = true;
        } else if (arg == "--save-project") {
            ok = text(options.saveProject);
        } else if (arg == "--plot") {
            std::string names;
            // Takes two words, the file and then the list of names; if the file is missing, the
            // second is not asked for.
            ok = text(options.plot) && text(names);
            for (std::size_t start = 0; ok && start <= names.size();) {
                // Without a further comma the name runs to the end of the text. For "x,,y" the
                // loop takes "x", skips the empty piece between the commas and takes "y"; `start`
                // is then 5, past the size of 4, and the loop ends.
                const std::size_t comma = std::min(names.find(',', start), names.size());
                if (comma > start) {
                    options.plotNames.push_back(names.substr(start, comma - start));
                }
                start = comma + 1;
            }
            // A list of nothing but commas passes the loop without adding a name.
            if (ok && options.plotNames.empty()) {
                error = "--plot needs FILE and NAME[,NAME...]";
                ok = false;
            }
        } else if (arg == "--size") {
            std::string size;
            ok = text(size);
            const std::size_t x = size.find('x');
            const std::optional<long long> width = ok && x != std::string::npos ? ParseInteger(size.substr(0, x)) : std::nullopt;
            const std::optional<long long> height = ok && x != std::string::npos ? ParseInteger(size.substr(x + 1)) : std::nullopt;
            // The limits are checked on the long long values, so the casts to int below cannot
            // overflow.
            if (ok && (!width || !height || *width < 1 || *height < 1 || *width > 20000 || *height > 20000)) {
                error = "--size needs WxH from 1x1 to 20000x20000, got \"" + size + "\"";
                ok = false;
            } else if (ok) {
                options.width = static_cast<int>(*width);
                options.height = static_cast<int>(*height);
                // Records that the size was chosen, so that a default can be told from the same
                // size given by hand.
                options.sizeGiven = true;
            }
        } else if (arg == "--image") {
            ok = text(options.image);
            if (ok && !IsPictureName(options.image)) {
                error = "--image needs a file name ending in .bmp or .png, got \"" + options.image + "\"";
                ok = false;
            }
        } else if (arg == "--video") {
            ok = text(options.video);
#ifdef KINOVO_WITH_VIDEO
            if (ok && !IsVideoName(options.video)) {
                error = "--video needs a file name ending in .mp4, .mkv or .webm, got \"" + options.video + "\"";
                ok = false;
            }
#else
            // The option is still recognized and its value consumed, so the message can name the
            // real reason instead of calling the option unknown.
            if (ok) {
                error = "--video: video export is not in this build (it was built with KINOVO_WITH_VIDEO=OFF)";
                ok = false;
            }
#endif
        } else if (arg == "--fps") {
            std::string given;
            ok = text(given);
            const std::optional<long long> rate = ok ? ParseInteger(given) : std::nullopt;
            if (ok && (!rate || *rate < 1 || *rate > 240)) {
                error = "--fps needs a whole number of frames per second from 1 to 240, got \"" + given + "\"";
                ok = false;
            } else if (ok) {
                options.framesPerSecond = static_cast<int>(*rate);
                // Remembered because --fps without --video is refused after the loop, where the
                // number alone would not show that it was given.
                options.fpsGiven = true;
            }
        } else if (arg == "--camera") {
            std::string given;
            ok = text(given);
            // Cleared so that the last --camera wins: a plain D,A,E after an earlier "fit" turns
            // the framing off again.
            options.cameraFit = false;
            // The fit form is tried first. A malformed one such as "fit,1" also fails as D,A,E,
            // because "fit" is no number, and so ends in the same message.
            if (ok && !ParseFitCamera(given, options) && !(options.camera = ParseCamera(given))) {
                error = "--camera needs DISTANCE,AZIMUTH,ELEVATION with a distance of at least 0.1, or fit[,A,E], "
                        "got \"" + given + "\"";
                ok = false;
            }
        } else if (arg == "--fov") {
            std::string given;
            ok = text(given);
            const std::optional<double> degrees = ok ? ParseDouble(given) : std::nullopt;
            // Both limits are allowed values, and a text that is no number fails the same test.
            if (ok && (!degrees || !(*degrees >= 0.1 && *degrees <= 180.0))) {
                error = "--fov needs an opening angle from 0.1 to 180 degrees, got \"" + given + "\"";
                ok = false;
            } else if (ok) {
                options.fieldOfView = degrees;
            }
        } else if (arg == "--clip") {
            std::string given;
            ok = text(given);
            if (ok && !(options.clip = ParseClip(given))) {
                error = "--clip needs NEAR,FAR with 0 < NEAR < FAR, got \"" + given + "\"";
                ok = false;
            }
        } else if (arg == "--follow") {
            ok = text(options.follow);
        } else if (arg == "--ghost") {
            std::string given;
            ok = text(given);
            const std::optional<long long> index = ok ? ParseInteger(given) : std::nullopt;
            // Whether the DataSet exists is not checked here; it may only come into being with the
            // run.
            if (ok && (!index || *index < 0)) {
                error = "--ghost needs N, a DataSet number from 0, got \"" + given + "\"";
                ok = false;
            } else if (ok) {
                options.ghost = *index;
            }
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--print-equations") {
            options.printEquations = true;
        } else if (arg == "--interpret") {
            options.interpret = true;
        } else if (arg == "--print-generated") {
            ok = text(options.printGenerated);
        } else if (arg == "--sweep") {
            std::string given;
            ok = text(given);
            if (ok) {
                // ParseSweepAxis is given `error` directly, so no message is added here. Axes are
                // kept in the order given, which matters because the last one varies fastest.
                const std::optional<SweepAxis> axis = ParseSweepAxis(given, error);
                ok = axis.has_value();
                if (ok) {
                    options.sweeps.push_back(*axis);
                }
            }
        } else if (arg == "--sweep-file") {
            ok = text(options.sweepFile);
        } else if (arg == "--jobs") {
            std::string given;
            ok = text(given);
            if (ok) {
                const std::optional<long long> jobs = ParseInteger(given);
                // The upper limit also keeps the cast to long within range.
                if (!jobs || *jobs < 1 || *jobs > 4096) {
                    error = "--jobs needs a number of runs from 1 to 4096, got \"" + given + "\"";
                    ok = false;
                } else {
                    options.jobs = static_cast<long>(*jobs);
                }
            }
        } else if (arg == "--shard" || arg == "--sweep-worker") {
            // Both options take the same K/M form and differ only in the field they fill;
            // --sweep-worker is not listed in the option table.
            std::string given;
            ok = text(given);
            if (ok) {
                const std::optional<Shard> part = ParseShard(given, error);
                ok = part.has_value();
                (arg == "--shard" ? options.shard : options.sweepWorker) = part;
            }
        } else if (arg == "--summary") {
            ok = text(options.summary);
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + std::string(arg);
            ok = false;
        } else {
            positional.push_back(arg);
        }
        // `i` has not moved, so the option took no value, yet the next word came from the same
        // --OPTION=VALUE. Without this check the "yes" of "--tree=yes" would be taken as the
        // simulation's name.
        if (ok && i == optionAt && i + 1 < count && args[static_cast<std::size_t>(i + 1)].inlineValue) {
            error = "option " + std::string(arg) + " takes no value";
            ok = false;
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    // These need no SIMULATION, so they leave before the checks that ask for one. The loop has run
    // to its end by then, so a bad option is an error even next to --help.
    if (options.help || options.version || !options.printGenerated.empty()) {
        return options;
    }
    // Has to come before the count of positional words, since the inputs of a merge are positional
    // and there may be many.
    if (!options.mergeOutput.empty()) {
        return CheckMerge(options, positional, error) ? std::optional<RunnerOptions>(options) : std::nullopt;
    }
    // A project brings its own simulation, so exactly one of the two sources must be given; with a
    // project, `simulation` is not set here.
    if (!options.project.empty()) {
        if (!positional.empty()) {
            error = "give either a SIMULATION or --project, not both";
            return std::nullopt;
        }
    } else if (positional.size() != 1) {
        error = positional.empty() ? "no SIMULATION given" : "more than one SIMULATION given";
        return std::nullopt;
    } else {
        options.simulation = std::string(positional.front());
    }
    // This and the next checks refuse options that would otherwise have no effect, so a forgotten
    // output file is noticed before a long run.
    if (options.diagnostics && options.csv.empty()) {
        error = "--diagnostics needs --csv";
        return std::nullopt;
    }
    if (options.outputs && options.csv.empty() && options.h5.empty()) {
        error = "--outputs needs --csv or --h5";
        return std::nullopt;
    }
    if (options.fpsGiven && options.video.empty()) {
        error = "--fps needs --video";
        return std::nullopt;
    }
    if (options.continueRun && options.noRun) {
        error = "--continue and --no-run exclude each other";
        return std::nullopt;
    }
    // The ending is compared without regard to case, so "MODEL.DYN" is accepted.
    if (options.printEquations &&
        (!options.project.empty() || options.IsSweep() || !HasEnding(options.simulation, {".dyn"}))) {
        error = "--print-equations needs an equation file (.dyn) as SIMULATION, and no --project or sweep";
        return std::nullopt;
    }
    // The order matters: CheckStandardOutputUse relies on the sweep rules having been applied
    // already.
    if (!CheckSweepOptions(options, error) || !CheckStandardOutputUse(options, error)) {
        return std::nullopt;
    }
    return options;
}

} // namespace kinovo::cli
