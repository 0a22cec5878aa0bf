#include "model/Note.h"

#include "model/NoteDocument.h"

#include <QTextBoundaryFinder>

namespace {

// Space separators and tab: what a title line loses at both ends.
bool isSpace(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

// Also every line break, for the blank test and the search query.
bool isSpaceOrLineBreak(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return (c >= U'\t' && c <= U'\r') || c == U'\u0085';
    }
}

// Trims whole code points; every character these tests accept lies in the BMP.
template <typename Predicate> QStringView trimmed(QStringView text, Predicate drop)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && drop(text[begin].unicode()))
        ++begin;
    while (end > begin && drop(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

// The first `count` grapheme clusters of `text`.
QString leadingGraphemes(QStringView text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype taken = 0;
    qsizetype end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
        ++taken;
    }
    return text.first(end).toString();
}

} // namespace

QStringView trimmedWhitespaceAndNewlines(QStringView text)
{
    return trimmed(text, isSpaceOrLineBreak);
}

Note::Note(
    const QUuid &id, const NoteDocument &document, NoteColor color, double opacity, Timestamp createdAt)
{
    m_attributes.id = id;
    m_attributes.documentData = document.encodedData();
    m_attributes.plainText = document.plainText();
    m_attributes.colorRaw = rawValue(color);
    m_attributes.opacity = opacity;
    m_attributes.createdAt = createdAt;
    m_attributes.modifiedAt = createdAt;
}

Note::Note(const NoteAttributes &stored)
    : m_attributes(stored)
{ }

void Note::setDocumentData(const QByteArray &data, const QString &plainText)
{
    assign(m_attributes.documentData, data);
    assign(m_attributes.plainText, plainText);
}

bool Note::isEmpty() const
{
    return trimmedWhitespaceAndNewlines(m_attributes.plainText).isEmpty();
}

NoteColor Note::color() const
{
    return noteColorFromRawValue(m_attributes.colorRaw).value_or(NoteColor::yellow);
}

QString Note::title() const
{
    // Lines end at a line feed that stands alone as a character: a carriage return and line
    // feed pair is one grapheme and does not end a line.
    const QString &text = m_attributes.plainText;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype lineStart = 0;
    for (;;) {
        const qsizetype graphemeStart = finder.position();
        const qsizetype graphemeEnd = finder.toNextBoundary();
        const bool atEnd = graphemeEnd < 0;
        const bool atLineFeed = !atEnd && graphemeEnd - graphemeStart == 1 && text[graphemeStart] == u'\n';
        if (atEnd || atLineFeed) {
            const qsizetype lineEnd = atEnd ? text.size() : graphemeStart;
            const QStringView line
                = trimmed(QStringView(text).sliced(lineStart, lineEnd - lineStart), isSpace);
            if (!line.isEmpty())
                return leadingGraphemes(line, titleLength);
            if (atEnd)
                return QString();
            lineStart = graphemeEnd;
        }
    }
}
