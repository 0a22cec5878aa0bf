#pragma once

#include "platform/hotkeys/GlobalHotkeys.h"
#include "settings/GlobalHotkeyShortcuts.h"
#include "shell/DefaultsHotkeyPreferences.h"
#include "support/FakeAccessibilityTrust.h"
#include "support/FakeKeyGrabber.h"
#include "support/FakeLoginItem.h"

// What the settings window reaches beside the store and the integrations, in memory: the
// global hotkeys over fake key grabs (each name held, as the running app holds them), the
// autostart entry and the permission to press Copy.
class FakeSettingsServices {
public:
    explicit FakeSettingsServices(UserDefaults &defaults)
        : preferences(defaults)
        , globalHotkeys(preferences, grabber)
        , hotkeys(globalHotkeys)
    {
        for (const QString &name : HotkeyShortcuts::allNames())
            globalHotkeys.onKeyDown(name, [] {});
    }

    FakeKeyGrabber grabber;
    DefaultsHotkeyPreferences preferences;
    GlobalHotkeys globalHotkeys;
    GlobalHotkeyShortcuts hotkeys;
    FakeLoginItem loginItem;
    FakeAccessibilityTrust trust;
};
