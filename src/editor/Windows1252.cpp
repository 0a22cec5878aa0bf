/*
 * Converts both ways with one table for 0x80 to 0x9F, since the other bytes equal their Unicode
 * values.
 */
#include "editor/Windows1252.h"

namespace {

// Bytes 0x80 to 0x9F; 0 where the code page defines nothing.
constexpr char16_t highBytes[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
    0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

} // namespace

char16_t Windows1252::toUnicode(unsigned char byte)
{
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t c = highBytes[byte - 0x80];
    return c ? c : char16_t(0xFFFD);
}

char Windows1252::fromUnicode(char16_t c)
{
    if (c >= 0xA0 && c <= 0xFF)
        return char(c);
    for (int i = 0; i < 32; ++i) {
        // Undefined entries hold 0, so without the second test U+0000 would match the first of
        // them and give 0x81.
        if (highBytes[i] == c && c != 0)
            return char(0x80 + i);
    }
    return 0;
}
