#pragma once

#include "platform/login/LoginItem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The login item of the freedesktop autostart rules: a desktop entry in the user's autostart
// folder that desktops start at login. The entry starts the program by its absolute path (the
// AppImage itself when the program runs from one), so the one that is registered is the one
// that runs; an entry that starts another program, or one a desktop's settings turned off
// (Hidden, X-GNOME-Autostart-enabled), does not count as enabled.
class XdgAutostartLoginItem final : public LoginItem {
public:
    static constexpr const char *fileName = "com.lumivane.app.desktop";

    // `programPath` is what the entry starts, absolute.
    XdgAutostartLoginItem(const QString &autostartFolder, const QString &programPath);
    // The standard folder and the running program.
    XdgAutostartLoginItem();

    // $XDG_CONFIG_HOME/autostart, ~/.config/autostart when that is not set.
    static QString standardAutostartFolder();
    // $APPIMAGE when this program runs from an AppImage, else the running executable.
    static QString runningProgramPath();

    QString entryPath() const;
    QString programPath() const { return m_programPath; }

    bool isEnabled() const override;
    std::optional<LoginItemError> registerItem() override;
    std::optional<LoginItemError> unregisterItem() override;

    // The value of an Exec key that runs `arguments` as they are: each argument quoted where
    // it holds a reserved character, then escaped as a desktop-entry string.
    static QString execValue(const QStringList &arguments);
    // The arguments an Exec value names, undoing execValue(); none when it is malformed.
    static std::optional<QStringList> execArguments(const QString &value);
    // The whole entry that starts `programPath`.
    static QByteArray entry(const QString &programPath);

private:
    QString m_autostartFolder;
    QString m_programPath;
};
