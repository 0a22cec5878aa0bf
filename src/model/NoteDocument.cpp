/*
 * Turns block kinds into their stored text and back, joins run texts into plain text, and
 * compares, copies and hashes documents. Text flows up from runs to blocks to the document, with a
 * line break only between blocks. The hash functions build on each other the same way: a
 * document's hash takes in its blocks', and a block's takes in its runs'.
 */
#include "model/NoteDocument.h"

#include <QHashFunctions>

namespace {

// Indexed by the enumerator's value, so the order must follow BlockKind.
constexpr QStringView blockKindRawValues[] = {u"paragraph", u"bullet", u"numbered", u"checklist"};
static_assert(std::size(blockKindRawValues) == allBlockKinds.size());

} // namespace

QString rawValue(BlockKind kind)
{
    // The table is static, so the text needs no copy.
    const QStringView raw = blockKindRawValues[static_cast<int>(kind)];
    return QString::fromRawData(raw.data(), raw.size());
}

std::optional<BlockKind> blockKindFromRawValue(QStringView raw)
{
    for (const BlockKind kind : allBlockKinds) {
        if (raw == blockKindRawValues[static_cast<int>(kind)])
            return kind;
    }
    return std::nullopt;
}

QString Block::plainText() const
{
    // The usual single run hands back its own string, which shares its data instead of building a
    // new one.
    if (runs.size() == 1)
        return runs.front().text;
    QString text;
    for (const TextRun &run : runs)
        text += run.text;
    return text;
}

QString NoteDocument::plainText() const
{
    // Counts the line breaks first, one fewer than the blocks, then the text, so one reservation
    // is enough: "ab", "" and "c" need 2 + 3 = 5. Without blocks the count must be 0, not -1.
    qsizetype length = blocks.isEmpty() ? 0 : blocks.size() - 1;
    for (const Block &block : blocks) {
        for (const TextRun &run : block.runs)
            length += run.text.size();
    }
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            text += u'\n';
        for (const TextRun &run : blocks[i].runs)
            text += run.text;
    }
    return text;
}

bool NoteDocument::hasSameContent(const NoteDocument &other) const
{
    // Equal sizes are what make indexing both lists with one counter valid below.
    if (blocks.size() != other.blocks.size())
        return false;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block &a = blocks[i];
        const Block &b = other.blocks[i];
        if (a.kind != b.kind || a.runs != b.runs || a.isChecked != b.isChecked || a.dueDate != b.dueDate)
            return false;
    }
    return true;
}

NoteDocument NoteDocument::withFreshBlockIDs() const
{
    NoteDocument copy;
    copy.blocks.reserve(blocks.size());
    for (const Block &block : blocks) {
        Block fresh = block;
        fresh.id = QUuid::createUuid();
        // The source block keeps its reminder id; left in the copy, two blocks would name the same
        // reminder.
        fresh.reminderID.reset();
        copy.blocks.append(std::move(fresh));
    }
    return copy;
}

bool NoteDocument::isEmpty() const
{
    // Kind and tick play no part: a ticked checklist block without text still counts as empty.
    for (const Block &block : blocks) {
        if (!block.plainText().trimmed().isEmpty())
            return false;
    }
    return true;
}

size_t qHash(const TextRun &run, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, run.text);
    seed = combine(seed, run.style.rawValue);
    // Hashing the presence as well sets a run without a link apart from one with an empty link, as
    // operator== does.
    seed = combine(seed, run.link.has_value());
    if (run.link)
        seed = combine(seed, *run.link);
    return seed;
}

size_t qHash(const Block &block, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, block.id);
    seed = combine(seed, static_cast<int>(block.kind));
    seed = combine(seed, block.runs.size());
    for (const TextRun &run : block.runs)
        seed = combine(seed, run);
    seed = combine(seed, block.isChecked);
    seed = combine(seed, block.dueDate.has_value());
    if (block.dueDate)
        seed = combine(seed, block.dueDate->seconds);
    seed = combine(seed, block.reminderID.has_value());
    if (block.reminderID)
        seed = combine(seed, *block.reminderID);
    return seed;
}

size_t qHash(const NoteDocument &document, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, document.version);
    seed = combine(seed, document.blocks.size());
    for (const Block &block : document.blocks)
        seed = combine(seed, block);
    return seed;
}
