#pragma once
// The list of the most recently opened or saved projects, newest first, kept in the
// settings store's section "Recent File List" as "File1" ... "File4".

#include "document/SettingsStore.h"

#include <string>
#include <vector>

class RecentProjects {
public:
    static constexpr int maxEntries = 4;

    explicit RecentProjects(SettingsStore& settings);

    const std::vector<std::string>& Entries() const { return entries; }
    // Puts `path` first, dropping an older entry for the same file and the oldest beyond four.
    void Add(const std::string& path);
    void Remove(std::size_t index);

private:
    void Load();
    void Store();

    SettingsStore& settings;
    std::vector<std::string> entries;
};
