/*
 * Decides when notes and task lists are compared, and keeps the state shown to the user: access,
 * available lists and last error. Store events and changes reported by the gateway end in
 * requestReconcile(), which schedules reconcileAll(); this groups the linked notes by list, and
 * runGroups() gives each list a RemindersListPass, one after another. m_isReconciling lets one run
 * go at a time, and a request made during it is remembered in m_needsAnotherPass. A run that gets
 * past this guard ends in finishRun(), which releases it. Until start() is called, no events are
 * heard.
 */
#include "reminders/RemindersSync.h"

#include "foundation/Log.h"
#include "platform/alerts/AlertPresenter.h"
#include "reminders/RemindersListPass.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "shell/UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

const QString category = QStringLiteral("reminders");

// Order counts too: the same lists in another sequence are a change.
bool sameLists(const QList<ReminderListInfo> &a, const QList<ReminderListInfo> &b)
{
    return std::equal(
        a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const ReminderListInfo &x, const ReminderListInfo &y) {
            return x.id == y.id && x.title == y.title;
        });
}

} // namespace

RemindersSync::RemindersSync(NoteStore &store, AppSettings &settings,
    std::unique_ptr<RemindersGateway> gateway, Diagnostics &diagnostics, AlertPresenter &alerts,
    QObject *parent)
    : RemindersSync(store, settings, std::move(gateway), diagnostics, alerts, Timing(), parent)
{ }

// shownAccess() reads m_settings and m_gateway, so both must be declared ahead of m_access:
// members are initialised in the order of their declaration.
RemindersSync::RemindersSync(NoteStore &store, AppSettings &settings,
    std::unique_ptr<RemindersGateway> gateway, Diagnostics &diagnostics, AlertPresenter &alerts,
    Timing timing, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_gateway(std::move(gateway))
    , m_diagnostics(diagnostics)
    , m_alerts(alerts)
    , m_timing(timing)
    , m_debouncer(timing.reconcileDelay)
    , m_access(shownAccess())
{ }

RemindersSync::~RemindersSync() = default;

void RemindersSync::start()
{
    if (m_started)
        return;
    m_started = true;
    m_store.observe(this, [this](const StoreEvent &event) { handleStoreEvent(event); });
    const QPointer<RemindersSync> self(this);
    m_gateway->setOnExternalChange([self] {
        if (self)
            self->requestReconcile();
    });
    refreshAccessAndLists();
    const bool linked = !linkedNotes().isEmpty();
    // Access allowed at an earlier start is settled now, so that every view shows the lists.
    if (!linked && !accessWasAllowed())
        return;
    // The gateway itself is asked, not m_access, which can already show granted while the gateway
    // is undecided.
    if (m_gateway->access() != RemindersAccess::notDetermined) {
        if (!linked)
            return;
        if (m_access == RemindersAccess::denied)
            setLastError(errorMessage(RemindersError::noAccess()));
        requestReconcile();
        return;
    }
    ensureAccess([self, linked](bool) {
        if (!self || !linked)
            return;
        // Notes may have been unlinked while the answer was pending, so the links are looked up
        // again.
        if (!self->linkedNotes().isEmpty() && self->m_access == RemindersAccess::denied)
            self->setLastError(errorMessage(RemindersError::noAccess()));
        self->requestReconcile();
    });
}

bool RemindersSync::accessWasAllowed() const
{
    return m_settings.defaults().boolean(QString::fromLatin1(accessAllowedKey));
}

RemindersAccess RemindersSync::shownAccess() const
{
    const RemindersAccess access = m_gateway->access();
    // A gateway that is loaded on first use answers undecided until then.
    return access == RemindersAccess::notDetermined && accessWasAllowed() ? RemindersAccess::granted : access;
}

void RemindersSync::ensureAccess(std::function<void(bool)> done)
{
    const QPointer<RemindersSync> self(this);
    // The flag passed in is ignored in favour of the access read afresh. With access already
    // decided, done runs before ensureAccess() returns; otherwise only once the gateway has
    // answered.
    auto answer = [self, done = std::move(done)](bool) {
        if (!self)
            return;
        self->refreshAccessAndLists();
        if (done)
            done(self->m_access == RemindersAccess::granted);
    };
    if (m_gateway->access() == RemindersAccess::notDetermined)
        m_gateway->requestAccess(std::move(answer));
    else
        answer(true);
}

void RemindersSync::refreshAccessAndLists()
{
    if (m_gateway->access() == RemindersAccess::granted && !accessWasAllowed())
        m_settings.defaults().setBool(QString::fromLatin1(accessAllowedKey), true);
    const RemindersAccess access = shownAccess();
    if (access != m_access) {
        m_access = access;
        Q_EMIT accessChanged();
    }
    QList<ReminderListInfo> lists = m_gateway->availableLists();
    if (!sameLists(lists, m_availableLists)) {
        m_availableLists = std::move(lists);
        Q_EMIT availableListsChanged();
    } else {
        // sameLists() looks at id and title alone, so the fresh copy is kept in this case too;
        // only the signal is spared.
        m_availableLists = std::move(lists);
    }
}

void RemindersSync::setLastError(const std::optional<QString> &error)
{
    if (error == m_lastError)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged();
}

void RemindersSync::requestReconcile()
{
    const QPointer<RemindersSync> self(this);
    m_debouncer.schedule([self] {
        if (self)
            self->reconcileAll();
    });
}

NoteStore::NoteList RemindersSync::linkedNotes() const
{
    NoteStore::NoteList linked;
    for (const auto &note : m_store.notes()) {
        if (note->remindersSyncEnabled())
            linked.append(note);
    }
    return linked;
}

void RemindersSync::handleStoreEvent(const StoreEvent &event)
{
    // A pass writes its note changes with this origin; reacting to them would let one run set off
    // the next.
    if (event.origin == ChangeOrigin::reminders)
        return;
    switch (event.kind) {
    case StoreEvent::Kind::localState:
    case StoreEvent::Kind::trashed:
    case StoreEvent::Kind::purged:
        return;
    case StoreEvent::Kind::created:
    case StoreEvent::Kind::content:
    case StoreEvent::Kind::restored:
        break;
    }
    const auto note = m_store.note(event.noteID);
    if (note && note->remindersSyncEnabled())
        requestReconcile();
}

void RemindersSync::reconcileAll(std::function<void()> done)
{
    // done is called at once here, before the further run, so it does not mean that the caller's
    // change has been synced. Several requests during a run lead to one more run.
    if (m_isReconciling) {
        m_needsAnotherPass = true;
        if (done)
            done();
        return;
    }
    m_isReconciling = true;
    refreshAccessAndLists();
    const NoteStore::NoteList linked = linkedNotes();
    if (linked.isEmpty()) {
        setLastError(std::nullopt);
        finishRun(done);
        return;
    }
    if (m_lastLoggedAccess != m_access) {
        m_lastLoggedAccess = m_access;
        m_diagnostics.record(
            category, QStringLiteral("access=%1 linkedNotes=%2").arg(rawValue(m_access)).arg(linked.size()));
    }
    if (m_access != RemindersAccess::granted) {
        // Undecided access ends the run quietly and leaves the last error as it was.
        if (m_access == RemindersAccess::denied)
            setLastError(errorMessage(RemindersError::noAccess()));
        finishRun(done);
        return;
    }
    // Notes of one list share a pass, because only then are tasks known to one of them kept from
    // entering another as new. Notes A and C on list X and B on Y give X with A and C, then Y with
    // B; a linked note without a list id is left out.
    QList<Group> groups;
    for (const auto &note : linked) {
        if (!note->remindersListID())
            continue;
        const QString &listID = *note->remindersListID();
        auto group
            = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.listID == listID; });
        if (group == groups.end())
            groups.append({listID, {note}});
        else
            group->notes.append(note);
    }
    runGroups(std::move(groups), std::nullopt, std::move(done));
}

