#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QUuid>

// Who made a change, so that observers can skip their own.
enum class ChangeOrigin { editor, app, cloud, reminders };

// One change of one note, published by the store after the change is saved and the lists
// are reloaded.
struct StoreEvent {
    enum class Kind { created, content, localState, trashed, restored, purged };

    QUuid noteID;
    Kind kind = Kind::content;
    ChangeOrigin origin = ChangeOrigin::app;

    friend bool operator==(const StoreEvent &, const StoreEvent &) = default;
};

inline size_t qHash(const StoreEvent &event, size_t seed = 0) noexcept
{
    return qHashMulti(seed, event.noteID, int(event.kind), int(event.origin));
}

Q_DECLARE_METATYPE(StoreEvent)
