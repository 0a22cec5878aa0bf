#include "foundation/JsonWriter.h"

#include <QChar>
#include <array>
#include <charconv>
#include <cmath>

namespace {

// By ASCII code: whether a byte is written escaped.
constexpr std::array<bool, 128> escapedBytes = [] {
    std::array<bool, 128> escaped {};
    for (int c = 0; c < 0x20; ++c)
        escaped[c] = true;
    escaped['"'] = escaped['\\'] = escaped['/'] = true;
    return escaped;
}();

bool needsEscape(unsigned char c)
{
    return c < 0x80 && escapedBytes[c];
}

// Writes the escape of one ASCII byte that needs one; returns the end of what it wrote.
char *writeEscape(char *p, unsigned char c)
{
    *p++ = '\\';
    switch (c) {
    case '"':
        *p++ = '"';
        return p;
    case '\\':
        *p++ = '\\';
        return p;
    case '/':
        *p++ = '/';
        return p;
    case '\b':
        *p++ = 'b';
        return p;
    case '\f':
        *p++ = 'f';
        return p;
    case '\n':
        *p++ = 'n';
        return p;
    case '\r':
        *p++ = 'r';
        return p;
    case '\t':
        *p++ = 't';
        return p;
    default:
        break;
    }
    static const char hex[] = "0123456789abcdef";
    *p++ = 'u';
    *p++ = '0';
    *p++ = '0';
    *p++ = hex[c >> 4];
    *p++ = hex[c & 0xF];
    return p;
}

constexpr size_t maxEscapeLength = 6;
// Long strings are written a slice at a time, so the room made for the worst case of escapes
// stays small instead of six times the string.
constexpr qsizetype sliceUnits = 4096;

// Grows `out` by the worst case of `units` escaped code units and returns where writing
// starts; finishWriting() cuts it back to what was written.
char *startWriting(std::string &out, qsizetype units)
{
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(units) * maxEscapeLength);
    return out.data() + start;
}

void finishWriting(std::string &out, const char *end)
{
    out.resize(static_cast<size_t>(end - out.data()));
}

char *writeUtf8Byte(char *p, char byte)
{
    const auto c = static_cast<unsigned char>(byte);
    if (needsEscape(c))
        return writeEscape(p, c);
    *p++ = byte;
    return p;
}

} // namespace

void JsonWriter::string(QByteArrayView utf8)
{
    separate();
    m_out.push_back('"');
    for (qsizetype start = 0; start < utf8.size(); start += sliceUnits) {
        const QByteArrayView slice = utf8.sliced(start, std::min(sliceUnits, utf8.size() - start));
        char *p = startWriting(m_out, slice.size());
        for (const char byte : slice)
            p = writeUtf8Byte(p, byte);
        finishWriting(m_out, p);
    }
    m_out.push_back('"');
}

void JsonWriter::string(QStringView text)
{
    // Encodes UTF-8 and escapes in one pass straight into the output.
    separate();
    m_out.push_back('"');
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        // A slice may end one past its length to keep a surrogate pair whole.
        const qsizetype sliceEnd = std::min(size, i + sliceUnits);
        char *p = startWriting(m_out, sliceEnd - i + 1);
        for (; i < sliceEnd; ++i) {
            const char16_t c = chars[i];
            if (c < 0x80 && !escapedBytes[c]) {
                *p++ = static_cast<char>(c);
            } else if (c < 0x80) {
                p = writeEscape(p, static_cast<unsigned char>(c));
            } else if (c < 0x800) {
                *p++ = static_cast<char>(0xC0 | (c >> 6));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(chars[i + 1])) {
                const char32_t code = QChar::surrogateToUcs4(c, chars[++i]);
                *p++ = static_cast<char>(0xF0 | (code >> 18));
                *p++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                *p++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                *p++ = static_cast<char>(0x80 | (code & 0x3F));
            } else if (QChar::isSurrogate(c)) {
                *p++ = '?'; // a lone surrogate has no UTF-8 form
            } else {
                *p++ = static_cast<char>(0xE0 | (c >> 12));
                *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        finishWriting(m_out, p);
    }
    m_out.push_back('"');
}

void JsonWriter::separate()
{
    if (m_needsComma)
        m_out.push_back(',');
    m_needsComma = true;
}

void JsonWriter::beginObject()
{
    separate();
    m_out.push_back('{');
    m_needsComma = false;
}

void JsonWriter::endObject()
{
    m_out.push_back('}');
    m_needsComma = true;
}

void JsonWriter::beginArray()
{
    separate();
    m_out.push_back('[');
    m_needsComma = false;
}

void JsonWriter::endArray()
{
    m_out.push_back(']');
    m_needsComma = true;
}

void JsonWriter::writeKey(const char *key, size_t length)
{
    separate();
    m_out.push_back('"');
    m_out.append(key, length);
    m_out.append("\":", 2);
    m_needsComma = false;
}

void JsonWriter::key(QStringView text)
{
    string(text);
    m_out.push_back(':');
    m_needsComma = false;
}

void JsonWriter::integer(qint64 value)
{
    separate();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_out.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

bool JsonWriter::number(double value)
{
    if (!std::isfinite(value))
        return false;
    separate();
    // Plain decimals for everyday magnitudes (dates are ~1.7e9) and exponents outside them,
    // as the encoder of the original format writes doubles.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
        plain ? std::chars_format::fixed : std::chars_format::scientific);
    m_out.append(buffer, static_cast<size_t>(result.ptr - buffer));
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
