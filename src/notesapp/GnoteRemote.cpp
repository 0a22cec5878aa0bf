/*
 * Drives Gnote over D-Bus with blocking calls. The operations build messages with gnoteCall or
 * busCall and pass them to ask, which sends them, waits in a local event loop and returns the
 * reply values or a NotesAppError. createNote and updateNote both settle a free title first and
 * then go through writeNote, which fetches the note back to check it. The calls share m_mayRetry,
 * a single permission to resend that ask uses up and waitUntilServing sets aside while it polls. A
 * stop request on the thread cuts waits short, and ask then reports notesUnavailable.
 */
#include "notesapp/GnoteRemote.h"

#include "notesapp/GnoteNoteXml.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Gnote is not serving yet, or not any more.
bool isNotReady(QDBusError::ErrorType type)
{
    // Timeouts are left out on purpose of this set: a call that timed out may still have been
    // carried out, so sending it again could repeat its effect.
    switch (type) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    // Gnote answers "Object does not exist" with this one.
    case QDBusError::UnknownMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

// The timeout serves twice: as the limit of each D-Bus call in ask and as the whole polling period
// in waitUntilServing.
GnoteRemote::GnoteRemote(const QDBusConnection &connection, std::chrono::milliseconds callTimeout)
    : m_connection(connection)
    , m_callTimeout(callTimeout)
{ }

NotesAppError GnoteRemote::errorFromDbus(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::AccessDenied:
        return NotesAppError::notPermitted();
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return NotesAppError::timedOut();
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
        return NotesAppError::notesUnavailable();
    default:
        // UnknownMethod also ends up here, although isNotReady counts it as a reason to retry.
        break;
    }
    return NotesAppError::scriptFailed(
        error.message().isEmpty() ? QStringLiteral("error ") + error.name() : error.message());
}

QDBusMessage GnoteRemote::gnoteCall(const char *method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName),
        QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName), QString::fromLatin1(method));
    message.setArguments(arguments);
    return message;
}

// These calls are answered by the bus itself, so they work while Gnote is not running.
QDBusMessage GnoteRemote::busCall(const char *method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QString::fromLatin1(method));
    message.setArguments(arguments);
    return message;
}

// Looks at the calling thread's flag, so it has to run on the thread that receives the
// interruption request.
bool GnoteRemote::isStopping() const
{
    return QThread::currentThread()->isInterruptionRequested();
}

bool GnoteRemote::pause(std::chrono::milliseconds delay)
{
    if (isStopping())
        return false;
    QEventLoop loop;
    // The loop is the timer's context object, so a timer still pending when the loop ends early
    // cannot fire on a destroyed loop.
    QTimer::singleShot(delay, &loop, &QEventLoop::quit);
    loop.exec();
    return !isStopping();
}

// Counts the unfinished calls and lets the last one to finish quit the loop. With an empty list or
// only finished calls it does not enter the loop at all.
bool GnoteRemote::waitForAll(const QList<QDBusPendingCall> &calls)
{
    QEventLoop loop;
    std::vector<std::unique_ptr<QDBusPendingCallWatcher>> watchers;
    qsizetype remaining = 0;
    for (const QDBusPendingCall &call : calls) {
        if (call.isFinished())
            continue;
        ++remaining;
        auto watcher = std::make_unique<QDBusPendingCallWatcher>(call);
        QObject::connect(watcher.get(), &QDBusPendingCallWatcher::finished, &loop, [&remaining, &loop] {
            if (--remaining == 0)
                loop.quit();
        });
        watchers.push_back(std::move(watcher));
    }
    // A stop request ends the loop early; exec() returns at once once one was made.
    if (remaining > 0 && !isStopping())
        loop.exec();
    return remaining == 0 && !isStopping();
}

// Sends the whole batch before waiting, so the calls overlap instead of queueing behind each
// other. A retry resends every call of the batch, not just the failed one, and happens at most
// once because m_mayRetry is cleared first.
NotesAppResult<QVariantList> GnoteRemote::ask(const QList<QDBusMessage> &calls)
{
    for (;;) {
        if (!m_connection.isConnected() || isStopping())
            return NotesAppError::notesUnavailable();
        QList<QDBusPendingCall> pending;
        pending.reserve(calls.size());
        for (const QDBusMessage &call : calls)
            pending.append(m_connection.asyncCall(call, int(m_callTimeout.count())));
        if (!waitForAll(pending))
            return NotesAppError::notesUnavailable();

        // The first error in call order decides: if call 0 was denied and call 1 found no service,
        // there is no retry and notPermitted is returned.
        const auto failed = std::find_if(
            pending.cbegin(), pending.cend(), [](const QDBusPendingCall &call) { return call.isError(); });
        if (failed == pending.cend()) {
            QVariantList values;
            values.reserve(pending.size());
            // A reply without arguments still adds an invalid QVariant, so value i always belongs
            // to call i.
            for (const QDBusPendingCall &call : pending)
                values.append(call.reply().arguments().value(0));
            return values;
        }
        const QDBusError error = failed->error();
        if (!m_mayRetry || !isNotReady(error.type()))
            return errorFromDbus(error);
        m_mayRetry = false;
        if (!pause(settleDelay))
            return NotesAppError::notesUnavailable();
    }
}

