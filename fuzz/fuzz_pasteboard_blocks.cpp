// Feeds arbitrary bytes to the reader of the editor's own clipboard blocks. Whatever it accepts
// must write back and read again to the same blocks.
#include "editor/EditorPasteboard.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QList<Block>> blocks = Block::listFromJson(bytes);
    if (!blocks)
        return 0;
    if (Block::listFromJson(EditorPasteboard::encodedBlocks(*blocks)) != blocks) {
        std::fprintf(stderr, "fuzz_pasteboard_blocks: accepted blocks read back differently\n");
        std::abort();
    }
    return 0;
}
