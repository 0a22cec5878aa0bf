#pragma once

#include <QHashFunctions>
#include <QString>

// One note of the desktop notes app as the import list shows it.
struct NotesAppNoteSummary {
    // The notes app's own identifier, opaque here.
    QString id;
    // As the notes app reports it; may be empty.
    QString name;

    friend bool operator==(const NotesAppNoteSummary &, const NotesAppNoteSummary &) = default;
};

inline size_t qHash(const NotesAppNoteSummary &summary, size_t seed = 0) noexcept
{
    return qHashMulti(seed, summary.id, summary.name);
}