// Wraps the call in a batch of one. A missing or unconvertible value becomes a default T, such as
// false or an empty string, and still counts as success.
template <typename T> NotesAppResult<T> GnoteRemote::ask(const QDBusMessage &call)
{
    const NotesAppResult<QVariantList> values = ask(QList<QDBusMessage> {call});
    if (!values.isSuccess())
        return values.error();
    return values.value().value(0).value<T>();
}

bool GnoteRemote::ensureRunning()
{
    // A failed query counts as not owned, so the caller goes on to the start or to the next poll.
    const auto owned = [this] {
        const auto answer = ask<bool>(busCall("NameHasOwner", {QString::fromLatin1(serviceName)}));
        return answer.isSuccess() && answer.value();
    };
    if (owned())
        return true;
    const auto activatable = ask<QStringList>(busCall("ListActivatableNames"));
    if (!activatable.isSuccess() || !activatable.value().contains(QString::fromLatin1(serviceName)))
        return false;
    // Whether the start itself succeeds is left to the polling below.
    ask<uint>(busCall("StartServiceByName", {QString::fromLatin1(serviceName), 0u}));
    // Thirty pauses of 150 ms make about 4.5 seconds, plus the time the queries themselves take.
    for (int poll = 0; poll < launchPolls; ++poll) {
        if (owned())
            return waitUntilServing();
        if (!pause(launchPollInterval))
            return false;
    }
    return false;
}

bool GnoteRemote::waitUntilServing()
{
    // The answers are only looked at, so the operation keeps its own retry.
    const bool mayRetry = std::exchange(m_mayRetry, false);
    const QDeadlineTimer deadline(m_callTimeout);
    bool stopped = false;
    // At least one call is made. Running out of time still returns true, so the operation that
    // follows meets the error itself and can use its retry.
    while (!ask<QString>(gnoteCall("Version")).isSuccess() && !deadline.hasExpired()) {
        if (!pause(launchPollInterval)) {
            stopped = true;
            break;
        }
    }
    m_mayRetry = mayRetry;
    return !stopped;
}

// Accepts a title nobody holds or that ownID holds, so an updated note does not collide with
// itself. If another note has "Plan", the result is "Plan (2)". For a new note ownID is empty, so
// only an unheld title passes.
NotesAppResult<QString> GnoteRemote::freeTitle(const QString &title, const QString &ownID)
{
    for (int attempt = 1; attempt <= maximumTitleAttempts; ++attempt) {
        const QString candidate = attempt == 1 ? title : QStringLiteral("%1 (%2)").arg(title).arg(attempt);
        const auto holder = ask<QString>(gnoteCall("FindNote", {candidate}));
        if (!holder.isSuccess())
            return holder.error();
        if (holder.value().isEmpty() || holder.value() == ownID)
            return candidate;
    }
    // Reached when every candidate up to "title (100)" belongs to another note.
    return NotesAppError::scriptFailed(QStringLiteral("no free title"));
}

NotesAppResult<NotesAppDone> GnoteRemote::writeNote(
    const QString &noteID, const QString &title, const NoteDocument &body)
{
    // Gnote drops every tag that the written note does not carry, its notebook included.
    const auto tags = ask<QStringList>(gnoteCall("GetTagsForNote", {noteID}));
    if (!tags.isSuccess())
        return tags.error();
    const QString xml = GnoteNoteXml::write(title, body, tags.value());
    const auto accepted = ask<bool>(gnoteCall("SetNoteCompleteXml", {noteID, xml}));
    if (!accepted.isSuccess())
        return accepted.error();
    // A refusal alone does not tell why, so a second call separates a missing note from rejected
    // content. If that call fails too, the refusal is reported.
    if (!accepted.value()) {
        const auto exists = ask<bool>(gnoteCall("NoteExists", {noteID}));
        if (exists.isSuccess() && !exists.value())
            return NotesAppError::noteMissing();
        return NotesAppError::scriptFailed(QStringLiteral("the note was not accepted"));
    }

    // Gnote says "true" also when it could not read what it was given, and writes its file
    // only a few seconds later: only what it hands back counts as arrived.
    const auto stored = ask<QString>(gnoteCall("GetNoteCompleteXml", {noteID}));
    if (!stored.isSuccess())
        return stored.error();
    // The sent text is parsed as well, so both sides have been through the same writer and reader,
    // and characters that write leaves out do not count as a difference.
    const auto sent = GnoteNoteXml::read(xml);
    const auto arrived = GnoteNoteXml::read(stored.value());
    if (!sent || !arrived || !GnoteNoteXml::sameText(*sent, *arrived))
        return NotesAppError::scriptFailed(QStringLiteral("the note did not arrive intact"));
    return NotesAppDone();
}

