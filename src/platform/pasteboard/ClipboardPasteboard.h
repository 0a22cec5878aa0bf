#pragma once

#include "platform/pasteboard/Pasteboard.h"

#include <QObject>

class QClipboard;

// The system clipboard through Qt. On X11 the application that copied keeps offering the
// data, so a restored snapshot is served by this process from then on.
class ClipboardPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    explicit ClipboardPasteboard(QClipboard &clipboard, QObject *parent = nullptr);

    int changeCount() const override { return m_changeCount; }
    std::unique_ptr<ClipboardContent> content() const override;
    PasteboardSnapshot snapshot() const override;
    void restore(const PasteboardSnapshot &snapshot) override;

private:
    QClipboard &m_clipboard;
    int m_changeCount = 0;
};
