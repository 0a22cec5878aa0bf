#pragma once

#include "platform/hotkeys/CopyKeystroke.h"

#include <functional>

// Ctrl+C in memory: `onCopy` plays the application in front that answers it.
class FakeCopyKeystroke final : public CopyKeystroke {
public:
    bool isTrusted() const override { return trusted; }

    bool postCopyKeystroke() override
    {
        ++presses;
        if (!canPost)
            return false;
        if (onCopy)
            onCopy();
        return true;
    }

    bool trusted = true;
    bool canPost = true;
    int presses = 0;
    std::function<void()> onCopy;
};
