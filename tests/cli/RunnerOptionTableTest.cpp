// The option table behind `kinovo-run --help` and the manual page's OPTIONS section.

#include "cli/RunnerOptionTable.h"
#include "cli/RunnerOptions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using kinovo::cli::FormatOptionsForHelp;
using kinovo::cli::FormatOptionsForManual;
using kinovo::cli::OptionGroup;
using kinovo::cli::RunnerOptionGroups;

// A small table with what the layouts must handle: a short and a long synopsis, two
// spellings, a text that wraps, option names and a dash in the text, a titled group.
const std::vector<OptionGroup>& SampleGroups()
{
    // The table is built on the first call and handed out by reference, so both layout tests
    // compare against the same data.
    static const std::vector<OptionGroup> groups{
        {"",
         {
             {{{"--row", "N"}}, "move the time cursor to row N"},
             {{{"-q", ""}, {"--quiet", ""}}, "print only errors"},
             {{{"--plot", "FILE.png|FILE.svg NAME[,NAME...]"}},
              "draw the named states of the current DataSet over the whole run into a PNG or SVG picture "
              "with --size"},
         },
         ""},
        {"Sweeps",
         {{{{"--jobs", "N"}}, ".so libraries run in worker processes"}},
         "A name - writes to standard output."},
    };
    return groups;
}

TEST(RunnerOptionTableTest, HelpPutsTextsInOneColumnWrappedTo80Characters)
{
    // Texts start at column 23: "  --row N" takes 9 characters and 14 spaces fill the rest. The
    // synopsis of --plot is longer than that, so its text begins on the next line. Its first line
    // ends at 23 + 53 = 76 characters, because adding " whole" would make 82.
    EXPECT_EQ(FormatOptionsForHelp(SampleGroups()),
              "  --row N              move the time cursor to row N\n"
              "  -q, --quiet          print only errors\n"
              "  --plot FILE.png|FILE.svg NAME[,NAME...]\n"
              "                       draw the named states of the current DataSet over the\n"
              "                       whole run into a PNG or SVG picture with --size\n"
              "\n"
              "Sweeps:\n"
              "  --jobs N             .so libraries run in worker processes\n"
              "  A name - writes to standard output.\n");
}

TEST(RunnerOptionTableTest, ManualSetsNamesInBoldEscapesDashesAndGuardsControlCharacters)
{
    // In roff a line that begins with a dot is a request, and .so would read in another file, so
    // the zero-width \& has to stand before it. The untitled group gets no .SS heading. Texts gain
    // a capital and a full stop, while the closing note keeps the full stop it already has.
    EXPECT_EQ(FormatOptionsForManual(SampleGroups()),
              ".TP\n\\fB\\-\\-row\\fR \\fIN\\fR\nMove the time cursor to row N.\n"
              ".TP\n\\fB\\-q\\fR, \\fB\\-\\-quiet\\fR\nPrint only errors.\n"
              ".TP\n\\fB\\-\\-plot\\fR \\fIFILE.png|FILE.svg NAME[,NAME...]\\fR\n"
              "Draw the named states of the current DataSet over the whole run into a PNG or SVG picture "
              "with \\fB\\-\\-size\\fR.\n"
              ".SS \"Sweeps\"\n"
              ".TP\n\\fB\\-\\-jobs\\fR \\fIN\\fR\n\\&.so libraries run in worker processes.\n"
              ".PP\nA name \\- writes to standard output.\n");
}

std::string ParseError(const std::vector<std::string>& words)
{
    // The first entry takes the place of the program name. The pointers lead into the strings of
    // the caller's vector, which outlives the parse.
    std::vector<const char*> argv{"kinovo-run"};
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    std::string error;
    kinovo::cli::ParseRunnerOptions(static_cast<int>(argv.size()), argv.data(), error);
    // The message is the whole result; what the parser returns is not looked at.
    return error;
}

// The table and the parser agree on which options exist and which take a value.
TEST(RunnerOptionTableTest, EveryListedOptionIsOneTheParserKnowsWithItsValue)
{
    for (const OptionGroup& group : RunnerOptionGroups()) {
        for (const auto& option : group.options) {
            for (const auto& form : option.forms) {
                const std::string name(form.name);
                SCOPED_TRACE(name);
                const std::string alone = ParseError({name});
                // A lone option may still bring another complaint, such as a missing SIMULATION,
                // so the checks look for particular phrases instead of an empty message.
                EXPECT_EQ(alone.find("unknown option"), std::string::npos) << alone;
                if (form.argument.empty()) {
                    EXPECT_EQ(alone.find("needs a value"), std::string::npos) << alone;
                } else {
                    EXPECT_NE(alone.find("needs a value"), std::string::npos) << alone;
                    const std::string given = ParseError({name, "x"});
                    // The "x" need not be a valid value: a numeric option may refuse it, as long
                    // as the name itself is known.
                    EXPECT_EQ(given.find("unknown option"), std::string::npos) << given;
                }
            }
        }
    }
}

TEST(RunnerOptionTableTest, TheOptionsOfTheHelpFit80Columns)
{
    std::istringstream options(FormatOptionsForHelp(RunnerOptionGroups()));
    for (std::string line; std::getline(options, line);) {
        // This measures the real table, not the sample, so a new option whose help line grows too
        // wide fails here and the line is printed.
        EXPECT_LE(line.size(), 80u) << line;
    }
}

} // namespace
