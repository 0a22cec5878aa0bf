/*
 * Presses the copy key, then polls the clipboard's change counter on a timer until it moves or the
 * attempts run out, and hands the text or nothing to the callback. Each call keeps its own state
 * in its timer's lambda.
 */
#include "app/SelectionCapture.h"

#include "foundation/Log.h"
#include "platform/hotkeys/CopyKeystroke.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QTimer>
#include <memory>

SelectionCapture::SelectionCapture(
    Pasteboard &pasteboard, CopyKeystroke &keystroke, Timing timing, QObject *parent)
    : QObject(parent)
    , m_pasteboard(pasteboard)
    , m_keystroke(keystroke)
    , m_timing(timing)
{ }

void SelectionCapture::captureSelectionByCopying(Done done)
{
    // Both are read before the key press; afterwards the clipboard might already hold the copy and
    // the change would go unseen.
    const PasteboardSnapshot before = m_pasteboard.snapshot();
    const int changeCount = m_pasteboard.changeCount();
    if (!m_keystroke.postCopyKeystroke()) {
        Log::selectionCaptureCouldNotCopy();
        // This answer comes before the method returns; the others arrive later, from the timer on.
        done({});
        return;
    }

    auto *timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(m_timing.interval);
    auto waited = std::make_shared<int>(0);
    connect(
        timer, &QTimer::timeout, this, [this, timer, waited, before, changeCount, done = std::move(done)] {
            const bool changed = m_pasteboard.changeCount() != changeCount;
            // A change seen on the last tick still counts, as the counter is compared first. With
            // 25 attempts at 20 ms, the 25th unchanged tick gives up.
            if (!changed && ++*waited < m_timing.attempts)
                return;
            timer->stop();
            timer->deleteLater();
            if (!changed) {
                Log::selectionCaptureFoundNothing();
                done({});
                return;
            }
            // The copy is read before the clipboard is put back, beside the main thread where it
            // can be: the application that copied may take its time, or copy a lot.
            ClipboardContent::fetch<EditorPasteboard::Text>(
                m_pasteboard.content(), &EditorPasteboard::plainText,
                [this, before, done](EditorPasteboard::Text text) {
                    m_pasteboard.restore(before);
                    done(std::move(text));
                },
                this);
        });
    timer->start();
}
