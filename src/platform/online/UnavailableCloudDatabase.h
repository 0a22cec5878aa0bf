/*
 * Stands in for a cloud database when there is none to talk to. It still names the account it was
 * made for, while the requests share one failure path and report through their callbacks from the
 * event loop, so callers need no special case.
 */
#pragma once

#include "platform/cloud/CloudDatabase.h"

#include <QObject>

// The database of an installation whose online module cannot be loaded: every request fails,
// later, as answers always come.
class UnavailableCloudDatabase final : public QObject, public CloudDatabase {
    Q_OBJECT
public:
    explicit UnavailableCloudDatabase(QString accountIdentifier, QObject *parent = nullptr);

    QString accountIdentifier() const override { return m_accountIdentifier; }
    void accountStatus(std::function<void(CloudResult<CloudAccountStatus>)> done) override;
    void saveZone(const QString &zoneName, Done done) override;
    void markZone(const QString &zoneName, std::function<void(CloudResult<QString>)> done) override;
    void listZone(const QString &zoneName, std::function<void(CloudResult<CloudZoneListing>)> done) override;
    void fetchZoneTag(
        const QString &zoneName, std::function<void(CloudResult<std::optional<QString>>)> done) override;
    void fetchRecord(const CloudRecordID &id, std::function<void(CloudResult<CloudRecord>)> done) override;
    void saveRecord(const CloudRecord &record, std::function<void(CloudResult<CloudRecord>)> done) override;
    void deleteRecord(const CloudRecordID &id, const std::optional<QString> &changeTag, Done done) override;

private:
    // Defined in the .cpp file, so it can be used only there; a call from another source file
    // would not link.
    template <typename Answer> void fail(std::function<void(Answer)> done);

    QString m_accountIdentifier;
};
