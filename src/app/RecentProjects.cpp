/*
 * Keeps a list of paths in memory and mirrors it to the settings store. The constructor fills the
 * list through Load; Add and Remove change it and then call Store, so both copies agree after each
 * change.
 */
#include "app/RecentProjects.h"

#include <algorithm>

namespace {
constexpr const char* section = "Recent File List";

std::string EntryName(int index)
{
    return "File" + std::to_string(index + 1);
}
} // namespace

RecentProjects::RecentProjects(SettingsStore& settings) : settings(settings)
{
    Load();
}

void RecentProjects::Load()
{
    entries.clear();
    for (int i = 0; i < maxEntries; ++i) {
        const std::string path = settings.ReadText(section, EntryName(i));
        if (!path.empty() && std::find(entries.begin(), entries.end(), path) == entries.end()) {
            entries.push_back(path);
        }
    }
}

void RecentProjects::Store()
{
    // Spare slots are written as empty text, which Load skips. With two entries left, File3 and
    // File4 are blanked, so a removed path does not return at the next start.
    for (int i = 0; i < maxEntries; ++i) {
        const auto index = static_cast<std::size_t>(i);
        settings.Write(section, EntryName(i), index < entries.size() ? entries[index] : std::string());
    }
}

void RecentProjects::Add(const std::string& path)
{
    entries.erase(std::remove(entries.begin(), entries.end(), path), entries.end());
    entries.insert(entries.begin(), path);
    if (entries.size() > static_cast<std::size_t>(maxEntries)) {
        entries.resize(static_cast<std::size_t>(maxEntries));
    }
    Store();
}

void RecentProjects::Remove(std::size_t index)
{
    if (index < entries.size()) {
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
        Store();
    }
}
