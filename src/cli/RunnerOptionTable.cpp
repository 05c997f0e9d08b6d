/*
 * Holds the descriptions of the command-line options and prints them in two forms, as plain text
 * for the terminal and as roff for the manual. FormatOptionsForHelp and FormatOptionsForManual
 * walk the same groups in the same order; the first lays text out with Wrap, the second passes it
 * through the roff helpers for escaping and fonts. The table does not drive the parsing:
 * ParseRunnerOptions compares the option names itself, so an option added, renamed or given
 * another range has to be changed in both places.
 */
#include "RunnerOptionTable.h"

#include <cctype>
#include <cstddef>

namespace kinovo::cli {
namespace {

// With the descriptions starting at column 23, a line has room for 57 characters of description.
constexpr std::size_t helpWidth = 80;
constexpr std::size_t helpTextColumn = 23;  // where the descriptions start

// Words of `text` laid out in lines of at most `width` characters, each after `indent`
// blanks; the first line's indent is already written by the caller.
std::string Wrap(std::string_view text, std::size_t firstColumn, std::size_t indent, std::size_t width)
{
    // `column` counts the characters already on the current line, including those the caller
    // wrote. From column 23, "the integrator" goes to 26 after the first word and to 37 after the
    // blank and the second.
    std::string out;
    std::size_t column = firstColumn;
    bool lineStart = true;
    while (!text.empty()) {
        // On the last word find gives npos; substr then takes all that is left, and the next line
        // empties `text` to end the loop.
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        // Two blanks in a row or a leading blank give an empty word, which is dropped, so spacing
        // in the table does not reach the output.
        if (word.empty()) {
            continue;
        }
        // The 1 is the blank that would go before the word. At the start of a line the test is
        // skipped, so a word longer than the line is written whole and overruns the width instead
        // of looping or being cut.
        if (!lineStart && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            lineStart = true;
        }
        // The blank is written only between two words of one line, so no line ends in a blank.
        if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineStart = false;
    }
    return out;
}

// Joins the spellings with commas, each followed by its argument if it has one: "-q, --quiet" or
// "--abstol X, --reltol X".
std::string HelpSynopsis(const OptionHelp& option)
{
    std::string synopsis;
    for (const OptionForm& form : option.forms) {
        if (!synopsis.empty()) {
            synopsis += ", ";
        }
        synopsis += form.name;
        if (!form.argument.empty()) {
            synopsis += ' ';
            synopsis += form.argument;
        }
    }
    return synopsis;
}

// Text for roff: minus signs as \-, backslashes as \e, and no line beginning with a
// control character.
std::string RoffEscape(std::string_view text)
{
    // Looks at one character at a time without context, which lets RoffSentence pass single
    // characters and whole option names alike.
    std::string out;
    for (const char c : text) {
        // A bare hyphen may be typeset as a hyphen character; the escaped form stays a minus sign
        // that can be searched for and copied into a shell.
        if (c == '-') {
            out += "\\-";
        } else if (c == '\\') {
            // A lone backslash would start a roff escape and swallow the text after it.
            out += "\\e";
        } else {
            out += c;
        }
    }
    return out;
}

// The characters that can continue an option name: lower-case letters, digits and the minus sign.
// The cast is needed because the cctype functions are undefined for negative char values.
bool IsOptionCharacter(char c)
{
    return std::islower(static_cast<unsigned char>(c)) != 0 || std::isdigit(static_cast<unsigned char>(c)) != 0 ||
           c == '-';
}

// A sentence of the table as roff: the option names in it bold, the first letter upper case.
std::string RoffSentence(std::string_view text)
{
    // Copies the text through RoffEscape and wraps each option name it meets in font changes, so
    // "with --csv or" becomes "with \fB\-\-csv\fR or".
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // An option name starts with two minus signs and a lower-case letter, and not in the
        // middle of another word. So the bare "--" and the placeholder "--OPTION=VALUE" stay in
        // the normal font.
        const bool optionStart = text.compare(i, 2, "--") == 0 && i + 2 < text.size() &&
                                 std::islower(static_cast<unsigned char>(text[i + 2])) != 0 &&
                                 (i == 0 || !IsOptionCharacter(text[i - 1]));
        if (!optionStart) {
            out += RoffEscape(text.substr(i, 1));
            ++i;
            continue;
        }
        // The letter after the two minus signs is already known to match, so `end` moves past at
        // least three characters and the outer loop makes progress.
        std::size_t end = i + 2;
        while (end < text.size() && IsOptionCharacter(text[end])) {
            ++end;
        }
        // The font escapes are added after escaping the name; passed through RoffEscape
        // themselves, they would be printed as text.
        out += "\\fB" + RoffEscape(text.substr(i, end - i)) + "\\fR";
        i = end;
    }
    // A sentence that begins with an option name now starts with a backslash, so it is left alone
    // and the option keeps its spelling.
    if (!out.empty() && std::islower(static_cast<unsigned char>(out.front())) != 0) {
        out.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(out.front())));
    }
    // roff takes a line that begins with a dot or an apostrophe as a request. RoffEscape leaves
    // both unchanged, so the zero-width \& goes in front here.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

