#pragma once

#include "foundation/Timestamp.h"
#include "platform/cloud/CloudRecordID.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>
#include <variant>

// A field value of a record: text, number, date or bytes.
using CloudValue = std::variant<QString, double, Timestamp, QByteArray>;

// One record of the cloud database: its type, its id, its fields, and the system fields the
// server gave it (change tag and server times; none for a record the server never had).
class CloudRecord {
public:
    CloudRecord() = default;
    CloudRecord(const QString &recordType, const CloudRecordID &id);

    const QString &recordType() const { return m_recordType; }
    const CloudRecordID &recordID() const { return m_recordID; }

    const QMap<QString, CloudValue> &fields() const { return m_fields; }
    std::optional<CloudValue> value(const QString &key) const;
    // nullopt clears the key.
    void setValue(const QString &key, const std::optional<CloudValue> &value);
    // Typed reads: nullopt when the key is absent or holds another type.
    std::optional<QString> string(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    std::optional<Timestamp> date(const QString &key) const;
    std::optional<QByteArray> bytes(const QString &key) const;

    // The server's strong ETag of the bytes this record was read from or saved as.
    const std::optional<QString> &changeTag() const { return m_changeTag; }
    void setChangeTag(const std::optional<QString> &tag) { m_changeTag = tag; }
    std::optional<Timestamp> creationDate() const { return m_creationDate; }
    void setCreationDate(std::optional<Timestamp> date) { m_creationDate = date; }
    std::optional<Timestamp> modificationDate() const { return m_modificationDate; }
    void setModificationDate(std::optional<Timestamp> date) { m_modificationDate = date; }

    // What the server said about the record (type, name, zone, tag, server times) as bytes a
    // note keeps; and a field-less record rebuilt from them, or nullopt for bytes that are not
    // such an archive.
    QByteArray encodedSystemFields() const;
    static std::optional<CloudRecord> fromSystemFields(const QByteArray &archive);

    friend bool operator==(const CloudRecord &, const CloudRecord &) = default;

private:
    QString m_recordType;
    CloudRecordID m_recordID;
    QMap<QString, CloudValue> m_fields;
    std::optional<QString> m_changeTag;
    std::optional<Timestamp> m_creationDate;
    std::optional<Timestamp> m_modificationDate;
};
