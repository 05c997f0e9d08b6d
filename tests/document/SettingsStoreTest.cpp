/*
 * Checks a settings store whose values are addressed by section and name: reads fall back to
 * built-in defaults, and writes count within their own section.
 */
#include "document/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsStore, UnwrittenValuesGiveTheirDefaults)
{
    const struct {
        const char* section;
        const char* name;
        const char* text;
    } cases[] = {
        {"Settings", "Precision", "3"},
        {"Settings", "SimulationDir", ""},
        {"Settings", "ComponentDir", ""},
        {"Settings", "DataSetDir", ""},
        {"Settings", "MatSetDir", ""},
        {"GLSettings", "front", "   0.5"},
        {"GLSettings", "back", "1500.0"},
        {"GLSettings", "fieldofview", "   45"},
    };
    MemorySettingsStore store;
    for (const auto& c : cases) {
        EXPECT_EQ(store.ReadText(c.section, c.name), c.text) << c.section << "/" << c.name;
        // ReadText fills in the default, while Read still reports that nothing was written, so
        // reading a default does not store it.
        EXPECT_FALSE(store.Read(c.section, c.name).has_value());
    }
    EXPECT_EQ(store.ReadInt("Settings", "Precision"), 3);
    EXPECT_EQ(store.ReadText("Settings", "NoSuchValue"), "");
}

TEST(SettingsStore, WrittenValuesAreReadBackPerSection)
{
    MemorySettingsStore store;
    store.WriteInt("Settings", "Precision", 7);
    // The same name has a default in GLSettings; a store keyed by name alone would give "x" for
    // both sections.
    store.Write("Settings", "front", "x");
    EXPECT_EQ(store.ReadInt("Settings", "Precision"), 7);
    EXPECT_EQ(store.ReadText("GLSettings", "front"), "   0.5");
    EXPECT_EQ(store.ReadText("Settings", "front"), "x");
}

TEST(SettingsStore, AnIntegerThatDoesNotParseFallsBackToTheDefault)
{
    MemorySettingsStore store;
    store.Write("Settings", "Precision", "lots");
    // The written text is no number, so the result is the default 3 and not 0.
    EXPECT_EQ(store.ReadInt("Settings", "Precision"), 3);
}

} // namespace