// The manual's counterpart of HelpSynopsis, with names in bold and arguments in italics: "--row N"
// becomes "\fB\-\-row\fR \fIN\fR".
std::string RoffSynopsis(const OptionHelp& option)
{
    std::string synopsis;
    for (const OptionForm& form : option.forms) {
        if (!synopsis.empty()) {
            synopsis += ", ";
        }
        synopsis += "\\fB" + RoffEscape(form.name) + "\\fR";
        if (!form.argument.empty()) {
            synopsis += " \\fI" + RoffEscape(form.argument) + "\\fR";
        }
    }
    return synopsis;
}

} // namespace

const std::vector<OptionGroup>& RunnerOptionGroups()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The entries hold string views of literals; text assembled at run time would need an
    // owner that lives as long. An entry's text has no final full stop, because the manual adds
    // one, while a group's note brings its own.
    static const std::vector<OptionGroup> groups{
        {"",
         {
             {{{"--project", "FILE.qvp"}}, "load a project: its simulation, geometry, run settings and DataSets"},
             {{{"--trust-library", ""}},
              "run the model library or FMU that --project names even when it has not been allowed in "
              "Kinovo's window as it is now; without it such a project is refused (exit status 2)"},
             {{{"--solver", "ode45|ode23|ode113|ode15s|ode23s"}}, "the integrator"},
             {{{"--abstol", "X"}, {"--reltol", "X"}},
              "absolute and relative tolerance, any positive number (a relative tolerance below 100 units "
              "of rounding is raised, with a log line)"},
             {{{"--min-step", "X"}}, "the smallest step before the step-size guard ends a run, 1e-14 to 1e32"},
             {{{"--total", "T"}, {"--dt", "H"}},
              "run length and output step (defaults: the project's, else 10 and 0.05)"},
             {{{"--set", "NAME=VALUE"}},
              "set a parameter, a state, the time or \"disc. state\" at the time cursor before the run "
              "(parameters are looked up first); may be repeated"},
             {{{"--continue", ""}}, "continue the current DataSet instead of starting a new run"},
             {{{"--no-run", ""}}, "load, and write the outputs, without running"},
             {{{"--geometry", "FILE.geo"}}, "load a geometry after the simulation"},
             {{{"--row", "N"}}, "move the time cursor to row N after the run (default: the last row)"},
             {{{"--tree", ""}}, "print the geometry as the model tree shows it, at the time cursor"},
             {{{"--describe", ""}},
              "print the simulation's states, parameters with their values, input signals, animation "
              "variables and events (for an FMU also its own names beside them), and run nothing"},
             {{{"--qvd", "FILE"}}, "save the current DataSet as a dataset file (- for standard output)"},
             {{{"--mat", "FILE"}},
              "save the current DataSet as a MAT file with the variables t, y, disc_state, names, params "
              "and param_names"},
             {{{"--h5", "FILE.h5"}},
              "save the run as HDF5: a group run_000000 with t, y, disc_state, names, parameters and how the "
              "run was made; in a sweep one file holds every run and the summary"},
             {{{"--csv", "FILE"}}, "save the current DataSet as CSV with exact values (- for standard output)"},
             {{{"--outputs", ""}}, "with --csv or --h5: add the input signals and animation variables"},
             {{{"--diagnostics", ""}},
              "with --csv: add per row the solver's step size, order, and the accepted and rejected steps "
              "and rhs evaluations since the row before"},
             {{{"--events", "FILE.csv"}},
              "save where the current DataSet's runs had their events: a line row,time,event,mode_before,"
              "mode_after per located event, and a last line with the event guard or failure where the "
              "step-size guard or a solver failure ended a run (- for standard output)"},
             {{{"--compare", "A.qvd,B.qvd"}},
              "print per state the largest |A - B|, its time and the RMS difference as CSV "
              "(name,max_abs_difference,time_of_max,rms_difference) on standard output, B interpolated on "
              "A's times, never across an event; the files need SIMULATION's names; runs nothing"},
             {{{"--compare-datasets", "I,J"}}, "the same for the DataSets I and J of the project (from 0)"},
             {{{"--check-accuracy", ""}},
              "run the current DataSet again with both tolerances divided by 100 into a new DataSet, print "
              "per state the largest deviation and a verdict line on standard error, exit status 3 when the "
              "run was not resolved"},
             {{{"--save-project", "FILE.qvp"}}, "save the project"},
             {{{"--plot", "FILE.png|FILE.svg NAME[,NAME...]"}},
              "draw the named states, input signals or animation variables of the current DataSet over "
              "the whole run into a PNG or SVG picture, with axes, tick labels and a legend; needs no display"},
             {{{"--size", "WxH"}},
              "the size of every picture in pixels, 1x1 to 20000x20000 (default 800x600, for --image and "
              "--video 640x480; a video's odd width or height is rounded down to even)"},
             {{{"--image", "FILE.bmp|FILE.png"}},
              "draw the geometry at the time cursor as an animation window shows it, as PNG or BMP by the "
              "name's ending (other endings are refused); needs a display, or xvfb-run"},
             {{{"--video", "FILE.mp4|FILE.mkv|FILE.webm"}},
              "draw the current DataSet as a video as an animation window shows it: at the project's "
              "Realtime playback speed a frame every 1/fps of simulated time, posed between rows, at the "
              "other speeds one frame per row; .mp4 and .mkv hold H.264 (else MPEG-4 Part 2), .webm VP9 "
              "(else VP8); needs a display, or xvfb-run; a video that fails leaves no file, and a build "
              "without video export refuses the option"},
             {{{"--fps", "N"}}, "frames per second of --video, 1 to 240 (default 30)"},
             {{{"--camera", "D,A,E"}},
              "camera distance, azimuth and elevation (radians) of --image and --video (default: the "
              "animation view's reset camera, 8,3.141592,0)"},
             {{{"--camera", "fit"}, {"--camera", "fit,A,E"}},
              "View All: the camera of --image and --video looks at the middle of the model over the whole "
              "current DataSet and stands back until it fits, with the reset camera's angles or A,E"},
             {{{"--fov", "DEGREES"}},
              "the opening angle of --image and --video, 0.1 to 180 (default: the desktop program's "
              "Preferences, else 45)"},
             {{{"--clip", "NEAR,FAR"}},
              "the clipping distances of --image and --video, 0 < NEAR < FAR (default: the Preferences, "
              "else 0.5,1500)"},
             {{{"--follow", "BODY"}},
              "the camera of --image and --video looks at the origin of BODY in every frame (its full name "
              "in the geometry file, as pivot.arm); a name the geometry does not have is an error"},
             {{{"--ghost", "N"}},
              "--image and --video also draw DataSet N (0-based, in the DataSets list's order after the "
              "run) as wireframe ghosts, posed at the rows of the picture's times; with --camera fit the "
              "framing includes them"},
             {{{"--stats", ""}},
              "print the solver, steps, evaluations, events, rows and run time, and whether an equation "
              "file's equations ran compiled"},
             {{{"--print-equations", ""}},
              "write the equation file SIMULATION (.dyn) to standard output as a plain equation file: the "
              "equations derived from a lagrangian section written out, every constant with 17 significant "
              "digits; nothing is run"},
             {{{"--interpret", ""}},
              "run an equation file's equations interpreted (by default they are compiled to native code "
              "with the system's C compiler, or $KINOVO_CC, and cached under $XDG_CACHE_HOME/kinovo)"},
             {{{"--print-generated", "FILE.dyn"}}, "write the C source made from the equations of FILE.dyn"},
             {{{"-q", ""}, {"--quiet", ""}}, "print only errors"},
             {{{"-h", ""}, {"--help", ""}}, "print this text and exit"},
             {{{"--version", ""}}, "print the version and exit"},
         },
         "A file name - for --csv, --qvd, --events or --summary writes to standard output; the log, and then every "
         "report (--stats, --tree), goes to standard error; --mat, --h5 and --save-project need a real file. "
         "The folders of output files are created when they do not exist. An output that is one of the "
         "inputs, or two outputs that are one file, is a usage error (--save-project may write the opened "
         "project back); inputs must be regular files, not pipes or devices. An option with a value may also "
         "be given as --OPTION=VALUE; short options combine (-qh); -- ends the options."},
        {"Sweeps (many runs of one simulation)",
         {
             {{{"--sweep", "NAME=FROM:TO:COUNT"}},
              "run COUNT values of a parameter or initial state, evenly spaced from FROM to TO; repeated, "
              "the runs are the full grid of all sweeps, numbered from 0 with the last sweep varying fastest"},
             {{{"--sweep-file", "FILE.csv"}},
              "the runs of a sweep as a table: a header line of names, one run per line (crossed with --sweep)"},
             {{{"--jobs", "N"}},
              "runs at once (default: the number of cores); model libraries run in worker processes, "
              "equation files in threads"},
             {{{"--shard", "K/M"}},
              "run only every M-th run of the sweep from run K (0 <= K < M), to spread one sweep over M "
              "machines or batch tasks"},
             {{{"--summary", "FILE.csv"}},
              "one line per run: its index, the swept values, how it ended, its statistics and its final state "
              "(- for standard output)"},
             {{{"--merge", "OUT.h5 IN.h5..."}, {"--merge", "OUT.csv IN.csv..."}},
              "merge the HDF5 files of a sweep's shards into one, or their summaries; every run must be there "
              "exactly once (exit status 3 lists the missing and doubled runs)"},
         },
         "In a sweep --csv, --mat and --qvd name one file per run: {index} is replaced by the run's index, "
         "{NAME} by the value of a swept NAME, and the name must contain {index}. The exit status is 1 if "
         "any run failed."},
    };
    return groups;
}

