/*
 * Picks the paragraphs a selection or caret touches by testing each one's range, separator
 * included, and keeps their order.
 */
#include "editor/ParagraphInfo.h"

#include <algorithm>

QList<ParagraphInfo> ParagraphInfo::touchedBy(
    const QList<ParagraphInfo> &all, TextRange range, int textLength)
{
    QList<ParagraphInfo> result;
    const int caret = range.location;
    for (const ParagraphInfo &paragraph : all) {
        bool touched = false;
        if (paragraph.isTrailing) {
            touched = range.end() == textLength;
        } else if (range.length > 0) {
            // Touching needs a shared character: a selection from 3 to 5 overlaps a paragraph from
            // 0 to 5, but not the one that starts at 5.
            const int start = std::max(range.location, paragraph.range.location);
            const int end = std::min(range.end(), paragraph.range.end());
            touched = start < end;
        } else {
            // A caret after the last character of an unterminated last paragraph still belongs to it.
            touched = (paragraph.range.location <= caret && caret < paragraph.range.end())
                || (caret == paragraph.range.end() && caret == textLength && !paragraph.isTerminated);
        }
        if (touched)
            result.append(paragraph);
    }
    return result;
}
