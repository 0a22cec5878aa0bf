#pragma once

#include "platform/hotkeys/CopyKeystroke.h"
#include "platform/hotkeys/XcbKeyboard.h"

#include <optional>

// Ctrl+C through the X server's XTEST extension, delivered to the focused window like a real
// key press. Trusted exactly when the server offers XTEST. Main thread only.
class XTestCopyKeystroke final : public CopyKeystroke {
public:
    // The C key of a PC keyboard, when the layout types "c" nowhere.
    static constexpr quint8 fallbackKeycode = 54;

    bool isTrusted() const override;
    // Modifiers still held from the hotkey would turn Ctrl+C into another combination, so
    // they are released first.
    bool postCopyKeystroke() override;

    // The key that types `character` in the layout in use now (case counts), or none.
    std::optional<quint8> keyCode(char16_t character);

private:
    XcbKeyboard m_keyboard;
};