// Each entry starts with two blanks and its synopsis; the description begins at column 23, on the
// same line if it fits and otherwise on the next.
std::string FormatOptionsForHelp(const std::vector<OptionGroup>& groups)
{
    std::string out;
    for (const OptionGroup& group : groups) {
        // The first group has no title and so follows the usage text without a heading or an extra
        // blank line.
        if (!group.title.empty()) {
            out += "\n" + std::string(group.title) + ":\n";
        }
        for (const OptionHelp& option : group.options) {
            const std::string synopsis = "  " + HelpSynopsis(option);
            out += synopsis;
            // At least two blanks must separate the columns, so a synopsis of up to 21 characters
            // shares its line. "  --project FILE.qvp" has 20 and gets 3 blanks; "  --abstol X,
            // --reltol X" has 24 and puts its description on the next line.
            if (synopsis.size() + 2 > helpTextColumn) {
                out += '\n';
                out.append(helpTextColumn, ' ');
            } else {
                out.append(helpTextColumn - synopsis.size(), ' ');
            }
            // Both branches above leave the cursor at the description column, which is what Wrap
            // is told as its first column.
            out += Wrap(option.text, helpTextColumn, helpTextColumn, helpWidth) + "\n";
        }
        // A note runs across the full width, indented by two blanks like the entries.
        if (!group.note.empty()) {
            out += "  " + Wrap(group.note, 2, 2, helpWidth) + "\n";
        }
    }
    return out;
}

// Writes requests and text on separate lines, since roff recognizes a request only at the start of
// a line. The result is only the body of a section; it contains no page header.
std::string FormatOptionsForManual(const std::vector<OptionGroup>& groups)
{
    std::string out;
    for (const OptionGroup& group : groups) {
        // The quotes keep a title with blanks together as one argument of .SS.
        if (!group.title.empty()) {
            out += ".SS \"" + RoffEscape(group.title) + "\"\n";
        }
        for (const OptionHelp& option : group.options) {
            // .TP takes the next line as the tag and what follows as its indented paragraph, so
            // the synopsis must stay on one line of its own.
            out += ".TP\n" + RoffSynopsis(option) + "\n" + RoffSentence(option.text) + ".\n";
        }
        // .PP ends the indentation of the last entry, so the note reads as a paragraph of the
        // whole group.
        if (!group.note.empty()) {
            out += ".PP\n" + RoffSentence(group.note) + "\n";
        }
    }
    return out;
}

} // namespace kinovo::cli
