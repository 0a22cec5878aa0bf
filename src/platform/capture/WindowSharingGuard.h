#pragma once

class QWidget;

// Whether a window may appear in screen captures and screen sharing.
enum class SharingType { none, readOnly };

// Marks windows as shareable or not. X11 lets every client read the whole screen and has no
// way to keep a window out of a capture, so the wish is only recorded on the window (where the
// privacy check and later code can read it); the privacy check measures what capture sees.
class WindowSharingGuard {
public:
    // False here: no window can be kept out of a capture.
    static bool isSupported() { return false; }
    static void apply(QWidget &window, SharingType type);
    static SharingType sharingType(const QWidget &window);
};
