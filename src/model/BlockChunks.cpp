/*
 * Edits and encodes a block list held as shared, reference-counted chunks. Index-based work goes
 * through locate(), which walks the chunks to turn a list index into a chunk and an offset. Edits
 * inside a chunk then go through changeable(), which gives this list a chunk of its own, while
 * whole chunks are erased or shared untouched. No chunk is ever empty, and m_size is kept equal to
 * the sum of their lengths. encode() fills each chunk's kept form under its mutex, and encoded()
 * joins those forms.
 */
#include "model/BlockChunks.h"

#include <atomic>

BlockChunks::BlockChunks(const QList<Block> &blocks)
{
    for (qsizetype from = 0; from < blocks.size(); from += chunkLength)
        appendChunk(blocks.mid(from, chunkLength));
}

void BlockChunks::appendChunk(QList<Block> blocks)
{
    // An empty chunk would put a stray comma into encoded().
    if (blocks.isEmpty())
        return;
    m_size += blocks.size();
    m_chunks.push_back(std::make_shared<Chunk>(std::move(blocks)));
}

BlockChunks::Place BlockChunks::locate(qsizetype index) const
{
    // index may equal m_size, which gives one past the last chunk with offset 0. With chunks of
    // 1024 and 500, index 1030 gives chunk 1, offset 6.
    Q_ASSERT(index >= 0 && index <= m_size);
    qsizetype chunk = 0;
    for (; chunk < qsizetype(m_chunks.size()); ++chunk) {
        const qsizetype length = m_chunks[size_t(chunk)]->blocks.size();
        if (index < length)
            break;
        index -= length;
    }
    return {chunk, index};
}

const Block &BlockChunks::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < m_size);
    const Place place = locate(index);
    return m_chunks[size_t(place.chunk)]->blocks.at(place.offset);
}

QList<Block> BlockChunks::mid(qsizetype from, qsizetype count) const
{
    const qsizetype end = count < 0 ? m_size : std::min(m_size, from + count);
    QList<Block> result;
    if (from >= end)
        return result;
    result.reserve(end - from);
    Place place = locate(from);
    // Only the first chunk starts at an offset: mid(1000, 100) over full chunks takes 24 blocks,
    // then 76 from the next.
    for (qsizetype taken = from; taken < end; ++place.chunk, place.offset = 0) {
        const QList<Block> &blocks = m_chunks[size_t(place.chunk)]->blocks;
        const qsizetype length = std::min(blocks.size() - place.offset, end - taken);
        result.append(blocks.sliced(place.offset, length));
        taken += length;
    }
    return result;
}

QList<Block> &BlockChunks::changeable(qsizetype chunk)
{
    std::shared_ptr<Chunk> &pointer = m_chunks[size_t(chunk)];
    if (pointer.use_count() > 1) {
        // The new chunk starts without a kept form; the other holders keep the old chunk and its
        // form.
        pointer = std::make_shared<Chunk>(pointer->blocks);
    } else {
        // No copy holds the chunk any more: what another thread read of it is over.
        std::atomic_thread_fence(std::memory_order_acquire);
        pointer->encoded.reset();
    }
    return pointer->blocks;
}

void BlockChunks::replace(qsizetype index, Block block)
{
    const Place place = locate(index);
    changeable(place.chunk)[place.offset] = std::move(block);
}

void BlockChunks::insert(qsizetype index, Block block)
{
    ++m_size;
    if (m_chunks.empty()) {
        m_chunks.push_back(std::make_shared<Chunk>(QList<Block> {std::move(block)}));
        return;
    }
    Place place = locate(index);
    // At the very end, the last chunk takes it.
    if (place.chunk == qsizetype(m_chunks.size())) {
        --place.chunk;
        place.offset = m_chunks.back()->blocks.size();
    }
    QList<Block> &blocks = changeable(place.chunk);
    blocks.insert(place.offset, std::move(block));
    // Reaching 2048 blocks splits the chunk into two of 1024, so later edits copy and encode less.
    if (blocks.size() < 2 * chunkLength)
        return;
    QList<Block> second = blocks.sliced(chunkLength);
    blocks.resize(chunkLength);
    m_chunks.insert(m_chunks.begin() + place.chunk + 1, std::make_shared<Chunk>(std::move(second)));
}

void BlockChunks::remove(qsizetype index, qsizetype count)
{
    // index + count must not exceed size(), or the loop would run past the last chunk.
    Place place = locate(index);
    m_size -= count;
    while (count > 0) {
        const qsizetype length = m_chunks[size_t(place.chunk)]->blocks.size();
        const qsizetype removed = std::min(count, length - place.offset);
        count -= removed;
        if (removed == length) {
            // A whole chunk goes without being copied, even if shared. The next one moves into its
            // slot, so place stays as it is, its offset already 0.
            m_chunks.erase(m_chunks.begin() + place.chunk);
            continue;
        }
        changeable(place.chunk).remove(place.offset, removed);
        ++place.chunk;
        place.offset = 0;
    }
}

void BlockChunks::append(const BlockChunks &other, qsizetype from)
{
    if (from >= other.m_size)
        return;
    const Place place = other.locate(from);
    // The first chunk is copied from the offset on; those after it are shared.
    appendChunk(other.m_chunks[size_t(place.chunk)]->blocks.sliced(place.offset));
    for (size_t chunk = size_t(place.chunk) + 1; chunk < other.m_chunks.size(); ++chunk) {
        m_chunks.push_back(other.m_chunks[chunk]);
        m_size += other.m_chunks[chunk]->blocks.size();
    }
}

EncodedDocument BlockChunks::Chunk::encode() const
{
    // Lists on different threads may share this chunk; the lock lets one encode it while the
    // others wait for the result.
    const std::lock_guard lock(encoding);
    if (!encoded)
        encoded = EncodedDocument {Block::storedList(blocks), NoteDocument {1, blocks}.plainText()};
    return *encoded;
}

void BlockChunks::prepareEncoding() const
{
    for (const std::shared_ptr<Chunk> &chunk : m_chunks)
        (void)chunk->encode();
}

EncodedDocument BlockChunks::encoded(qint64 version) const
{
    std::vector<EncodedDocument> parts;
    parts.reserve(m_chunks.size());
    qsizetype bytes = 0;
    qsizetype characters = 0;
    for (const std::shared_ptr<Chunk> &chunk : m_chunks) {
        parts.push_back(chunk->encode());
        bytes += parts.back().data.size() + 1;
        characters += parts.back().plainText.size() + 1;
    }
    QByteArray list;
    QString plainText;
    list.reserve(bytes);
    plainText.reserve(characters);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            list += ',';
            plainText += u'\n';
        }
        list += parts[i].data;
        plainText += parts[i].plainText;
    }
    return {NoteDocument::encodedData(version, list), plainText};
}
