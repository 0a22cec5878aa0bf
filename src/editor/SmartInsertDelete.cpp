/*
 * Decides which single space goes with a deletion or an insertion by looking at the characters on
 * both sides of each edge. Both functions only read the paragraph and return their answer; the
 * caller makes the change. Positions count UTF-16 units, and a neighbour beyond either end of the
 * paragraph is an empty optional.
 */
#include "editor/SmartInsertDelete.h"

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar::Nbsp;
}

// A mark that leans on the word after it: deleting that word takes the space after it too.
bool opens(QChar c)
{
    return QStringView(u"([{\"'\u201C\u2018\u00AB\u00BF\u00A1").contains(c);
}

std::optional<QChar> at(const QString &text, int index)
{
    if (index < 0 || index >= text.size())
        return std::nullopt;
    return text.at(index);
}

} // namespace

TextRange SmartInsertDelete::deletionRange(const QString &paragraph, TextRange selection)
{
    const std::optional<QChar> first = at(paragraph, selection.location);
    const std::optional<QChar> last = at(paragraph, selection.end() - 1);
    const std::optional<QChar> before = at(paragraph, selection.location - 1);
    const std::optional<QChar> after = at(paragraph, selection.end());
    // Only the edges are tested, so "one, two" counts as whole words despite the comma inside.
    const bool wholeWords = selection.length > 0 && selection.end() <= paragraph.size() && first
        && isWordCharacter(*first) && last && isWordCharacter(*last) && !(before && isWordCharacter(*before))
        && !(after && isWordCharacter(*after));
    if (!wholeWords)
        return selection;
    // Deleting "two" from "one two three" widens {4, 3} to {4, 4} and leaves "one three".
    if (after && isSpace(*after) && (!before || isSpace(*before) || opens(*before)))
        return {selection.location, selection.length + 1};
    // With no space to take after the words, the one before goes: "one two." widens {4, 3} to {3,
    // 4} and leaves "one.".
    if (before && isSpace(*before) && (!after || !(isSpace(*after) || opens(*after))))
        return {selection.location - 1, selection.length + 1};
    return selection;
}

SmartInsertDelete::Spaces SmartInsertDelete::insertionSpaces(
    const QString &paragraph, int position, const QString &inserted)
{
    if (inserted.isEmpty())
        return {};
    const std::optional<QChar> before = at(paragraph, position - 1);
    const std::optional<QChar> after = at(paragraph, position);
    const bool afterWord = before && isWordCharacter(*before);
    const bool beforeWord = after && isWordCharacter(*after);
    // Inside a word the insertion is part of it.
    if (afterWord && beforeWord)
        return {};
    // Each side is judged alone: "two" put after "one" gets a space before it, a comma gets none.
    return {afterWord && isWordCharacter(inserted.front()), beforeWord && isWordCharacter(inserted.back())};
}
