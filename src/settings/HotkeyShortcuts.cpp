#include "settings/HotkeyShortcuts.h"

#include <QKeySequence>

QString HotkeyShortcuts::text(std::optional<QKeyCombination> combination)
{
    return combination ? QKeySequence(*combination).toString(QKeySequence::NativeText) : QString();
}

bool HotkeyShortcuts::isAcceptable(QKeyCombination combination)
{
    switch (combination.key()) {
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return false;
    default:
        return bool(
            combination.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }
}
