// Feeds arbitrary bytes to the RTF reader as a paste keeping formatting would: whatever it reads
// must turn into blocks, never a crash, a hang or unbounded memory.
#include "RichTextFuzzing.h"
#include "editor/RtfReader.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    return startGuiApplication(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)RtfReader::read(bytes);
    return 0;
}
