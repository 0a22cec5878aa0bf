/*
 * Turns key combinations into native text; shortcutText finds the name's combination through the
 * virtual shortcut, then formats it with text.
 */
#include "settings/HotkeyShortcuts.h"

#include <QKeySequence>

QString HotkeyShortcuts::text(std::optional<QKeyCombination> combination)
{
    return combination ? QKeySequence(*combination).toString(QKeySequence::NativeText) : QString();
}

std::optional<QString> HotkeyShortcuts::shortcutText(const QString &name) const
{
    const std::optional<QKeyCombination> combination = shortcut(name);
    return combination ? std::optional(text(combination)) : std::nullopt;
}
