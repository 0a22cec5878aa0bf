#include "foundation/TextFolding.h"

#include <algorithm>

namespace {

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

} // namespace

QString foldedForSearch(QStringView text)
{
    // Text that is all ASCII, as most is, needs no decomposing and folds to its lower case.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QString decomposed = ascii ? QString() : text.toString().normalized(QString::NormalizationForm_D);
    const QStringView source = ascii ? text : QStringView(decomposed);
    QString folded;
    folded.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        char32_t c = source[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < source.size() && source[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), source[++i].unicode());
        if (c < 0x80) {
            folded.append(QChar(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
        } else if (!isMark(c)) {
            // Full case folding, as "ß" to "ss" and "ﬁ" to "fi": Qt folds one character to
            // one, but upper-casing applies the full mappings first.
            folded.append(QString::fromUcs4(&c, 1).toUpper().toCaseFolded());
        }
    }
    return folded;
}

bool containsFolded(QStringView haystack, QStringView needle)
{
    if (needle.isEmpty())
        return true;
    return foldedForSearch(haystack).contains(foldedForSearch(needle));
}
