#pragma once

#include "editor/BlockAttribute.h"

#include <QHash>
#include <QList>
#include <utility>

// The ticks, due dates and reminder ids that outside changes patched into the paragraphs of an
// open note. Undo and redo bring back paragraph states written before a patch; this log says
// what such a state must show instead. Each write of a paragraph's attribute by the editor is
// stamped with the revision current at the time; a field patched at a later revision overrides
// the written value, so a user's own change made after the patch wins and one made before loses.
class ExternalPatches {
public:
    // Incremented by every record(); the stamp of attributes the editor writes now.
    int revision() const { return m_revision; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Records, as one new revision, each field in which an outside attribute differs from the
    // current one (pairs of current and outside attributes of the same paragraphs).
    void record(const QList<std::pair<BlockAttribute, BlockAttribute>> &changes);
    // What a paragraph written at revision `stamp` with attribute `stored` shows.
    BlockAttribute resolved(const BlockAttribute &stored, int stamp) const;

private:
    template <typename T> struct Patched {
        T value;
        int revision;
    };
    struct Entry {
        std::optional<Patched<bool>> isChecked;
        std::optional<Patched<std::optional<Timestamp>>> dueDate;
        std::optional<Patched<std::optional<QString>>> reminderID;
    };

    QHash<QUuid, Entry> m_entries;
    int m_revision = 0;
};
