#pragma once
// The per-user settings of Kinovo, in the sections "Settings" and "GLSettings". The Qt
// application stores them with QSettings; tests and the batch runner keep them in memory.
// Reading a value that was never written gives the value's default.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct SettingDefault {
    std::string_view section;
    std::string_view name;
    std::string_view value;  // as text; empty for values without a default
};

// The settings Kinovo keeps, with their defaults.
const SettingDefault* FindSettingDefault(std::string_view section, std::string_view name);

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored text, or nothing when the value was never written.
    virtual std::optional<std::string> Read(std::string_view section, std::string_view name) const = 0;
    virtual void Write(std::string_view section, std::string_view name, const std::string& value) = 0;

    // The stored text, else the setting's default, else empty.
    std::string ReadText(std::string_view section, std::string_view name) const;
    // The stored integer, else the default; text that is not an integer gives the default.
    int ReadInt(std::string_view section, std::string_view name) const;
    void WriteInt(std::string_view section, std::string_view name, int value);
};

class MemorySettingsStore : public SettingsStore {
public:
    std::optional<std::string> Read(std::string_view section, std::string_view name) const override;
    void Write(std::string_view section, std::string_view name, const std::string& value) override;

private:
    std::map<std::pair<std::string, std::string>, std::string> values;
};
