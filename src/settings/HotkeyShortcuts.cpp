#include "settings/HotkeyShortcuts.h"

#include <QKeySequence>

QString HotkeyShortcuts::text(std::optional<QKeyCombination> combination)
{
    return combination ? QKeySequence(*combination).toString(QKeySequence::NativeText) : QString();
}
