/*
 * Makes the same edits to a BlockChunks and to a plain QList of blocks, then demands equal blocks,
 * equal encoded bytes and equal plain text. The list, wrapped in a NoteDocument, is the reference,
 * so a case has to change both sides alike. A second test encodes a copy on another thread while
 * the original is edited.
 */
#include "model/BlockChunks.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// Ids are random, so two calls give unequal blocks even for the same texts. Build one list and
// hand it to both sides.
QList<Block> numberedBlocks(qsizetype count, const QString &prefix = QStringLiteral("b"))
{
    QList<Block> blocks;
    for (qsizetype i = 0; i < count; ++i) {
        Block block;
        block.id = QUuid::createUuid();
        block.runs = {TextRun {prefix + QString::number(i), {}, {}}};
        blocks.append(block);
    }
    return blocks;
}

// A failed ASSERT leaves only this helper; the calling test goes on with its next check.
void expectSame(const BlockChunks &chunks, const QList<Block> &blocks)
{
    ASSERT_EQ(chunks.size(), blocks.size());
    EXPECT_EQ(chunks.toList(), blocks);
    const EncodedDocument encoded = chunks.encoded(3);
    const NoteDocument document {3, blocks};
    EXPECT_EQ(encoded.data, document.encodedData());
    EXPECT_EQ(encoded.plainText, document.plainText());
}

} // namespace

TEST(BlockChunks, ChangesAnywhereKeepTheBlocksAndTheirStoredFormInStep)
{
    constexpr qsizetype n = BlockChunks::chunkLength;
    struct Case {
        const char *name;
        qsizetype length;
        std::function<void(BlockChunks &, QList<Block> &)> change;
    };
    // The quotes and the newline must be escaped in the encoded data but stay raw in the plain
    // text.
    const Block extra = numberedBlocks(1, QStringLiteral("extra \"quoted\"\n")).first();
    const QList<Case> cases = {
        {"nothing", 0, [](BlockChunks &, QList<Block> &) {}},
        {"replace in the middle", 3 * n,
            [&](BlockChunks &c, QList<Block> &l) {
                c.replace(n + 5, extra);
                l[n + 5] = extra;
            }},
        {"insert into an empty list", 0,
            [&](BlockChunks &c, QList<Block> &l) {
                c.insert(0, extra);
                l.insert(0, extra);
            }},
        {"insert at a chunk's end and the very end", 2 * n,
            [&](BlockChunks &c, QList<Block> &l) {
                c.insert(n, extra);
                l.insert(n, extra);
                c.insert(c.size(), extra);
                l.append(extra);
            }},
        {"inserts that split a chunk", n,
            [&](BlockChunks &c, QList<Block> &l) {
                // Grows the list from n to 2n + 3 blocks through a single index.
                for (qsizetype i = 0; i < n + 3; ++i) {
                    c.insert(7, extra);
                    l.insert(7, extra);
                }
            }},
        {"remove across chunks, whole ones among them", 4 * n,
            [](BlockChunks &c, QList<Block> &l) {
                // Removes indexes n/2 up to 2n + n/2 + 9, which takes in all of n to 2n - 1 and
                // leaves 2n - 10 blocks.
                c.remove(n / 2, 2 * n + 10);
                l.remove(n / 2, 2 * n + 10);
            }},
        {"remove everything", 2 * n + 1,
            [](BlockChunks &c, QList<Block> &l) {
                c.remove(0, c.size());
                l.clear();
            }},
        {"append the rest of another from inside a chunk", n + 7,
            [](BlockChunks &c, QList<Block> &l) {
                const QList<Block> more = numberedBlocks(3 * n, QStringLiteral("m"));
                // The second argument is the first index taken from the other list: 3n - (n + 3) =
                // 2n - 3 blocks join the n + 7 already there.
                c.append(BlockChunks(more), n + 3);
                l.append(more.mid(n + 3));
            }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QList<Block> blocks = numberedBlocks(test.length);
        BlockChunks chunks(blocks);
        // Stored forms kept before the change must not outlive it.
        (void)chunks.encoded(3);
        test.change(chunks, blocks);
        expectSame(chunks, blocks);
        // Also covers a range past the end: after "remove everything" both sides must give an
        // empty list.
        EXPECT_EQ(chunks.mid(1, 2), blocks.mid(1, 2));
    }
}

TEST(BlockChunks, ACopyKeepsItsBlocksWhileTheOriginalChangesOnAnotherThread)
{
    const QList<Block> blocks = numberedBlocks(8 * BlockChunks::chunkLength);
    BlockChunks chunks(blocks);
    // Has to be taken before the first edit, since the thread reads it while `chunks` changes.
    const BlockChunks copy = chunks;
    EncodedDocument encoded;
    std::unique_ptr<QThread> encoder(QThread::create([&] { encoded = copy.encoded(1); }));
    encoder->start();
    const Block extra = numberedBlocks(1, QStringLiteral("typed")).first();
    for (qsizetype i = 0; i < chunks.size(); i += 97)
        chunks.replace(i, extra);
    chunks.insert(5, extra);
    // `encoded` is written by the thread, so it may be read only after this returns.
    encoder->wait();
    EXPECT_EQ(encoded.data, (NoteDocument {1, blocks}.encodedData()));
    EXPECT_EQ(copy.toList(), blocks);
    EXPECT_EQ(chunks.at(5), extra);
}
