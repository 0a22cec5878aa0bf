#pragma once

#include <QByteArrayView>
#include <QTextDocument>
#include <memory>

// Reads RTF from other applications into rich text: paragraphs, bold, italic and strikethrough,
// HYPERLINK fields as links, list markers (\listtext, \pntext, or a marker and a tab at the start
// of a paragraph) as list paragraphs, and text in the declared ANSI code page. Tables, fonts,
// colours, styles, pictures and every other destination are skipped. Outside input: nesting,
// binary data and escapes are bounded, and whatever cannot be understood is dropped.
class RtfReader {
public:
    // None when the data is not RTF.
    static std::unique_ptr<QTextDocument> read(QByteArrayView rtf);

    // Groups nested deeper than this are read as part of the deepest group kept.
    static constexpr int maximumDepth = 256;

    RtfReader() = delete;
};
