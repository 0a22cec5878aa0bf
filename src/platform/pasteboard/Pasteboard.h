#pragma once

#include "platform/pasteboard/ClipboardContent.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// Everything the clipboard offered at one moment: each format with its data, in the order
// offered. No formats: the clipboard was empty.
struct PasteboardSnapshot {
    QList<QPair<QString, QByteArray>> formats;

    bool isEmpty() const { return formats.isEmpty(); }
    friend bool operator==(const PasteboardSnapshot &, const PasteboardSnapshot &) = default;
};

// The desktop's clipboard. The application uses the system clipboard; tests put in an
// in-memory fake. Main thread only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Grows by one whenever the clipboard's content changes, by this or another application.
    virtual int changeCount() const = 0;
    // What the clipboard holds now, to be read within bounds.
    virtual std::unique_ptr<ClipboardContent> content() const = 0;
    virtual PasteboardSnapshot snapshot() const = 0;
    // Puts a snapshot back: the clipboard offers exactly its formats again, or is emptied.
    virtual void restore(const PasteboardSnapshot &snapshot) = 0;
};
