// Typing shortcuts: a list prefix typed at the start of a paragraph becomes the paragraph's kind.
#include "editor/DocumentTextBridge.h"
#include "editor/NoteTextView.h"

#include <QTextCursor>

namespace {

const QStringList bulletPrefixes = {QStringLiteral("- "), QStringLiteral("* "), QStringLiteral("+ ")};
const QStringList openChecklistPrefixes = {QStringLiteral("[] "), QStringLiteral("[ ] ")};
const QStringList doneChecklistPrefixes = {QStringLiteral("[x] "), QStringLiteral("[X] ")};

struct KindChange {
    BlockKind kind;
    bool isChecked;
};

std::optional<KindChange> kindForPrefix(BlockKind current, const QString &prefix)
{
    const bool isOpenItem = openChecklistPrefixes.contains(prefix);
    const bool isDoneItem = doneChecklistPrefixes.contains(prefix);
    switch (current) {
    case BlockKind::paragraph:
        if (bulletPrefixes.contains(prefix))
            return KindChange {BlockKind::bullet, false};
        if (isOpenItem || isDoneItem)
            return KindChange {BlockKind::checklist, isDoneItem};
        // One to three digits, "." or ")" and the space, and nothing else.
        if (numberedListRemainder(prefix + u'x') == QStringLiteral("x"))
            return KindChange {BlockKind::numbered, false};
        return std::nullopt;
    case BlockKind::bullet:
        if (isOpenItem || isDoneItem)
            return KindChange {BlockKind::checklist, isDoneItem};
        return std::nullopt;
    case BlockKind::numbered:
    case BlockKind::checklist:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

void NoteTextView::applyMarkdownShortcut(const QString &character)
{
    const QTextCursor caret = textCursor();
    if (caret.hasSelection())
        return;
    const QList<ParagraphInfo> found = paragraphs(TextRange {caret.position(), 0});
    if (found.isEmpty() || found.first().isTrailing)
        return;
    const ParagraphInfo &paragraph = found.first();
    const int start = paragraph.contentRange.location;
    const int length = caret.position() - start;
    if (length <= 0)
        return;
    if (character == QStringLiteral(" "))
        applyBlockPrefix(
            DocumentTextBridge::plainText(*document(), start, caret.position()), {start, length}, paragraph);
}

// The prefix goes and the paragraph takes its kind, as an undo step of its own after the typing:
// one undo brings the prefix and the old kind back.
bool NoteTextView::applyBlockPrefix(
    const QString &prefix, TextRange prefixRange, const ParagraphInfo &paragraph)
{
    const std::optional<KindChange> change = kindForPrefix(paragraph.block.kind(), prefix);
    if (!change)
        return false;
    edit(EditKind::other, [&] {
        breakUndoGroup();
        QTextCursor cursor(document());
        cursor.setPosition(prefixRange.location);
        cursor.setPosition(prefixRange.end(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        setTextCursor(cursor);
        const QList<ParagraphInfo> converted = paragraphs(TextRange {prefixRange.location, 0});
        if (!converted.isEmpty())
            updateBlocks({converted.first()}, BlockTransforms::setKind(change->kind, change->isChecked));
        m_editEndsStep = true;
    });
    return true;
}
