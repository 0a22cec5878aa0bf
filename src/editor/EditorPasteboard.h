#pragma once

#include "editor/PasteError.h"
#include "foundation/TextEntry.h"
#include "model/NoteDocument.h"
#include "platform/pasteboard/ClipboardContent.h"

#include <optional>

class QMimeData;

// What the editor puts on the clipboard and what it takes from it. Copied blocks go out as plain
// text for every application, as the editor's own blocks, and as RTF with visible list markers;
// a paste keeping formatting takes the editor's blocks, else RTF, else HTML, else plain text.
//
// Another application's clipboard is outside input of any size. A paste of it brings at most
// `maximumPasteLength` characters; more is refused whole, with a reason for the user. Every
// flavour is read only up to its bound: a larger one leaves the paste to the next flavour, and
// when none is left the paste is refused. This application's own copy is pasted whole.
class EditorPasteboard {
public:
    static constexpr char blocksType[] = "com.lumivane.blocks";
    static constexpr char rtfType[] = "text/rtf";
    // The name under which other Linux applications look for RTF.
    static constexpr char rtfAlternateType[] = "application/rtf";
    static constexpr char htmlType[] = "text/html";
    static constexpr char plainType[] = "text/plain";

    // Characters, each paragraph break counted as one: what a note takes from D-Bus too.
    static constexpr qsizetype maximumPasteLength = TextEntry::maximumLength;
    // UTF-8 takes at most three bytes for a character: more is surely too long.
    static constexpr qsizetype maximumPlainTextSize = 3 * maximumPasteLength;
    // The editor's blocks and RTF carry their text in a few bytes a character; this is room for
    // the most text a paste takes with formatting on every word.
    static constexpr qsizetype maximumRichTextSize = 8 * maximumPasteLength;
    // Qt reads HTML far slower than the editor reads RTF: half a second for a MiB, however
    // little it nests. Read on the main thread, larger HTML leaves the paste to the plain text
    // beside it; read on another it is bound as the other rich text is. The bound holds once
    // elements nested too deeply have lost their tags.
    static constexpr qsizetype maximumHtmlLength = 256 * 1024;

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
    static Paste formattedBlocks(ClipboardContent &content);
    // The text of a plain paste, as read: text, nothing (none offered), or a refusal.
    struct Text {
        std::optional<QString> text;
        std::optional<PasteError> refusal;
    };
    static Text plainText(ClipboardContent &content);
    // The blocks of a plain paste: the text parsed line by line; nothing without text.
    static Paste plainBlocks(ClipboardContent &content);
    // Plain text as a paste brings it.
    static Paste plainBlocks(const QString &text, qsizetype maximumLength = maximumPasteLength);

    // The length of blocks as editor text: their characters and the breaks between them.
    static qsizetype textLength(const QList<Block> &blocks);

    EditorPasteboard() = delete;
};
