#pragma once

#include "platform/hotkeys/HotkeyError.h"

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class HotkeyPreferences;
class KeyGrabber;

// Named global shortcuts: each name has a default key combination, the user may record
// another or clear it, and the combination is kept in the user defaults under the name
// (the text "Ctrl+Alt+N"; an empty text when cleared). A name with a handler holds its
// combination for the whole desktop, and follows every change of it. Main thread only.
class GlobalHotkeys final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    GlobalHotkeys(HotkeyPreferences &preferences, KeyGrabber &grabber, QObject *parent = nullptr);
    ~GlobalHotkeys() override;

    // Makes a name known with its default combination. Once per name.
    void define(const QString &name, QKeyCombination defaultCombination);
    bool isDefined(const QString &name) const { return m_entries.contains(name); }

    // The recorded combination, the default while none is recorded, none once cleared.
    std::optional<QKeyCombination> shortcut(const QString &name) const;
    std::optional<QKeyCombination> defaultShortcut(const QString &name) const;
    // Records a combination for the name, or clears it with none.
    void setShortcut(const QString &name, std::optional<QKeyCombination> combination);
    // Brings the names back to their default combinations.
    void reset(const QStringList &names);

    // Handlers for the press and the release of a name's combination; setting the first
    // handler of a name takes its combination.
    void onKeyDown(const QString &name, Handler handler);
    void onKeyUp(const QString &name, Handler handler);

    // Why the name's combination is not held (another application has it, ...); none
    // while it is held, has no handler or has no combination.
    std::optional<HotkeyError> failure(const QString &name) const;

    // A global shortcut needs Ctrl, Alt or Super, or it would take a key from all typing.
    static bool isAcceptable(QKeyCombination combination);
    static QString text(QKeyCombination combination);
    // None for an empty or unreadable text, and for one that is not acceptable.
    static std::optional<QKeyCombination> combination(const QString &text);

Q_SIGNALS:
    void shortcutChanged(const QString &name);

private:
    struct Entry {
        int id = 0;
        QKeyCombination defaultCombination;
        Handler keyDown;
        Handler keyUp;
        std::optional<HotkeyError> failure;
    };

    void setHandler(const QString &name, Handler Entry::*slot, Handler handler);
    void apply(const QString &name);
    void dispatch(int id, bool down);

    HotkeyPreferences &m_preferences;
    KeyGrabber &m_grabber;
    QHash<QString, Entry> m_entries;
    QList<QString> m_namesByID;
};
