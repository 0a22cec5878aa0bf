#pragma once

#include "windows/WindowPlacement.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

class Note;

// All remembered frames of one note window: one per arrangement of displays, keyed by the
// arrangement's signature. Stored as JSON in the note's placementsData.
struct PlacementBook {
    // Arrangements kept after a recording; the one just recorded is never dropped.
    static constexpr qsizetype capacity = 8;

    QMap<QString, WindowPlacement> bySignature;
    // The arrangement of the latest recording.
    std::optional<QString> lastSignature;

    bool isEmpty() const { return bySignature.isEmpty() && !lastSignature; }

    // Remembers a placement for an arrangement, then drops the oldest others beyond capacity.
    void record(const WindowPlacement &placement, const QString &signature);
    // The placement of the latest recording, while it is still in the book.
    std::optional<WindowPlacement> lastPlacement() const;

    // The stored form; none when a number has no JSON form (not finite).
    std::optional<QByteArray> encode() const;
    // Reads the stored form strictly: anything missing, of a wrong type, not finite or not
    // JSON gives the empty book, silently.
    static PlacementBook decode(const std::optional<QByteArray> &data);
    // The note's remembered frames.
    static PlacementBook of(const Note &note);

    friend bool operator==(const PlacementBook &, const PlacementBook &) = default;
};
