/*
 * Converts UUIDs to and from their 36-character text. Writing goes through uuidChars(), which the
 * byte array and QString forms wrap; reading goes through one template that serves both UTF-16 and
 * UTF-8 input. Writing gives upper-case digits, while reading accepts either case, so lower-case
 * text does not come back letter for letter.
 */
#include "foundation/UuidText.h"

#include <QtEndian>
#include <array>

std::array<char, 36> uuidChars(const QUuid &uuid)
{
    static const char hex[] = "0123456789ABCDEF";
    // The bytes in their written order, as toRfc4122() gives them, without its allocation.
    const unsigned char bytes[16] = {uchar(uuid.data1 >> 24), uchar(uuid.data1 >> 16), uchar(uuid.data1 >> 8),
        uchar(uuid.data1), uchar(uuid.data2 >> 8), uchar(uuid.data2), uchar(uuid.data3 >> 8),
        uchar(uuid.data3), uuid.data4[0], uuid.data4[1], uuid.data4[2], uuid.data4[3], uuid.data4[4],
        uuid.data4[5], uuid.data4[6], uuid.data4[7]};
    std::array<char, 36> text;
    text.fill('-');
    char *p = text.data();
    for (int i = 0; i < 16; ++i) {
        // Groups end after 4, 6, 8 and 10 bytes, which leaves the prefilled hyphens at text
        // positions 8, 13, 18 and 23.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            ++p; // keep the hyphen
        const unsigned char byte = bytes[i];
        *p++ = hex[byte >> 4];
        *p++ = hex[byte & 0xF];
    }
    return text;
}

QByteArray uuidUtf8(const QUuid &uuid)
{
    const std::array<char, 36> text = uuidChars(uuid);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString uuidText(const QUuid &uuid)
{
    // Latin-1 is enough, as the text holds only hex digits and hyphens.
    return QString::fromLatin1(uuidUtf8(uuid));
}

namespace {

// Hex digit values by ASCII code; -1 for anything else.
constexpr std::array<qint8, 128> hexDigitValues = [] {
    std::array<qint8, 128> values {};
    values.fill(-1);
    for (int i = 0; i < 10; ++i)
        values['0' + i] = static_cast<qint8>(i);
    for (int i = 0; i < 6; ++i)
        values['a' + i] = values['A' + i] = static_cast<qint8>(10 + i);
    return values;
}();

unsigned codeOf(QChar c)
{
    return c.unicode();
}

unsigned codeOf(char c)
{
    return static_cast<unsigned char>(c);
}

int hexValue(unsigned code)
{
    return code < 128 ? hexDigitValues[code] : -1;
}

// Read by hand: a stored document holds one UUID per paragraph, and QUuid::fromString
// converts the text to Latin-1 first.
template <typename Text> std::optional<QUuid> uuidFrom(const Text &text)
{
    if (text.size() != 36)
        return std::nullopt;
    uchar bytes[16];
    int count = 0;
    // `i` is a text position, not a byte index. At a hyphen it steps one further, so 8 becomes 9
    // and the next rounds start at 11 and 13. The four hyphens leave 32 digits, which fill the 16
    // bytes exactly.
    for (qsizetype i = 0; i < 36; i += 2) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (codeOf(text[i]) != '-')
                return std::nullopt;
            ++i;
        }
        const int high = hexValue(codeOf(text[i]));
        const int low = hexValue(codeOf(text[i + 1]));
        // -1 has every bit set, so the combined value is negative as soon as either digit is
        // invalid.
        if ((high | low) < 0)
            return std::nullopt;
        bytes[count++] = static_cast<uchar>(high << 4 | low);
    }
    // The first three fields are numbers written highest byte first: 01 02 03 04 becomes
    // 0x01020304 whatever the byte order of the machine.
    return QUuid(qFromBigEndian<quint32>(bytes), qFromBigEndian<quint16>(bytes + 4),
        qFromBigEndian<quint16>(bytes + 6), bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13],
        bytes[14], bytes[15]);
}

} // namespace

std::optional<QUuid> uuidFromText(QStringView text)
{
    return uuidFrom(text);
}

std::optional<QUuid> uuidFromUtf8(QByteArrayView text)
{
    return uuidFrom(text);
}
