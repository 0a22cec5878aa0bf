#pragma once

#include "shell/UserDefaults.h"

#include <QString>
#include <memory>
#include <optional>

struct StoreError;

// Where the launch finds the note store and which user defaults it works on. The
// application uses current(); tests make their own with a temporary folder and file.
class LaunchEnvironment final {
public:
    LaunchEnvironment(std::optional<QString> dataDirectoryOverride, std::shared_ptr<UserDefaults> defaults);

    // No override and the standard user defaults, made once per process.
    static const LaunchEnvironment &current();

    const std::optional<QString> &dataDirectoryOverride() const { return m_dataDirectoryOverride; }
    UserDefaults &defaults() const { return *m_defaults; }
    bool usesDefaultLocation() const { return !m_dataDirectoryOverride.has_value(); }

    // "Notes.store" in the data directory ($XDG_DATA_HOME/Lumivane, or the override), which
    // is created owner-only with any missing parents. nullopt, with `error` set, when it cannot be.
    std::optional<QString> storeURL(StoreError *error = nullptr) const;

private:
    std::optional<QString> m_dataDirectoryOverride;
    std::shared_ptr<UserDefaults> m_defaults;
};
