#pragma once

#include "settings/HotkeyShortcuts.h"

#include <QSet>

class KeyGrabProbe;
class UserDefaults;

// The shortcuts kept in the user defaults, each under its name as portable text
// ("Ctrl+Alt+N"; an empty text once cleared). A text that names no combination reads as the
// default, so a hand-edited file cannot leave a hotkey unusable. A combination another
// program holds is still stored, and reported as refused.
class StoredHotkeyShortcuts final : public HotkeyShortcuts {
    Q_OBJECT
public:
    StoredHotkeyShortcuts(UserDefaults &defaults, KeyGrabProbe &probe, QObject *parent = nullptr);

    static QKeyCombination defaultShortcut(const QString &name);

    std::optional<QKeyCombination> shortcut(const QString &name) const override;
    void setShortcut(const QString &name, std::optional<QKeyCombination> combination) override;
    void reset(const QStringList &names) override;
    bool isRefused(const QString &name) const override;

private:
    void store(const QString &name, const QString &text);

    UserDefaults &m_defaults;
    KeyGrabProbe &m_probe;
    QSet<QString> m_refused;
};
