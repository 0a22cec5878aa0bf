#pragma once

#include "model/NoteDocument.h"

#include <optional>

class QMimeData;

// What the editor puts on the clipboard and what it takes from it. Copied blocks go out as plain
// text for every application, as the editor's own blocks, and as RTF with visible list markers;
// a paste keeping formatting takes the editor's blocks, else RTF, else HTML, else plain text.
class EditorPasteboard {
public:
    static constexpr char blocksType[] = "com.lumivane.blocks";
    static constexpr char rtfType[] = "text/rtf";
    // The name under which other Linux applications look for RTF.
    static constexpr char rtfAlternateType[] = "application/rtf";
    static constexpr char htmlType[] = "text/html";

    // The flavours of copied blocks. `plainText` is what other applications get as text; a copy
    // within one paragraph gets no list marker in its rich text.
    static QMimeData *mimeData(const QList<Block> &blocks, const QString &plainText, bool withinOneParagraph);

    // The editor's blocks as the private type carries them: a JSON array of block objects.
    static QByteArray encodedBlocks(const QList<Block> &blocks);
    static QByteArray rtf(const QList<Block> &blocks);

    // The blocks of a paste keeping formatting; none when the data offers nothing to paste.
    static std::optional<QList<Block>> formattedBlocks(const QMimeData &data);
    // The blocks of a plain paste: the text parsed line by line; none without text.
    static std::optional<QList<Block>> plainBlocks(const QMimeData &data);

    EditorPasteboard() = delete;
};
