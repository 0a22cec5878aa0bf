#pragma once

#include <QString>

// Why a global hotkey could not be registered; each case has one fixed message.
enum class HotkeyError {
    noDisplay,
    unsupportedKey,
    takenByAnotherApplication,
};

QString message(HotkeyError error);
