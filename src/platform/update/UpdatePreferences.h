#pragma once

#include <QString>
#include <optional>

// Where the update component keeps its choices and its last check date: the user defaults.
class UpdatePreferences {
public:
    static constexpr const char *automaticChecksKey = "automaticallyChecksForUpdates";
    static constexpr const char *automaticDownloadsKey = "automaticallyDownloadsUpdates";
    static constexpr const char *lastCheckKey = "lastUpdateCheckDate";

    virtual ~UpdatePreferences() = default;

    virtual std::optional<bool> flag(const QString &key) const = 0;
    virtual void setFlag(const QString &key, bool value) = 0;
    virtual std::optional<double> number(const QString &key) const = 0;
    virtual void setNumber(const QString &key, double value) = 0;
};
