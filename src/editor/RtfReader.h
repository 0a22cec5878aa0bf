#pragma once

#include "model/NoteDocument.h"

#include <QByteArrayView>
#include <limits>
#include <optional>

// Reads RTF from other applications into blocks: paragraphs, bold, italic and strikethrough,
// HYPERLINK fields as links, list markers (\listtext, \pntext, or a marker and a tab at the start
// of a paragraph) as list items, typed list prefixes as imported rich text has them, and text in
// the declared ANSI code page. Tables, fonts, colours, styles, pictures and every other
// destination are skipped. Outside input: nesting, binary data and escapes are bounded, whatever
// cannot be understood is dropped, and reading takes time linear in the input.
class RtfReader {
public:
    // None when the data is not RTF. The blocks have new ids and no trailing blank blocks.
    // Reading stops once the text, paragraph breaks counted, is longer than `maximumLength`;
    // `truncated` then tells that what was read is not all.
    static std::optional<QList<Block>> read(QByteArrayView rtf,
        qsizetype maximumLength = std::numeric_limits<qsizetype>::max(), bool *truncated = nullptr);

    // Groups nested deeper than this are read as part of the deepest group kept.
    static constexpr int maximumDepth = 256;

    RtfReader() = delete;
};
