#pragma once

#include "editor/EditorPasteboard.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class CopyKeystroke;
class Pasteboard;

// Copies the selected text of the application that has the keyboard: presses Ctrl+C there,
// waits for the clipboard to change, reads the text and puts the clipboard back exactly as
// it was. The wait runs on timers, so this process stays responsive meanwhile (the other
// application may even need it to answer for the clipboard). Main thread only.
class SelectionCapture final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(EditorPasteboard::Text text)>;

    struct Timing {
        std::chrono::milliseconds interval {20};
        // 25 x 20 ms: half a second at most.
        int attempts = 25;
    };

    SelectionCapture(
        Pasteboard &pasteboard, CopyKeystroke &keystroke, Timing timing, QObject *parent = nullptr);

    // `done` gets the copied plain text as a plain paste reads it (a refusal when it is too long);
    // none when the Copy could not be pressed, nothing was copied in time, or what was copied
    // holds no plain text. Untouched unless something was copied, the clipboard is restored
    // before `done` runs. Several captures may run at once; each answers on its own.
    void captureSelectionByCopying(Done done);

private:
    Pasteboard &m_pasteboard;
    CopyKeystroke &m_keystroke;
    Timing m_timing;
};
