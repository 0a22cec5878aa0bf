#pragma once

// Whether this process may post synthetic key presses into other programs (what the
// selection capture needs to press Copy). On X11 that is the XTEST extension; there is no
// dialog in which a user grants it, so asking with a prompt asks the server again.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    virtual bool isTrusted(bool prompt) = 0;
};
