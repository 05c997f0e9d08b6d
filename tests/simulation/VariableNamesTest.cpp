/*
 * Pins which variable names a simulation library may use and what is reported about the rest. The
 * first test calls the name check directly and fixes its exact wording. The second loads a fixture
 * library, steered by two environment variables, and compares the log with that same check's
 * message, so the wording is spelled out in one place only.
 */
#include "SimulationTestSupport.h"
#include "simulation/SimulationDLL.h"
#include "simulation/VariableNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Begins with the quote that closes the quoted name. It is a std::string so that a plain literal
// can be joined to it with +.
const std::string kRefused = "\" holds a blank, comma, quote or control character";

} // namespace

TEST(VariableNames, NamesThatWouldBreakAResultHeaderAreRefusedAndShownOnOneLine)
{
    // Control characters must come back as visible escapes, so that the message stays on one line:
    // a line feed as \n, the bell (7) as \x07.
    const struct {
        std::string name;
        std::string fault;  // empty: usable
    } cases[] = {
        {"phi", ""},
        {"x_1.dot[2]", ""},
        {"der(x)", ""},
        {"\xc3\xa4ngle", ""},  // UTF-8 letters are fine
        {"two words", "Simulation library variable name \"two words" + kRefused},
        {"a,b", "Simulation library variable name \"a,b" + kRefused},
        {"say\"hi\"", "Simulation library variable name \"say\"hi\"" + kRefused},
        {"it's", "Simulation library variable name \"it's" + kRefused},
        {"line\nbreak", "Simulation library variable name \"line\\nbreak" + kRefused},
        {"tab\there", "Simulation library variable name \"tab\\there" + kRefused},
        {"cr\r", "Simulation library variable name \"cr\\r" + kRefused},
        {std::string("bell\a"), "Simulation library variable name \"bell\\x07" + kRefused},
        {"del\x7f", "Simulation library variable name \"del\\x7f" + kRefused},
        {"", "Simulation library has a variable without a name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kinovo::UnusableVariableName(c.name), c.fault) << c.name;
    }
}

TEST(VariableNames, ALibraryWithAnOddNameInAnyTableDoesNotLoadAndSaysWhichName)
{
    const struct {
        const char* table;
        const char* name;
        bool loads;
    } cases[] = {
        {"state", "ok_name", true},
        {"state", "x,y", false},
        {"param", "mass kg", false},
        {"insig", "u\n1", false},
        {"anim", "\"a\"", false},
    };
    // Both variables are set before Load and overwrite the previous case's values.
    for (const auto& c : cases) {
        ::setenv("KINOVO_FIXTURE_ODD_TABLE", c.table, 1);
        ::setenv("KINOVO_FIXTURE_ODD_NAME", c.name, 1);
        SSimulationDLL simulation;
        kinovo::test::LogCapture log;
        const bool loaded = simulation.Load(std::string(KINOVO_FIXTURE_LIBS) + "/dll_odd_name.so");
        EXPECT_EQ(loaded, c.loads) << c.table << " " << c.name;
        if (!c.loads) {
            EXPECT_EQ(log.Text(), kinovo::UnusableVariableName(c.name) + "\n") << c.table;
            // A refused load must leave no library handle and no state names behind, whichever
            // table held the odd name.
            EXPECT_EQ(simulation.library, nullptr);
            EXPECT_TRUE(simulation.stateNames.empty());
        }
    }
    ::unsetenv("KINOVO_FIXTURE_ODD_TABLE");
    ::unsetenv("KINOVO_FIXTURE_ODD_NAME");
}
