#pragma once

#include "platform/keyboard/AccessibilityTrust.h"

#include <QByteArray>
#include <optional>

// Trusted when the X server offers the XTEST extension.
class XTestAccessibilityTrust final : public AccessibilityTrust {
public:
    // The display named by $DISPLAY when none is given.
    explicit XTestAccessibilityTrust(std::optional<QByteArray> display = std::nullopt);

    bool isTrusted(bool prompt) override;

private:
    std::optional<QByteArray> m_display;
};
