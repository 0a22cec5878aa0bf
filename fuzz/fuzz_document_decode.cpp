// Feeds arbitrary bytes to the document reader. Whatever it accepts must write back and read
// again to the same document and the same bytes, and must render without trouble.
#include "model/NoteDocument.h"

#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_document_decode: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const NoteDocument document = NoteDocument::decode(bytes);
    if (document.blocks.isEmpty())
        return 0;

    const QByteArray encoded = document.encodedData();
    const NoteDocument again = NoteDocument::decode(encoded);
    check(again == document, "a decoded document reads back differently");
    check(qHash(again) == qHash(document), "equal documents hash differently");
    check(again.encodedData() == encoded, "a decoded document writes different bytes");
    check(document.hasSameContent(document.withFreshBlockIDs()), "fresh ids changed the content");
    (void)document.isEmpty();
    (void)document.plainText();
    (void)document.markdown();
    (void)document.html();
    return 0;
}
