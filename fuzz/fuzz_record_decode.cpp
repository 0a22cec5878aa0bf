// Record files from the server are outside input: every byte string must decode to a
// record or to nothing, and a record must read as a note or as nothing, without fault.
#include "platform/cloud/CloudRecordCodec.h"
#include "sync/NoteRecord.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const CloudRecordID id {QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"), NoteRecord::zoneName};
    if (const auto record = CloudRecordCodec::decode(bytes, id)) {
        if (const auto snapshot = NoteRecord::snapshot(*record, Timestamp(1700000000))) {
            (void)snapshot->decodedDocument();
            CloudRecord written(NoteRecord::recordType, id);
            NoteRecord::write(*snapshot, written);
            (void)CloudRecordCodec::encode(written);
        }
    }
    (void)CloudRecord::fromSystemFields(bytes);
    return 0;
}
