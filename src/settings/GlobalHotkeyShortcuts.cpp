/*
 * Adapts the desktop's hotkeys to the interface the recorders use. It keeps no combinations
 * itself: queries and changes go to the shared hotkeys object, whose change signal is passed on as
 * this class's own.
 */
#include "settings/GlobalHotkeyShortcuts.h"

#include "platform/hotkeys/GlobalHotkeys.h"

GlobalHotkeyShortcuts::GlobalHotkeyShortcuts(GlobalHotkeys &hotkeys, QObject *parent)
    : HotkeyShortcuts(parent)
    , m_hotkeys(hotkeys)
{
    const Qt::KeyboardModifiers modifiers = Qt::ControlModifier | Qt::AltModifier;
    m_hotkeys.define(newNote, QKeyCombination(modifiers, Qt::Key_N));
    m_hotkeys.define(toggleNotes, QKeyCombination(modifiers, Qt::Key_H));
    m_hotkeys.define(toggleClickThrough, QKeyCombination(modifiers, Qt::Key_T));
    m_hotkeys.define(captureSelection, QKeyCombination(modifiers, Qt::Key_C));
    // Connected after the four definitions, so nothing they might signal is passed on.
    connect(&m_hotkeys, &GlobalHotkeys::shortcutChanged, this, &HotkeyShortcuts::shortcutChanged);
}

std::optional<QKeyCombination> GlobalHotkeyShortcuts::shortcut(const QString &name) const
{
    return m_hotkeys.shortcut(name);
}

void GlobalHotkeyShortcuts::setShortcut(const QString &name, std::optional<QKeyCombination> combination)
{
    // Has to be compared before the call below, which replaces the old combination. For a
    // different one the answer is left to the signal passed on from the hotkeys.
    const bool unchanged = m_hotkeys.shortcut(name) == combination;
    m_hotkeys.setShortcut(name, combination);
    // Recording the same combination again still answers, so the recorder shows where it stands.
    if (unchanged)
        Q_EMIT shortcutChanged(name);
}

void GlobalHotkeyShortcuts::reset(const QStringList &names)
{
    m_hotkeys.reset(names);
}

bool GlobalHotkeyShortcuts::isRefused(const QString &name) const
{
    // Only this one kind of failure counts as refused; a name with another failure, or with none,
    // gives false.
    return m_hotkeys.failure(name) == HotkeyError::takenByAnotherApplication;
}
