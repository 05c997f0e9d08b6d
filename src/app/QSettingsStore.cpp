/*
 * Maps a section and name to one QSettings key, "section/name", and keeps values as text,
 * converting between UTF-8 and QString in both directions.
 */
#include "app/QSettingsStore.h"

namespace {

QString Key(std::string_view section, std::string_view name)
{
    // A string_view need not end in a null character, so the lengths are passed along.
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('/') +
           QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

QSettingsStore::QSettingsStore() : settings(std::make_unique<QSettings>(QStringLiteral("Kolvrig"), QStringLiteral("Kinovo")))
{
}

QSettingsStore::QSettingsStore(const QString& fileName)
    : settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
}

std::optional<std::string> QSettingsStore::Read(std::string_view section, std::string_view name) const
{
    const QString key = Key(section, name);
    // Separates a missing key, which gives nullopt, from one stored with empty text.
    if (!settings->contains(key)) {
        return std::nullopt;
    }
    return settings->value(key).toString().toStdString();
}

void QSettingsStore::Write(std::string_view section, std::string_view name, const std::string& value)
{
    settings->setValue(Key(section, name), QString::fromStdString(value));
}