NotesAppResult<QString> GnoteRemote::createNote(
    const QString &folderName, const QString &title, const NoteDocument &body)
{
    const auto freeName = freeTitle(title, QString());
    if (!freeName.isSuccess())
        return freeName.error();
    const auto noteID = ask<QString>(gnoteCall("CreateNamedNote", {freeName.value()}));
    if (!noteID.isSuccess())
        return noteID.error();
    if (noteID.value().isEmpty())
        return NotesAppError::scriptFailed(QStringLiteral("no identifier returned"));
    // The tag has to be on the note before writeNote, which reads the tags and puts them into the
    // new XML. Folder "Work" gives "system:notebook:Work".
    const auto tagged = ask<bool>(
        gnoteCall("AddTagToNote", {noteID.value(), QString::fromLatin1(notebookTagPrefix) + folderName}));
    if (!tagged.isSuccess())
        return tagged.error();
    const auto written = writeNote(noteID.value(), freeName.value(), body);
    if (!written.isSuccess())
        return written.error();
    return noteID.value();
}

NotesAppResult<NotesAppDone> GnoteRemote::updateNote(
    const QString &noteID, const QString &title, const NoteDocument &body)
{
    // Checked first so that a deleted note is reported as noteMissing before any title is looked
    // up.
    const auto exists = ask<bool>(gnoteCall("NoteExists", {noteID}));
    if (!exists.isSuccess())
        return exists.error();
    if (!exists.value())
        return NotesAppError::noteMissing();
    const auto freeName = freeTitle(title, noteID);
    if (!freeName.isSuccess())
        return freeName.error();
    return writeNote(noteID, freeName.value(), body);
}

NotesAppResult<QList<NotesAppNoteSummary>> GnoteRemote::recentNotes(int limit)
{
    const auto noteIDs = ask<QStringList>(gnoteCall("ListAllNotes"));
    if (!noteIDs.isSuccess())
        return noteIDs.error();

    // Title, date and tags are asked for each note by its id, so a note added or removed
    // meanwhile can never lend its title to another.
    QList<QDBusMessage> calls;
    for (const QString &noteID : noteIDs.value()) {
        calls.append(gnoteCall("GetNoteTitle", {noteID}));
        calls.append(gnoteCall("GetNoteChangeDateUnix", {noteID}));
        calls.append(gnoteCall("GetTagsForNote", {noteID}));
    }
    // One failed call fails the whole listing. Without notes the batch is empty and the result is
    // an empty list.
    const auto answers = ask(calls);
    if (!answers.isSuccess())
        return answers.error();

    struct Entry {
        NotesAppNoteSummary summary;
        qint64 changedAt;
    };
    std::vector<Entry> entries;
    // Three answers per note, in the order the calls were appended: note 2 has its title at 6, its
    // date at 7 and its tags at 8. Changing the calls above means changing these offsets.
    for (qsizetype i = 0; i < noteIDs.value().size(); ++i) {
        const qint64 changedAt = answers.value()[3 * i + 1].toLongLong();
        const QStringList tags = answers.value()[3 * i + 2].toStringList();
        // A note removed after the listing has no date any more.
        if (changedAt < 0 || tags.contains(QString::fromLatin1(templateTag), Qt::CaseInsensitive))
            continue;
        entries.push_back({{noteIDs.value()[i], answers.value()[3 * i].toString()}, changedAt});
    }
    // Newest first; notes with equal dates keep the order in which Gnote listed them.
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry &a, const Entry &b) { return a.changedAt > b.changedAt; });

    QList<NotesAppNoteSummary> summaries;
    for (const Entry &entry : entries) {
        // The limit applies after filtering and sorting, so templates take up no places. Zero or
        // less gives an empty list.
        if (summaries.size() >= limit)
            break;
        summaries.append(entry.summary);
    }
    return summaries;
}

NotesAppResult<QString> GnoteRemote::noteBody(const QString &noteID)
{
    const auto xml = ask<QString>(gnoteCall("GetNoteCompleteXml", {noteID}));
    if (!xml.isSuccess())
        return xml.error();
    // Empty text is never returned as a body; NoteExists then decides between noteMissing and a
    // general failure.
    if (!xml.value().isEmpty())
        return xml.value();
    const auto exists = ask<bool>(gnoteCall("NoteExists", {noteID}));
    if (exists.isSuccess() && !exists.value())
        return NotesAppError::noteMissing();
    return NotesAppError::scriptFailed(QStringLiteral("no text returned"));
}
