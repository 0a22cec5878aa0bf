/*
 * Builds the RTF in one pass, appending to a single byte array: a fixed header, then the marker
 * and runs of each paragraph. A run sits in a brace group of its own, so its formatting ends with
 * it. Run text and link addresses go through the same escaping, which keeps the output ASCII and
 * stops braces and backslashes in them from acting as RTF syntax.
 */
#include "editor/RtfWriter.h"

#include "editor/EditorStyle.h"
#include "editor/Windows1252.h"

#include <QUrl>

namespace {

void appendHexByte(QByteArray &out, char byte)
{
    static constexpr char digits[] = "0123456789abcdef";
    // Where char is signed, a byte from 0x80 up would be negative and index outside the digits;
    // 0xE9 gives \'e9.
    const auto value = static_cast<unsigned char>(byte);
    out += "\\'";
    out += digits[value >> 4];
    out += digits[value & 0xF];
}

void appendEscaped(QByteArray &out, QStringView text)
{
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == 0x2028 || c == u'\n' || c == u'\r' || c == 0x2029) {
            out += "\\line ";
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            continue;
        } else {
            // Signed 16-bit values, one per UTF-16 unit, as the format counts them.
            out += "\\u";
            // U+20AC is written as 8364, while U+FF01 (65281) wraps to -255.
            out += QByteArray::number(qint16(c));
            if (const char byte = Windows1252::fromUnicode(c))
                appendHexByte(out, byte);
            else
                out += "\\'3f";
        }
    }
}

void appendRun(QByteArray &out, const TextRun &run)
{
    const InlineStyle style = run.style;
    const std::optional<QString> &link = run.link;
    const QUrl url = link ? QUrl(*link, QUrl::StrictMode) : QUrl();
    // An address that does not parse strictly is dropped, and its run is written as ordinary text.
    const bool linked = url.isValid() && !url.isEmpty();
    if (linked) {
        // The encoded address is plain ASCII; a quote would end the field's argument.
        QByteArray address = url.toEncoded();
        address.replace('"', "%22");
        out += "{\\field{\\*\\fldinst{HYPERLINK \"";
        appendEscaped(out, QString::fromLatin1(address));
        out += "\"}}{\\fldrslt";
    }
    out += '{';
    const qsizetype open = out.size();
    if (style.contains(InlineStyle::bold()))
        out += "\\b";
    if (style.contains(InlineStyle::italic()))
        out += "\\i";
    if (style.contains(InlineStyle::strikethrough()))
        out += "\\strike";
    if (linked)
        out += "\\ul";
    // A space after a control word ends it; anywhere else it is text.
    if (out.size() > open)
        out += ' ';
    appendEscaped(out, run.text);
    out += '}';
    if (linked)
        out += "}}";
}

} // namespace

QByteArray RtfWriter::write(const QList<DocumentTextBridge::MarkedParagraph> &paragraphs)
{
    QByteArray out;
    out.reserve(64 + paragraphs.size() * 64);
    out += "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Sans;}}\n";
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        out += "\\pard\\plain ";
        if (!paragraphs[i].marker.isEmpty())
            appendRun(out, TextRun {paragraphs[i].marker, {}, std::nullopt});
        for (const TextRun &run : paragraphs[i].runs)
            appendRun(out, run);
        // The break stands between paragraphs, so none follows the last.
        if (i + 1 < paragraphs.size())
            out += "\\par\n";
    }
    out += "}\n";
    return out;
}
