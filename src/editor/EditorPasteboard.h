#pragma once

#include "editor/PasteError.h"
#include "model/NoteDocument.h"

#include <optional>

class QMimeData;

// What the editor puts on the clipboard and what it takes from it. Copied blocks go out as plain
// text for every application, as the editor's own blocks, and as RTF with visible list markers;
// a paste keeping formatting takes the editor's blocks, else RTF, else HTML, else plain text.
//
// The clipboard is outside input of any size. A paste brings at most `maximumPasteLength`
// characters; more is refused whole, with a reason for the user. Rich flavours are read only up
// to their bounds: a larger one, or one that does not read, leaves the next flavour to be read.
class EditorPasteboard {
public:
    static constexpr char blocksType[] = "com.lumivane.blocks";
    static constexpr char rtfType[] = "text/rtf";
    // The name under which other Linux applications look for RTF.
    static constexpr char rtfAlternateType[] = "application/rtf";
    static constexpr char htmlType[] = "text/html";

    // Characters, each paragraph break counted as one: far beyond what a person writes in a
    // note, and little enough that a paste is read, inserted and laid out in a fraction of a
    // second.
    static constexpr qsizetype maximumPasteLength = 250'000;
    // The editor's blocks and RTF carry their text in a few bytes a character; this is room for
    // the most text a paste takes with formatting on every word.
    static constexpr qsizetype maximumRichTextSize = 4 * 1024 * 1024;
    // Qt reads HTML far slower than the editor reads RTF.
    static constexpr qsizetype maximumHtmlSize = 1024 * 1024;

    // What a paste brings: blocks, nothing (no flavour it reads), or a refusal.
    struct Paste {
        std::optional<QList<Block>> blocks;
        std::optional<PasteError> refusal;
    };

    // The flavours of copied blocks. `plainText` is what other applications get as text; a copy
    // within one paragraph gets no list marker in its rich text.
    static QMimeData *mimeData(const QList<Block> &blocks, const QString &plainText, bool withinOneParagraph);

    // The editor's blocks as the private type carries them: a JSON array of block objects.
    static QByteArray encodedBlocks(const QList<Block> &blocks);
    static QByteArray rtf(const QList<Block> &blocks);

    // The blocks of a paste keeping formatting.
    static Paste formattedBlocks(const QMimeData &data);
    // The blocks of a plain paste: the text parsed line by line; nothing without text.
    static Paste plainBlocks(const QMimeData &data);
    // Plain text as a paste brings it.
    static Paste plainBlocks(const QString &text);

    // The length of blocks as editor text: their characters and the breaks between them.
    static qsizetype textLength(const QList<Block> &blocks);

    EditorPasteboard() = delete;
};
