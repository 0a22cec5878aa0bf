// Typing shortcuts: a list prefix typed at the start of a paragraph becomes the paragraph's kind,
// and text closed by the delimiter that opened it takes the delimiter's style.
#include "editor/DocumentTextBridge.h"
#include "editor/EditorStyle.h"
#include "editor/LongParagraphs.h"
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

struct InlineDelimiter {
    QString text;
    InlineStyle style;
};

// Longer delimiters first, so that a closing "**" is not read as an italic star.
const InlineDelimiter inlineDelimiters[] = {
    {QStringLiteral("**"), InlineStyle::bold()},
    {QStringLiteral("~~"), InlineStyle::strikethrough()},
    {QStringLiteral("*"), InlineStyle::italic()},
    {QStringLiteral("_"), InlineStyle::italic()},
};

} // namespace

void NoteTextView::applyMarkdownShortcut(const QString &character)
{
    const QTextCursor caret = textCursor();
    // A piece of a long paragraph starts no paragraph.
    if (caret.hasSelection() || LongParagraphs::joinsPrevious(caret.block()))
        return;
    const QList<ParagraphInfo> found = paragraphs(TextRange {caret.position(), 0});
    if (found.isEmpty() || found.first().isTrailing)
        return;
    const ParagraphInfo &paragraph = found.first();
    const int start = paragraph.contentRange.location;
    const int length = caret.position() - start;
    if (length <= 0)
        return;
    const QString prefix = DocumentTextBridge::plainText(*document(), start, caret.position());
    if (character == QStringLiteral(" "))
        applyBlockPrefix(prefix, {start, length}, paragraph);
    else if (character == QStringLiteral("*") || character == QStringLiteral("_")
        || character == QStringLiteral("~"))
        applyInlineShortcut(prefix, start);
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

void NoteTextView::applyInlineShortcut(const QString &prefix, int contentStart)
{
    for (const InlineDelimiter &delimiter : inlineDelimiters) {
        if (prefix.endsWith(delimiter.text)) {
            applyInlineDelimiter(delimiter.text, delimiter.style, prefix, contentStart);
            return;
        }
    }
}

// The delimiters go and the text between them takes the style, as an undo step of its own after
// the typing; what is typed next goes on without the style.
bool NoteTextView::applyInlineDelimiter(
    const QString &delimiter, InlineStyle style, const QString &prefix, int contentStart)
{
    const qsizetype d = delimiter.size();
    const QString body = prefix.chopped(d);
    if (body.size() <= d)
        return false;
    const qsizetype opener = body.lastIndexOf(delimiter);
    if (opener < 0)
        return false;
    const QString inner = body.mid(opener + d);
    if (inner.isEmpty() || inner.front().isSpace() || inner.back().isSpace())
        return false;
    if (opener > 0) {
        // Inside a word (snake_case, 2*3) the delimiter is text; after a lone star the word may
        // be waiting for its second closing star.
        const QChar before = prefix.at(opener - 1);
        if (before.isLetterOrNumber() || (d == 1 && before == delimiter.front()))
            return false;
    }
    const int start = contentStart + int(opener);
    const int innerLength = int(inner.size());
    edit(EditKind::other, [&] {
        breakUndoGroup();
        QTextCursor cursor(document());
        const int closing = start + int(d) + innerLength;
        cursor.setPosition(closing);
        cursor.setPosition(closing + int(d), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setPosition(start);
        cursor.setPosition(start + int(d), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        restyleRange(start, start + innerLength, [style](InlineStyle run) { return run.united(style); });
        QTextCursor caret(document());
        caret.setPosition(start + innerLength);
        setTextCursor(caret);
        const QTextCharFormat typing = currentCharFormat();
        InlineStyle next = EditorStyle::inlineStyle(typing);
        if (next.contains(style))
            next.remove(style);
        setCurrentCharFormat(EditorStyle::restyled(typing, next));
        m_editEndsStep = true;
    });
    return true;
}
