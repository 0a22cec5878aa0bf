/*
 * Builds test documents from the inside out, runs into blocks and blocks into a document, so that
 * the calls can be nested in one expression.
 */
#pragma once

#include "model/NoteDocument.h"

// Short ways to write the documents of the tests.
inline TextRun run(const QString &text, InlineStyle style = {}, std::optional<QString> link = std::nullopt)
{
    return TextRun {text, style, std::move(link)};
}

inline Block block(BlockKind kind, QList<TextRun> runs, bool checked = false)
{
    Block made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.runs = std::move(runs);
    made.isChecked = checked;
    return made;
}

inline Block paragraph(const QString &text)
{
    // Empty text gives a block without runs, not one with an empty run.
    return block(BlockKind::paragraph, text.isEmpty() ? QList<TextRun>() : QList<TextRun> {run(text)});
}

inline NoteDocument document(QList<Block> blocks)
{
    NoteDocument made;
    made.blocks = std::move(blocks);
    return made;
}
