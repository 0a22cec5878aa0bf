#pragma once

#include <QHashFunctions>
#include <QString>

// Names one record: its name within its zone.
struct CloudRecordID {
    QString recordName;
    QString zoneName;

    friend bool operator==(const CloudRecordID &, const CloudRecordID &) = default;
};

inline size_t qHash(const CloudRecordID &id, size_t seed = 0) noexcept
{
    return qHashMulti(seed, id.recordName, id.zoneName);
}
