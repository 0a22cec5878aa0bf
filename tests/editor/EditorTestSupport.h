/*
 * Builds notes for the editor tests out of plain values: runs go into blocks and blocks into a
 * document, and the block ids can be read back in order.
 */
#pragma once

#include "model/NoteDocument.h"

#include <QUuid>

namespace editortest {

inline TextRun run(const QString &text, qint64 style = 0, std::optional<QString> link = std::nullopt)
{
    return TextRun {text, InlineStyle {style}, std::move(link)};
}

inline Block block(BlockKind kind, QList<TextRun> runs, bool isChecked = false,
    std::optional<Timestamp> dueDate = std::nullopt, std::optional<QString> reminderID = std::nullopt)
{
    Block result;
    // Each call makes a new id, so two blocks built from the same arguments differ; keep the Block
    // to compare with it later.
    result.id = QUuid::createUuid();
    result.kind = kind;
    result.runs = std::move(runs);
    result.isChecked = isChecked;
    result.dueDate = dueDate;
    result.reminderID = std::move(reminderID);
    return result;
}

inline Block paragraph(const QString &text)
{
    // Empty text gives a block without runs, not one that holds an empty run.
    return block(BlockKind::paragraph, text.isEmpty() ? QList<TextRun> {} : QList<TextRun> {run(text)});
}

inline NoteDocument documentOf(QList<Block> blocks)
{
    NoteDocument document;
    document.blocks = std::move(blocks);
    return document;
}

inline QList<QUuid> idsOf(const NoteDocument &document)
{
    QList<QUuid> ids;
    for (const Block &block : document.blocks)
        ids.append(block.id);
    return ids;
}

} // namespace editortest
