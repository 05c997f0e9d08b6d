#pragma once
// The settings store of the desktop program: QSettings under the company "Kolvrig" and
// the application "Kinovo" (an INI file in the user's XDG config folder), with the groups
// "Settings" and "GLSettings" as the document names them.

#include "document/SettingsStore.h"

#include <QSettings>

#include <memory>

class QSettingsStore : public SettingsStore {
public:
    // The user's own settings.
    QSettingsStore();
    // Settings kept in the INI file `fileName` (for tests and portable set-ups).
    explicit QSettingsStore(const QString& fileName);

    std::optional<std::string> Read(std::string_view section, std::string_view name) const override;
    void Write(std::string_view section, std::string_view name, const std::string& value) override;

    QSettings& Backend() { return *settings; }

private:
    std::unique_ptr<QSettings> settings;
};
