/*
 * Reads and writes settings as text under a section and a name, with a table of defaults for what
 * is not stored. ReadText, ReadInt and WriteInt all go through Read and Write, which the in-memory
 * store implements on a container. Integers are kept as decimal text.
 */
#include "document/SettingsStore.h"

#include <array>
#include <charconv>

namespace {

constexpr std::array<SettingDefault, 14> settingDefaults{{
    {"Settings", "Precision", "3"},
    {"Settings", "SmoothRealtime", "0"},
    {"Settings", "FollowTimeCursor", "0"},  // the list view selects the cursor's row
    {"Settings", "SimulationDir", ""},
    {"Settings", "ComponentDir", ""},
    {"Settings", "DataSetDir", ""},
    {"Settings", "MatSetDir", ""},
    {"Settings", "CCompiler", ""},  // the compiler of equation files; empty: $KINOVO_CC, else cc
    {"GLSettings", "front", "   0.5"},
    {"GLSettings", "back", "1500.0"},
    {"GLSettings", "fieldofview", "   45"},
    {"GLSettings", "DrawComponents", "1"},
    {"GLSettings", "FrameModel", "0"},  // View All when a geometry loads
    {"GLSettings", "TranslucentGhosts", "0"},  // a reference run's ghosts filled, not wireframes
}};

// After leading spaces, which from_chars would not skip, the whole text must be one integer: "
// 45" gives 45, while "1500.0" stops at the point and gives nothing, as does a value too large for
// int.
std::optional<int> ParseInt(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// Both names must match exactly, case included. The result points into the static table, so it
// stays valid; null means unlisted.
const SettingDefault* FindSettingDefault(std::string_view section, std::string_view name)
{
    for (const SettingDefault& entry : settingDefaults) {
        if (entry.section == section && entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// A stored empty string still hides the default; a setting neither stored nor listed reads as
// empty.
std::string SettingsStore::ReadText(std::string_view section, std::string_view name) const
{
    if (std::optional<std::string> stored = Read(section, name)) {
        return *stored;
    }
    const SettingDefault* fallback = FindSettingDefault(section, name);
    return fallback != nullptr ? std::string(fallback->value) : std::string();
}

// Stored text that is no integer falls through to the default; a default that is none either, such
// as "1500.0", gives 0.
int SettingsStore::ReadInt(std::string_view section, std::string_view name) const
{
    if (std::optional<std::string> stored = Read(section, name)) {
        if (std::optional<int> value = ParseInt(*stored)) {
            return *value;
        }
    }
    const SettingDefault* fallback = FindSettingDefault(section, name);
    if (fallback != nullptr) {
        if (std::optional<int> value = ParseInt(fallback->value)) {
            return *value;
        }
    }
    return 0;
}

void SettingsStore::WriteInt(std::string_view section, std::string_view name, int value)
{
    Write(section, name, std::to_string(value));
}

std::optional<std::string> MemorySettingsStore::Read(std::string_view section, std::string_view name) const
{
    // Looking up with find adds no entry for a missing key, so later reads still reach the
    // default.
    const auto found = values.find({std::string(section), std::string(name)});
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

void MemorySettingsStore::Write(std::string_view section, std::string_view name, const std::string& value)
{
    values[{std::string(section), std::string(name)}] = value;
}
