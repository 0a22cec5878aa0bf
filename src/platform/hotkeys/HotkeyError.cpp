/*
 * Gives the user's text for a hotkey error, translated at the moment of the call.
 */
#include "platform/hotkeys/HotkeyError.h"

#include <QCoreApplication>

QString message(HotkeyError error)
{
    const char *text = "";
    switch (error) {
    case HotkeyError::noDisplay:
        text = QT_TRANSLATE_NOOP("HotkeyError", "Global hotkeys need an X11 display.");
        break;
    case HotkeyError::unsupportedKey:
        text = QT_TRANSLATE_NOOP("HotkeyError", "This key cannot be used as a global hotkey.");
        break;
    case HotkeyError::takenByAnotherApplication:
        text = QT_TRANSLATE_NOOP("HotkeyError", "Another application already uses this key combination.");
        break;
    }
    // The macros above only mark the texts for extraction; the lookup happens here, under the same
    // context name.
    return QCoreApplication::translate("HotkeyError", text);
}
