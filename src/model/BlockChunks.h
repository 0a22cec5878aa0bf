#pragma once

#include "model/NoteDocument.h"

#include <QList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A note's blocks in chunks that copies share: a copy costs a pointer per chunk, not a copy of
// every block, and a change copies only the chunk it touches. Each chunk keeps its stored form
// once it is made, so a long note changed in one place is encoded again only there. A copy may
// be read and encoded on any thread while the one it was taken from changes on another.
class BlockChunks {
public:
    // Chunks are split once twice this long.
    static constexpr qsizetype chunkLength = 1024;

    BlockChunks() = default;
    explicit BlockChunks(const QList<Block> &blocks);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const Block &at(qsizetype index) const;
    const Block &last() const { return at(m_size - 1); }
    // The blocks from `from` on, no more than `count` of them (all with -1).
    QList<Block> mid(qsizetype from, qsizetype count = -1) const;
    QList<Block> toList() const { return mid(0); }

    void replace(qsizetype index, Block block);
    void insert(qsizetype index, Block block);
    void remove(qsizetype index, qsizetype count = 1);
    // Adds the blocks of another list from `from` on, sharing its whole chunks.
    void append(const BlockChunks &other, qsizetype from);

    // Makes each chunk's stored form and keeps it, for encoded() to use later.
    void prepareEncoding() const;
    // What NoteDocument {version, toList()} encodes to, made from the chunks' kept forms.
    EncodedDocument encoded(qint64 version = NoteDocument {}.version) const;

private:
    struct Chunk {
        explicit Chunk(QList<Block> blocks)
            : blocks(std::move(blocks))
        { }
        QList<Block> blocks;
        // The blocks' stored form, comma separated, and their texts, one a line; made once.
        mutable std::mutex encoding;
        mutable std::optional<EncodedDocument> encoded;

        EncodedDocument encode() const;
    };
    struct Place {
        qsizetype chunk;
        qsizetype offset;
    };

    Place locate(qsizetype index) const;
    // The chunk made this list's own to be changed; its kept form is dropped.
    QList<Block> &changeable(qsizetype chunk);
    void appendChunk(QList<Block> blocks);

    std::vector<std::shared_ptr<Chunk>> m_chunks;
    qsizetype m_size = 0;
};
