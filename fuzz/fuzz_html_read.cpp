// Feeds arbitrary bytes to the HTML reading of a paste keeping formatting: it must turn into
// blocks without loading anything the text refers to.
#include "RichTextFuzzing.h"
#include "editor/DocumentTextBridge.h"
#include "editor/ImportTextDocument.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    return startGuiApplication(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)DocumentTextBridge::blocksFromImported(*ImportTextDocument::fromHtml(html));
    return 0;
}
