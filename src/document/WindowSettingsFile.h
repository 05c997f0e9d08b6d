#pragma once
// The window's settings as the batch runner sees them: the INI file that Qt's QSettings
// keeps for "Kolvrig"/"Kinovo" on Linux ($XDG_CONFIG_HOME/Kolvrig/Kinovo.conf, else
// ~/.config/Kolvrig/Kinovo.conf), read once and never written. The runner asks it
// whether the user has allowed a project's model library in the window, without
// linking Qt. What the runner writes stays in memory.

#include "document/SettingsStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace kinovo {

// Where QSettings keeps the window's settings for this user; empty when neither
// $XDG_CONFIG_HOME nor $HOME is set.
std::string WindowSettingsPath();

// One value of QSettings' INI form as the string it was written from ("a, b" written as
// a string is stored quoted; escapes such as \" \\ \n \x00e4 are decoded); nothing for
// a value QSettings would not read back as one string (a list, a typed value).
std::optional<std::string> UnescapeIniValue(std::string_view text);

class WindowSettingsFile : public MemorySettingsStore {
public:
    // Reads `path`; a missing or unreadable file gives no values.
    explicit WindowSettingsFile(const std::string& path);
};

// The batch runner's settings: in memory, except that the answers to the question
// whether a project may load its model library come from the window's settings file,
// so that a library is run without a window only as the user has allowed it in one.
class WindowTrustSettings : public MemorySettingsStore {
public:
    explicit WindowTrustSettings(const std::string& windowSettingsPath) : window(windowSettingsPath) {}

    std::optional<std::string> Read(std::string_view section, std::string_view name) const override;

private:
    WindowSettingsFile window;
};

} // namespace kinovo
