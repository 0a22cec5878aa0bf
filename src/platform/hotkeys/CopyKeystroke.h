#pragma once

// Presses Copy (Ctrl+C) in the application that has the keyboard, as if the user had. The
// desktop's implementation posts synthetic key events; tests put in a fake.
class CopyKeystroke {
public:
    virtual ~CopyKeystroke() = default;

    // Whether this process may post synthetic key presses at all.
    virtual bool isTrusted() const = 0;
    // Posts one Ctrl+C press; false when it could not.
    virtual bool postCopyKeystroke() = 0;
};