// Takes the first group and calls itself with the rest from the pass's callback. The failure
// travels along and reaches m_lastError only at the end: if X fails and Y succeeds, X's text is
// shown; if both fail, Y's replaces it.
void RemindersSync::runGroups(QList<Group> groups, std::optional<QString> failure, std::function<void()> done)
{
    if (groups.isEmpty()) {
        refreshAccessAndLists();
        setLastError(failure);
        finishRun(done);
        return;
    }
    const Group group = groups.takeFirst();
    auto *pass
        = new RemindersListPass(m_store, *m_gateway, m_diagnostics, m_timing.deletionConfirmDelay, this);
    pass->run(group.listID, group.notes,
        [this, pass, groups = std::move(groups), failure, done = std::move(done)](
            const std::optional<RemindersError> &error) mutable {
            // The pass is still inside its finish() here, so its deletion is left to the event
            // loop.
            pass->deleteLater();
            if (error) {
                failure = errorMessage(*error);
                m_diagnostics.record(category, QStringLiteral("pass failed: ") + error->description());
                Log::remindersSyncFailed(*failure);
            }
            runGroups(std::move(groups), std::move(failure), std::move(done));
        });
}

void RemindersSync::finishRun(const std::function<void()> &done)
{
    // The guard is released before the signal and done, so that either may start a new run
    // straight away.
    m_isReconciling = false;
    if (m_needsAnotherPass) {
        m_needsAnotherPass = false;
        requestReconcile();
    }
    Q_EMIT reconcileFinished();
    if (done)
        done();
}

void RemindersSync::showRemindersNotAllowedAlert()
{
    Alert alert;
    alert.messageText = tr("Task lists are not available");
    alert.informativeText = tr(
        "To sync this checklist, Lumivane needs the desktop's task service (Evolution Data Server). Until it "
        "is "
        "installed and running, the checklist keeps working in the note, it just isn't sent to a task list.");
    alert.buttons = {tr("OK")};
    m_alerts.present(alert);
}

// Both texts are shown as given, so the caller passes them already in the user's language.
void RemindersSync::showAlert(const QString &title, const QString &message)
{
    Alert alert;
    alert.messageText = title;
    alert.informativeText = message;
    alert.buttons = {tr("OK")};
    m_alerts.present(alert);
}
