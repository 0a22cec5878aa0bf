/*
 * Keeps, for each paragraph id and field, the latest outside value with its revision, and lays it
 * over older stored attributes when asked.
 */
#include "editor/ExternalPatches.h"

namespace {

template <typename Field, typename T>
void note(std::optional<Field> &field, const T &current, const T &outside, int revision)
{
    // A field that agrees is not touched, so an earlier patch of it keeps its value and revision.
    if (current != outside)
        field = Field {outside, revision};
}

template <typename Field, typename T> T laterOf(const std::optional<Field> &field, const T &stored, int stamp)
{
    // With a field patched at revision 3, a paragraph stamped 2 shows the outside value and one
    // stamped 3 shows its own.
    return field && field->revision > stamp ? field->value : stored;
}

} // namespace

void ExternalPatches::record(const QList<std::pair<BlockAttribute, BlockAttribute>> &changes)
{
    // Raised before the entries are written, so attributes stamped earlier count as older than
    // this patch.
    ++m_revision;
    for (const auto &[current, outside] : changes) {
        Entry &entry = m_entries[outside.id()];
        note(entry.isChecked, current.isChecked(), outside.isChecked(), m_revision);
        note(entry.dueDate, current.dueDate(), outside.dueDate(), m_revision);
        note(entry.reminderID, current.reminderID(), outside.reminderID(), m_revision);
    }
}

BlockAttribute ExternalPatches::resolved(const BlockAttribute &stored, int stamp) const
{
    const auto it = m_entries.constFind(stored.id());
    if (it == m_entries.constEnd())
        return stored;
    return BlockAttribute(stored.id(), stored.kind(), laterOf(it->isChecked, stored.isChecked(), stamp),
        laterOf(it->dueDate, stored.dueDate(), stamp), laterOf(it->reminderID, stored.reminderID(), stamp));
}
