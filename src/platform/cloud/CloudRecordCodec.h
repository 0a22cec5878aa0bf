#pragma once

#include "platform/cloud/CloudRecord.h"

#include <QByteArray>
#include <optional>

// The file form of a record on the server, one JSON object written with sorted keys, so
// equal records are equal bytes:
//   {"fields":{...},"recordName":"<name>","recordType":"<type>"}
// A text field is a JSON string and a number a JSON number; a date is {"date":<seconds since
// 1970>} and bytes are {"bytes":"<base64>"}. System fields are not part of the file.
class CloudRecordCodec {
public:
    // A note is small; anything larger is not one of ours and is never read into memory.
    static constexpr qsizetype maximumRecordSize = 20 * 1024 * 1024;

    static QByteArray encode(const CloudRecord &record);
    // The record in `bytes`, which the server keeps under `id`. Files from the server are
    // outside input: nullopt unless the bytes are such an object naming that same record.
    // Fields of an unknown form are dropped, so a reader falls back to its defaults.
    static std::optional<CloudRecord> decode(const QByteArray &bytes, const CloudRecordID &id);
};
