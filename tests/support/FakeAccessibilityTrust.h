#pragma once

#include "platform/hotkeys/AccessibilityTrust.h"

// Trusted while `trusted`; counts the questions asked with the prompt.
class FakeAccessibilityTrust : public AccessibilityTrust {
public:
    bool isTrusted(bool prompt) override
    {
        prompts += prompt ? 1 : 0;
        return trusted;
    }

    bool trusted = false;
    int prompts = 0;
};
