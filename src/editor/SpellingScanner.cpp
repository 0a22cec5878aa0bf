/*
 * Cuts the text at white space into tokens, drops tokens that look like addresses, and splits the
 * others at Unicode word boundaries. The pieces pass the cheap filters first, and the dictionary
 * is asked only about those that remain. Ranges in the result count from the start of the whole
 * text and come in text order.
 */
#include "editor/SpellingScanner.h"

#include "platform/spelling/SpellChecker.h"

#include <QTextBoundaryFinder>

namespace {

// Addresses, linked or not, of any kind.
bool isAddressLike(QStringView token)
{
    return token.contains(u'@') || token.contains(QLatin1String("://"))
        || token.startsWith(QLatin1String("tel:"))
        || token.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

bool isLanguageWord(QStringView word)
{
    bool hasLetter = false;
    for (const QChar c : word) {
        if (c.isDigit() || c == u'.' || c == u'_')
            return false;
        hasLetter = hasLetter || c.isLetter();
    }
    return hasLetter;
}

bool overlaps(TextRange range, const QList<TextRange> &spans)
{
    for (const TextRange &span : spans) {
        // The ranges are half-open, so a word that merely touches a link is still checked.
        if (range.location < span.end() && span.location < range.end())
            return true;
    }
    return false;
}

} // namespace

QList<TextRange> SpellingScanner::misspelledWords(
    QStringView text, const QList<TextRange> &skipped, SpellChecker &checker, std::optional<int> unchecked)
{
    QList<TextRange> result;
    if (!checker.hasDictionary())
        return result;
    const int length = int(text.size());
    int start = 0;
    while (start < length) {
        while (start < length && text[start].isSpace())
            ++start;
        int end = start;
        while (end < length && !text[end].isSpace())
            ++end;
        // Addresses are recognised on the whole token, because the word boundaries below would
        // break them into ordinary looking words.
        const QStringView token = text.sliced(start, end - start);
        if (!token.isEmpty() && !isAddressLike(token)) {
            QTextBoundaryFinder words(QTextBoundaryFinder::Word, token.data(), int(token.size()));
            int from = 0;
            for (int to = words.toNextBoundary(); to != -1; to = words.toNextBoundary()) {
                // Boundaries count from the token: in "see (teh", the token starts at 4 and the
                // word at 1 within it, giving location 5.
                const TextRange word {start + from, to - from};
                const QStringView letters = token.sliced(from, to - from);
                // Moved on before the filters, since a skipped piece must still end where the next
                // begins.
                from = to;
                if (!isLanguageWord(letters) || overlaps(word, skipped))
                    continue;
                // Both ends count: a word at 4 of length 3 is passed over for positions 4 to 7.
                if (unchecked && word.location <= *unchecked && *unchecked <= word.end())
                    continue;
                if (checker.isMisspelled(letters.toString()))
                    result.append(word);
            }
        }
        start = end;
    }
    return result;
}
