#pragma once

// The Windows-1252 code page, which RTF assumes unless it declares another.
class Windows1252 {
public:
    // U+FFFD for the five bytes the code page leaves undefined.
    static char16_t toUnicode(unsigned char byte);
    // The byte of a character outside ASCII, or 0 when the code page lacks it.
    static char fromUnicode(char16_t c);

    Windows1252() = delete;
};
