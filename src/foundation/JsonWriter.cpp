#include "foundation/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace {

void appendEscapedByte(QByteArray &out, unsigned char c)
{
    switch (c) {
    case '"': out.append("\\\"", 2); return;
    case '\\': out.append("\\\\", 2); return;
    case '/': out.append("\\/", 2); return;
    case '\b': out.append("\\b", 2); return;
    case '\f': out.append("\\f", 2); return;
    case '\n': out.append("\\n", 2); return;
    case '\r': out.append("\\r", 2); return;
    case '\t': out.append("\\t", 2); return;
    default: break;
    }
    if (c < 0x20) {
        static const char hex[] = "0123456789abcdef";
        const char escaped[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(escaped, 6);
        return;
    }
    out.append(static_cast<char>(c));
}

} // namespace

void JsonWriter::appendEscapedUtf8(QByteArray &out, const QByteArray &utf8)
{
    out.append('"');
    for (const char c : utf8)
        appendEscapedByte(out, static_cast<unsigned char>(c));
    out.append('"');
}

void JsonWriter::appendEscaped(QByteArray &out, QStringView text)
{
    // Fast path for ASCII, which is nearly all of a note's keys and most of its text.
    out.append('"');
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            // Convert the rest at once: escaping only ever touches ASCII bytes.
            const QByteArray rest = text.mid(i).toUtf8();
            for (const char b : rest)
                appendEscapedByte(out, static_cast<unsigned char>(b));
            out.append('"');
            return;
        }
        appendEscapedByte(out, static_cast<unsigned char>(c));
    }
    out.append('"');
}

void JsonWriter::appendNumber(QByteArray &out, double value)
{
    // Plain decimals for everyday magnitudes (dates are ~1.7e9) and exponents outside them,
    // the way the platform encoder of the original format writes doubles.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    out.append(buffer, result.ptr - buffer);
}

void JsonWriter::separate()
{
    if (m_needsComma)
        m_out.append(',');
    m_needsComma = true;
}

void JsonWriter::beginObject()
{
    separate();
    m_out.append('{');
    m_needsComma = false;
}

void JsonWriter::endObject()
{
    m_out.append('}');
    m_needsComma = true;
}

void JsonWriter::beginArray()
{
    separate();
    m_out.append('[');
    m_needsComma = false;
}

void JsonWriter::endArray()
{
    m_out.append(']');
    m_needsComma = true;
}

void JsonWriter::key(const char *latin1Key)
{
    separate();
    m_out.append('"');
    m_out.append(latin1Key);
    m_out.append("\":", 2);
    m_needsComma = false;
}

void JsonWriter::string(QStringView text)
{
    separate();
    appendEscaped(m_out, text);
}

void JsonWriter::string(const QByteArray &utf8)
{
    separate();
    appendEscapedUtf8(m_out, utf8);
}

void JsonWriter::integer(qint64 value)
{
    separate();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_out.append(buffer, result.ptr - buffer);
}

bool JsonWriter::number(double value)
{
    if (!std::isfinite(value))
        return false;
    separate();
    appendNumber(m_out, value);
    return true;
}

void JsonWriter::boolean(bool value)
{
    separate();
    m_out.append(value ? "true" : "false");
}

void JsonWriter::null()
{
    separate();
    m_out.append("null", 4);
}
