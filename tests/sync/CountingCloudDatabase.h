/*
 * Forwards each asynchronous request to the wrapped database, with its callback swapped for one
 * built by `noted`. When the answer arrives, that callback appends a line to the shared log and
 * then hands the answer to the caller. The log is therefore in order of answers, not of requests,
 * and a request that has not been answered has no line. The `errorIn` overloads reduce both shapes
 * of answer to one error pointer, null on success.
 */
#pragma once

#include "platform/cloud/CloudDatabase.h"

#include <QStringList>
#include <memory>

// Passes every request on to another database and writes down what was asked and how it was
// answered ("listZone", "fetchZoneTag failed 9", ...), so tests see what the sync asked of a
// real server.
class CountingCloudDatabase final : public CloudDatabase {
public:
    CountingCloudDatabase(std::unique_ptr<CloudDatabase> inner, std::shared_ptr<QStringList> log)
        : m_inner(std::move(inner))
        , m_log(std::move(log))
    { }

    // Returns at once, with no callback to wrap, so it leaves no line in the log.
    QString accountIdentifier() const override { return m_inner->accountIdentifier(); }
    void accountStatus(std::function<void(CloudResult<CloudAccountStatus>)> done) override
    {
        m_inner->accountStatus(noted("accountStatus", done));
    }
    void saveZone(const QString &zoneName, Done done) override
    {
        m_inner->saveZone(zoneName, noted("saveZone", done));
    }
    void markZone(const QString &zoneName, std::function<void(CloudResult<QString>)> done) override
    {
        m_inner->markZone(zoneName, noted("markZone", done));
    }
    void listZone(const QString &zoneName, std::function<void(CloudResult<CloudZoneListing>)> done) override
    {
        m_inner->listZone(zoneName, noted("listZone", done));
    }
    void fetchZoneTag(
        const QString &zoneName, std::function<void(CloudResult<std::optional<QString>>)> done) override
    {
        m_inner->fetchZoneTag(zoneName, noted("fetchZoneTag", done));
    }
    void fetchRecord(const CloudRecordID &id, std::function<void(CloudResult<CloudRecord>)> done) override
    {
        m_inner->fetchRecord(id, noted("fetchRecord", done));
    }
    void saveRecord(const CloudRecord &record, std::function<void(CloudResult<CloudRecord>)> done) override
    {
        m_inner->saveRecord(record, noted("saveRecord", done));
    }
    void deleteRecord(const CloudRecordID &id, const std::optional<QString> &changeTag, Done done) override
    {
        m_inner->deleteRecord(id, changeTag, noted("deleteRecord", done));
    }

private:
    // For answers that carry nothing but a possible error: an empty optional means success. The
    // pointer refers into `answer`, so it must not outlive it.
    static const CloudError *errorIn(const std::optional<CloudError> &answer)
    {
        return answer ? &*answer : nullptr;
    }
    template <typename T> static const CloudError *errorIn(const CloudResult<T> &answer)
    {
        return std::get_if<CloudError>(&answer);
    }

    template <typename Answer>
    std::function<void(Answer)> noted(const char *what, std::function<void(Answer)> done)
    {
        // The log is captured by shared pointer and not through `this`, so noting an answer does
        // not need this object to be alive still. `what` is kept as a bare pointer, which is
        // enough for the string literals passed above.
        return [log = m_log, what, done](Answer answer) {
            const CloudError *error = errorIn(answer);
            log->append(error
                    ? QStringLiteral("%1 failed %2").arg(QLatin1String(what)).arg(error->numericCode())
                    : QString::fromLatin1(what));
            // Moved only after the line is built, because `error` points into `answer`. The line
            // is also in the log by the time the caller's callback runs.
            done(std::move(answer));
        };
    }

    std::unique_ptr<CloudDatabase> m_inner;
    std::shared_ptr<QStringList> m_log;
};
