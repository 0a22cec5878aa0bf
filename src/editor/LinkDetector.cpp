/*
 * Splits a paragraph at white space and, for each finished word the insertion touched, strips the
 * punctuation around it and tests the rest against four patterns. finishedLinks drives this:
 * addressPart narrows the word to a range, and linkAddress decides and returns the normalised
 * address. Ranges stay in paragraph positions, so a link covers the address without its
 * punctuation. The patterns are function-local statics, built at first use and shared by later
 * calls.
 */
#include "editor/LinkDetector.h"

#include "editor/LinkAddress.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &mailAddress()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}$)"));
    return pattern;
}

const QRegularExpression &webAddress()
{
    // Only the start is tested, so whatever follows in the word is accepted; the square bracket
    // admits an IPv6 host.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^https?://[A-Za-z0-9\[])"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &wwwAddress()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^www\.[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+([/?#:].*)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &telephoneAddress()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^tel:\+?[0-9][0-9().-]*[0-9]$)"));
    return pattern;
}

// The part of a white-space delimited word that can be an address: without opening brackets
// and quotes before it, and without the punctuation that ends a sentence or a bracket after it
// (a closing parenthesis stays when the word opened one).
TextRange addressPart(QStringView text, TextRange word)
{
    static const QString leading = QStringLiteral("([{<\"'\u201C\u2018");
    static const QString trailing = QStringLiteral(".,;:!?\"'>]}\u201D\u2019");
    int start = word.location;
    int end = word.end();
    while (start < end && leading.contains(text[start]))
        ++start;
    // The parentheses are counted again after each character dropped: from "a_(b))." the full stop
    // goes, then one parenthesis, as two close and one opens, and "a_(b)" stays.
    while (end > start) {
        const QChar last = text[end - 1];
        const QStringView part = text.sliced(start, end - start);
        if (trailing.contains(last) || (last == u')' && part.count(u'(') < part.count(u')')))
            --end;
        else
            break;
    }
    return {start, end - start};
}

} // namespace

std::optional<QString> LinkDetector::linkAddress(QStringView word)
{
    // Most words are none of these; they are told apart without the patterns.
    if (!word.contains(QLatin1String("://")) && !word.contains(u'@')
        && !word.startsWith(QLatin1String("tel:"))
        && !word.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return std::nullopt;
    const QString text = word.toString();
    if (webAddress().match(text).hasMatch() || wwwAddress().match(text).hasMatch()
        || mailAddress().match(text).hasMatch() || telephoneAddress().match(text).hasMatch()
        || (text.startsWith(QLatin1String("mailto:")) && mailAddress().match(text.mid(7)).hasMatch()))
        return normalizedLinkAddress(text);
    return std::nullopt;
}

QList<LinkDetector::Link> LinkDetector::finishedLinks(
    QStringView paragraph, TextRange inserted, bool caretWordIsOpen)
{
    QList<Link> links;
    const int length = int(paragraph.size());
    int start = 0;
    while (start < length) {
        while (start < length && paragraph[start].isSpace())
            ++start;
        int end = start;
        while (end < length && !paragraph[end].isSpace())
            ++end;
        if (end == start)
            break;
        // Both comparisons include the edges, so a space typed right after a word still touches
        // it. With a word at 0 to 5 and the space inserted at 5, the insertion ends at 6, the word
        // is not open and it is tested.
        const bool touched = end >= inserted.location && start <= inserted.end();
        const bool open = caretWordIsOpen && end == inserted.end();
        if (touched && !open) {
            // A word of nothing but punctuation gives an empty part, which linkAddress turns down.
            const TextRange part = addressPart(paragraph, {start, end - start});
            if (const std::optional<QString> address
                = linkAddress(paragraph.sliced(part.location, part.length)))
                links.append({part, *address});
        }
        start = end;
    }
    return links;
}
