/*
 * Checks the grammar while moving one pointer forward over the caller's bytes, which are not
 * copied and must outlive the reader. Callers enter a container, then ask for the next member or
 * element until the answer is false, reading or skipping one value after each true. Typed readers
 * first settle null and wrong types in startsValue, then scan the literal and convert it. A
 * failure sets a lasting flag and moves the pointer to the end, so loops in progress stop by
 * themselves.
 */
#include "foundation/JsonReader.h"

#include "foundation/UuidText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at `p`, or -1.
int readHex4(const char *p)
{
    // The caller makes sure that four bytes are there; nothing here checks for the end of the
    // input.
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value << 4 | digit;
    }
    return value;
}

// Expects a code point that is no surrogate and at most U+10FFFF, which scanEscape ensures. U+20AC
// becomes E2 82 AC.
void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | c >> 6));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | c >> 12));
        out.append(char(0x80 | (c >> 6 & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | c >> 18));
        out.append(char(0x80 | (c >> 12 & 0x3F)));
        out.append(char(0x80 | (c >> 6 & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// The bytes that end the plain run of a string: the quote, the backslash, control
// characters and the start of every multi-byte UTF-8 sequence.
constexpr bool isPlainStringByte(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// 2^63: the first double beyond the signed 64-bit range.
constexpr double twoToThe63 = 9223372036854775808.0;

} // namespace

JsonReader::JsonReader(QByteArrayView json)
    : m_pos(json.data())
    , m_end(json.data() + json.size())
{ }

void JsonReader::fail()
{
    m_failed = true;
    // Nothing is read after a failure.
    m_pos = m_end;
}

void JsonReader::skipWhitespace()
{
    while (m_pos != m_end) {
        const char c = *m_pos;
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return;
        ++m_pos;
    }
}

// Passes white space but leaves the value in place. One character decides, so "txt" is reported as
// a boolean and fails only when its literal is read.
std::optional<JsonReader::Type> JsonReader::peek()
{
    skipWhitespace();
    if (m_pos != m_end) {
        switch (*m_pos) {
        case '{':
            return Type::object;
        case '[':
            return Type::array;
        case '"':
            return Type::string;
        case 't':
        case 'f':
            return Type::boolean;
        case 'n':
            return Type::null;
        case '-':
            return Type::number;
        default:
            if (isDigit(*m_pos))
                return Type::number;
        }
    }
    fail();
    return std::nullopt;
}

bool JsonReader::startsValue(Type expected)
{
    const std::optional<Type> type = peek();
    // An empty type never equals the expected one, so after a failed peek this falls through to a
    // harmless second fail().
    if (type == expected)
        return true;
    if (type == Type::null)
        consumeLiteral("null", 4);
    else
        fail();
    return false;
}

bool JsonReader::consumeLiteral(const char *literal, qsizetype length)
{
    // The length is tested first so that the comparison cannot read past the end. What follows the
    // literal is left to the next call, which rejects the x of "nullx".
    if (m_end - m_pos < length || std::char_traits<char>::compare(m_pos, literal, size_t(length)) != 0) {
        fail();
        return false;
    }
    m_pos += length;
    return true;
}

// Unlike the typed readers, this does not fail on another type: the value stays unread and the
// caller can go on to read it.
bool JsonReader::null()
{
    skipWhitespace();
    if (m_pos == m_end || *m_pos != 'n')
        return false;
    return consumeLiteral("null", 4);
}

bool JsonReader::enter(Type type)
{
    if (!startsValue(type))
        return false;
    // Counts the containers now open; nextItem takes one off at each closing bracket. The 512th
    // level is still accepted, the 513th fails.
    if (++m_depth > maximumDepth) {
        fail();
        return false;
    }
    ++m_pos;
    m_atFirstItem = true;
    return true;
}

bool JsonReader::enterObject()
{
    return enter(Type::object);
}

bool JsonReader::enterArray()
{
    return enter(Type::array);
}

bool JsonReader::nextItem(char close)
{
    skipWhitespace();
    if (m_pos == m_end) {
        fail();
        return false;
    }
    // One flag serves all levels because it is cleared before the closing test: in [[],1] the
    // inner array clears it again on closing, so the outer one then demands its comma.
    const bool first = std::exchange(m_atFirstItem, false);
    if (*m_pos == close) {
        ++m_pos;
        --m_depth;
        return false;
    }
    if (!first) {
        if (*m_pos != ',') {
            fail();
            return false;
        }
        // A trailing comma is not caught here. For "[1,]" this returns true, and reading the value
        // then fails on the bracket.
        ++m_pos;
    }
    return true;
}

bool JsonReader::nextMember()
{
    if (!nextItem('}'))
        return false;
    skipWhitespace();
    if (m_pos == m_end || *m_pos != '"') {
        fail();
        return false;
    }
    const std::optional<Text> key = scanString(&m_keyBuffer);
    if (!key)
        return false;
    // Members of an object nested in the value replace this key, so a caller that still needs it
    // must use it before entering that object.
    m_key = key->utf8;
    skipWhitespace();
    if (m_pos == m_end || *m_pos != ':') {
        fail();
        return false;
    }
    ++m_pos;
    return true;
}

bool JsonReader::nextElement()
{
    return nextItem(']');
}

std::optional<bool> JsonReader::boolean()
{
    if (!startsValue(Type::boolean))
        return std::nullopt;
    if (*m_pos == 't')
        return consumeLiteral("true", 4) ? std::optional(true) : std::nullopt;
    return consumeLiteral("false", 5) ? std::optional(false) : std::nullopt;
}

// Marks the span of the number without converting it. isInteger tells how it is spelt, so 1.0 and
// 1e2 do not count. In "01" only the zero is taken, and the next call fails on the 1.
std::optional<JsonReader::Number> JsonReader::scanNumber()
{
    Number number {m_pos, m_pos, true};
    const char *p = m_pos;
    if (p != m_end && *p == '-')
        ++p;
    if (p == m_end || !isDigit(*p)) {
        fail();
        return std::nullopt;
    }
    // No leading zeros: a zero stands alone before the fraction.
    if (*p++ != '0') {
        while (p != m_end && isDigit(*p))
            ++p;
    }
    if (p != m_end && *p == '.') {
        number.isInteger = false;
        if (++p == m_end || !isDigit(*p)) {
            fail();
            return std::nullopt;
        }
        while (p != m_end && isDigit(*p))
            ++p;
    }
    if (p != m_end && (*p == 'e' || *p == 'E')) {
        number.isInteger = false;
        if (++p != m_end && (*p == '+' || *p == '-'))
            ++p;
        if (p == m_end || !isDigit(*p)) {
            fail();
            return std::nullopt;
        }
        while (p != m_end && isDigit(*p))
            ++p;
    }
    number.end = m_pos = p;
    return number;
}

std::optional<double> JsonReader::toDouble(const Number &number)
{
    double value = 0;
    // Out of range either way (beyond the largest double, or so small it would read as
    // zero) is no value this reader can hand on unchanged.
    const auto [end, error] = std::from_chars(number.begin, number.end, value);
    if (error != std::errc() || end != number.end)
        return std::nullopt;
    return value;
}

template <typename Convert>
auto JsonReader::readNumber(Convert convert) -> decltype(convert(std::declval<const Number &>()))
{
    if (!startsValue(Type::number))
        return std::nullopt;
    const std::optional<Number> number = scanNumber();
    if (!number)
        return std::nullopt;
    auto value = convert(*number);
    // A null has already left above without failing; here a number was present but has no
    // representation in the wanted type.
    if (!value)
        fail();
    return value;
}

std::optional<double> JsonReader::number()
{
    return readNumber(&JsonReader::toDouble);
}

std::optional<qint64> JsonReader::wholeNumber(double value)
{
    // The range is tested before the cast, which is undefined for a double that does not fit. A
    // NaN differs from itself and is turned away by the first test.
    if (std::trunc(value) != value || value <= -twoToThe63 || value >= twoToThe63)
        return std::nullopt;
    return qint64(value);
}

std::optional<qint64> JsonReader::integerLiteral(const Number &number)
{
    const bool negative = *number.begin == '-';
    // The negative side reaches one further: 2^63 against 2^63 - 1.
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    quint64 magnitude = 0;
    for (const char *p = number.begin + (negative ? 1 : 0); p != number.end; ++p) {
        const auto digit = quint64(*p - '0');
        // Tested before multiplying, so the magnitude cannot overflow. After 922337203685477580 a
        // positive number may add a 7, as (limit - 7) / 10 is that same value, but with an 8 the
        // quotient is one less and the number is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Subtracting in unsigned arithmetic wraps, so a magnitude of 2^63 becomes the lowest qint64
    // without signed overflow.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

std::optional<qint64> JsonReader::integer()
{
    return readNumber([](const Number &number) -> std::optional<qint64> {
        if (number.isInteger)
            return integerLiteral(number);
        // Fractions and exponents go through a double: 1e2 gives 100, while 1.5 is refused.
        const std::optional<double> value = toDouble(number);
        return value ? wholeNumber(*value) : std::nullopt;
    });
}

std::optional<std::variant<qint64, double>> JsonReader::exactNumber()
{
    return readNumber([](const Number &number) -> std::optional<std::variant<qint64, double>> {
        if (number.isInteger) {
            // A literal beyond the range falls through to the double below, so 9223372036854775808
            // is still read, though not as an integer.
            if (const std::optional<qint64> value = integerLiteral(number))
                return *value;
        }
        if (const std::optional<double> value = toDouble(number))
            return *value;
        return std::nullopt;
    });
}

// Moves `p` past the escape on success. On false `p` may stand anywhere within it, and the caller
// must fail the reader.
bool JsonReader::scanEscape(const char *&p, QByteArray *buffer)
{
    // `p` is just past the backslash.
    if (p == m_end)
        return false;
    char decoded = 0;
    switch (*p) {
    case '"':
    case '\\':
    case '/':
        decoded = *p;
        break;
    case 'b':
        decoded = '\b';
        break;
    case 'f':
        decoded = '\f';
        break;
    case 'n':
        decoded = '\n';
        break;
    case 'r':
        decoded = '\r';
        break;
    case 't':
        decoded = '\t';
        break;
    case 'u': {
        // Five bytes: the u and its four digits.
        if (m_end - p < 5)
            return false;
        char32_t c = char32_t(readHex4(p + 1));
        // Also catches bad digits, since the -1 of readHex4 becomes a huge unsigned value; the
        // range test on the low half works the same way.
        if (c > 0xFFFF)
            return false;
        p += 5;
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        // A high surrogate must be followed by the escape of a low one: a lone half could
        // not be written back as it was read.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (m_end - p < 6 || p[0] != '\\' || p[1] != 'u')
                return false;
            const char32_t low = char32_t(readHex4(p + 2));
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            p += 6;
        }
        if (buffer)
            appendUtf8(*buffer, c);
        return true;
    }
    default:
        return false;
    }
    ++p;
    if (buffer)
        buffer->append(decoded);
    return true;
}

// A string without escapes is returned as a view of the input, with no copy. At each escape the
// plain run before it is copied to the buffer and the decoded character added, so a\nb is put
// together from "a", a line feed and "b". With a null buffer the text returned for an escaped
// string is just its last run, so only success or failure is of use.
std::optional<JsonReader::Text> JsonReader::scanString(QByteArray *buffer)
{
    // At the opening quote.
    const char *p = m_pos + 1;
    const char *runStart = p;
    bool ascii = true;
    bool escaped = false;
    for (;;) {
        while (p != m_end && isPlainStringByte(static_cast<unsigned char>(*p)))
            ++p;
        if (p == m_end) {
            fail();
            return std::nullopt;
        }
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"')
            break;
        if (c >= 0x80) {
            ascii = false;
            ++p;
            continue;
        }
        if (c != '\\') {
            // A control character, which must be escaped.
            fail();
            return std::nullopt;
        }
        if (buffer) {
            // Cleared at the first escape only; later ones add to what is already decoded.
            if (!escaped)
                buffer->clear();
            buffer->append(runStart, p - runStart);
        }
        escaped = true;
        ++p;
        if (!scanEscape(p, buffer)) {
            fail();
            return std::nullopt;
        }
        runStart = p;
    }
    // Escapes only ever add valid UTF-8 and ASCII-only escapes keep a text ASCII; the raw
    // bytes are checked once.
    if (!ascii && !QByteArrayView(m_pos + 1, p).isValidUtf8()) {
        fail();
        return std::nullopt;
    }
    Text text {QByteArrayView(runStart, p), ascii};
    if (escaped && buffer) {
        buffer->append(runStart, p - runStart);
        text.utf8 = *buffer;
        text.isAscii = ascii && std::all_of(buffer->cbegin(), buffer->cend(), [](char b) {
            return static_cast<unsigned char>(b) < 0x80;
        });
    }
    // Moved last, because the UTF-8 check above still needs the position of the opening quote.
    m_pos = p + 1;
    return text;
}

std::optional<JsonReader::Text> JsonReader::nextString()
{
    if (!startsValue(Type::string))
        return std::nullopt;
    // The text may lie in the shared value buffer, which the next escaped string value overwrites,
    // so callers convert it at once.
    return scanString(&m_valueBuffer);
}

std::optional<QString> JsonReader::string()
{
    const std::optional<Text> text = nextString();
    if (!text)
        return std::nullopt;
    // Latin-1 converts faster, and ASCII reads the same either way.
    return text->isAscii ? QString::fromLatin1(text->utf8) : QString::fromUtf8(text->utf8);
}

std::optional<QUuid> JsonReader::uuid()
{
    const std::optional<Text> text = nextString();
    if (!text)
        return std::nullopt;
    std::optional<QUuid> uuid = uuidFromUtf8(text->utf8);
    if (!uuid)
        fail();
    return uuid;
}

// Recurses once per nesting level, which the depth limit in enter() keeps bounded. After a failure
// nextElement and nextMember return false, so the loops unwind.
void JsonReader::skipValue()
{
    const std::optional<Type> type = peek();
    if (!type)
        return;
    switch (*type) {
    case Type::null:
        consumeLiteral("null", 4);
        return;
    case Type::boolean:
        boolean();
        return;
    case Type::number:
        // Converted only to refuse what number() would refuse, such as 1e999.
        if (const std::optional<Number> number = scanNumber(); number && !toDouble(*number))
            fail();
        return;
    case Type::string:
        scanString(nullptr);
        return;
    case Type::array:
        if (enterArray()) {
            while (nextElement())
                skipValue();
        }
        return;
    case Type::object:
        if (enterObject()) {
            while (nextMember())
                skipValue();
        }
        return;
    }
}

// Meant for after the outermost value. Following an earlier failure the pointer is already at the
// end, so the flag decides the answer.
bool JsonReader::atEnd()
{
    skipWhitespace();
    if (m_pos != m_end)
        fail();
    return !m_failed;
}
