#pragma once

#include "platform/update/UpdatePreferences.h"

class UserDefaults;

// The update component's choices and last check date, kept in the user defaults.
class DefaultsUpdatePreferences final : public UpdatePreferences {
public:
    explicit DefaultsUpdatePreferences(UserDefaults &defaults);

    std::optional<bool> flag(const QString &key) const override;
    void setFlag(const QString &key, bool value) override;
    std::optional<double> number(const QString &key) const override;
    void setNumber(const QString &key, double value) override;

private:
    UserDefaults &m_defaults;
};
