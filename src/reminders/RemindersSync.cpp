#include "reminders/RemindersSync.h"

#include "model/NoteStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>

RemindersSync::RemindersSync(
    NoteStore &store, AppSettings &settings, std::unique_ptr<RemindersGateway> gateway, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_gateway(std::move(gateway))
    , m_access(m_gateway->access())
{ }

RemindersSync::~RemindersSync() = default;

void RemindersSync::start()
{
    if (m_started)
        return;
    m_started = true;
    // No checklist can be linked yet, so no event needs a reconcile.
    m_store.observe(this, [](const StoreEvent &) {});
    QPointer<RemindersSync> self(this);
    m_gateway->setChangeCallback([self] {
        if (self)
            self->m_reconcileDebouncer.schedule([self] {
                if (self)
                    self->refresh();
            });
    });
    refresh();
}

QList<QAction *> RemindersSync::menuItemsForNote(const Note &, QObject *) const
{
    return {};
}

void RemindersSync::ensureAccess(std::function<void(bool)> done)
{
    const auto answer = [self = QPointer<RemindersSync>(this), done = std::move(done)](bool) {
        if (self)
            self->refresh();
        if (done)
            done(self && self->m_access == RemindersAccess::granted);
    };
    if (m_gateway->access() == RemindersAccess::notDetermined)
        m_gateway->requestAccess(answer);
    else
        answer(m_gateway->access() == RemindersAccess::granted);
}

void RemindersSync::bringInList(const QString &listID, std::function<void(BringInResult)> done)
{
    ensureAccess([listID, done = std::move(done)](bool granted) {
        if (!done)
            return;
        if (!granted) {
            done({BringInResult::Kind::accessDenied, {}, {}});
            return;
        }
        done({BringInResult::Kind::failed, {},
            QCoreApplication::translate("RemindersSync", "The list \u201c%1\u201d is not available.")
                .arg(listID)});
    });
}

void RemindersSync::bringInAllLists(std::function<void(QList<BringInResult>)> done)
{
    ensureAccess([done = std::move(done)](bool) {
        // No list is available to bring in.
        if (done)
            done({});
    });
}

void RemindersSync::refresh()
{
    m_access = m_gateway->access();
    m_lists = m_access == RemindersAccess::granted ? m_gateway->lists() : QList<ReminderListInfo>();
}
