#pragma once

#include "model/NoteDocument.h"

// The note the editor benchmarks type into: paragraphs of every kind, some ticked, with bold
// runs and links here and there.
inline NoteDocument sampleNote(int paragraphCount)
{
    NoteDocument document;
    for (int i = 0; i < paragraphCount; ++i) {
        Block block;
        block.id = QUuid::createUuid();
        block.kind = allBlockKinds[i % allBlockKinds.size()];
        block.isChecked = i % 8 == 3;
        block.runs.append(
            TextRun {QStringLiteral("Paragraph %1 with a few words of text ").arg(i), {}, std::nullopt});
        if (i % 5 == 0)
            block.runs.append(TextRun {QStringLiteral("bold"), InlineStyle::bold(), std::nullopt});
        if (i % 11 == 0)
            block.runs.append(
                TextRun {QStringLiteral(" link"), {}, QStringLiteral("https://example.org/%1").arg(i)});
        document.blocks.append(block);
    }
    return document;
}
