// The task service's headers come before Qt's.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

// clang-format off
#include "reminders/eds/EdsRemindersGateway.h"
#include "reminders/eds/EdsPointers.h"
#include "reminders/eds/EdsServerList.h"
#include "reminders/eds/EdsTask.h"
// clang-format on

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <vector>

namespace {

using Private = EdsRemindersGateway::Private;

// A GLib completion that reaches its handler only while the gateway lives.
struct AsyncCall {
    // Weak, so a pending call does not keep the gateway's private part alive.
    std::weak_ptr<Private> owner;
    std::function<void(Private &, GObject *, GAsyncResult *)> handler;
};

void asyncReady(GObject *source, GAsyncResult *result, gpointer data)
{
    // Takes back the object allocated by call(), so it is freed on each path, also when the
    // gateway is gone and the handler is skipped.
    const std::unique_ptr<AsyncCall> call(static_cast<AsyncCall *>(data));
    // The locked pointer holds the owner for the whole handler, which may therefore use the
    // reference it gets even if a callback destroys the gateway.
    if (const auto owner = call->owner.lock())
        call->handler(*owner, source, result);
}

// How long an account may take to list a task list just made on its server.
constexpr std::chrono::seconds newListWait {60};

QString message(const GErrorPtr &error)
{
    return error ? QString::fromUtf8(error->message) : QString();
}

QString text(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// A query for the tasks with these UIDs; the UIDs are quoted as the query language wants.
QByteArray uidQuery(const QSet<QString> &uids)
{
    // For the UIDs a and b this gives (or (uid? "a") (uid? "b")), in whatever order the set yields
    // them. Callers leave out the query when the set is empty.
    GString *query = g_string_new("(or");
    for (const QString &uid : uids) {
        g_string_append(query, " (uid? ");
        e_sexp_encode_string(query, uid.toUtf8().constData());
        g_string_append(query, ")");
    }
    g_string_append(query, ")");
    QByteArray result(query->str, qsizetype(query->len));
    g_string_free(query, TRUE);
    return result;
}

// The tasks a query answered, owned until the list is dropped.
class TaskList {
public:
    TaskList() = default;
    explicit TaskList(GSList *tasks)
        : m_tasks(tasks)
    { }
    TaskList(TaskList &&other) noexcept
        : m_tasks(std::exchange(other.m_tasks, nullptr))
    { }
    TaskList &operator=(TaskList &&other) noexcept
    {
        // The old list ends up in the argument and is freed with it. Assigning a fresh TaskList()
        // therefore releases the tasks held so far, which applyChanges() uses to forget its
        // originals.
        std::swap(m_tasks, other.m_tasks);
        return *this;
    }
    TaskList(const TaskList &) = delete;
    ~TaskList() { g_slist_free_full(m_tasks, g_object_unref); }

    // Takes over the caller's reference, so pass a new task or a clone, never a borrowed pointer
    // from forEach().
    void append(ICalComponent *task) { m_tasks = g_slist_append(m_tasks, task); }
    GSList *get() const { return m_tasks; }
    bool isEmpty() const { return !m_tasks; }
    template <typename F> void forEach(F f) const
    {
        for (GSList *item = m_tasks; item; item = item->next)
            f(static_cast<ICalComponent *>(item->data));
    }

private:
    GSList *m_tasks = nullptr;
};

class ComponentIDs {
public:
    ~ComponentIDs() { g_slist_free_full(m_ids, e_cal_component_id_free); }
    void append(const QString &uid)
    {
        // The null recurrence id names the task as a whole rather than one occurrence.
        m_ids = g_slist_append(m_ids, e_cal_component_id_new(uid.toUtf8().constData(), nullptr));
    }
    GSList *get() const { return m_ids; }
    bool isEmpty() const { return !m_ids; }

private:
    GSList *m_ids = nullptr;
};

} // namespace

// Holds the connection to the service: one registry for the lists, and one client with a change
// view for each list in use. Requests go through withRegistry() and, for tasks, on through
// withClient(), which queue callers while a connection is being made. Some paths answer
// synchronously, so the public methods wrap their completions with later() or post them. It must
// be owned by a shared_ptr, because pending GLib calls refer to it weakly.
class EdsRemindersGateway::Private : public std::enable_shared_from_this<Private> {
public:
    using ClientReady = std::function<void(ECalClient *client, const std::optional<RemindersError> &error)>;
    using TasksReady = std::function<void(TaskList tasks, const std::optional<RemindersError> &error)>;
    using WriteDone = std::function<void(const GErrorPtr &error)>;

    explicit Private(EdsRemindersGateway &gateway)
        : m_gateway(gateway)
        , m_cancellable(g_cancellable_new())
    { }

    // By now the weak references have expired, so calls cancelled here end in asyncReady() without
    // reaching a handler. The GObject signals hold a raw pointer to this object and have to be
    // disconnected by hand.
    ~Private()
    {
        g_cancellable_cancel(m_cancellable.get());
        for (const auto &list : std::as_const(m_lists))
            stopWatching(*list);
        if (m_registry)
            g_signal_handlers_disconnect_by_data(m_registry.get(), this);
    }

    // The registry answers even where no task service can start; a service that runs always
    // has its built-in task list, so no list at all means there is none.
    RemindersAccess access() const
    {
        // Worked out anew at each call, so a connected gateway changes between denied and granted
        // as task lists come and go. A failed connection stays denied, since nothing sets the
        // state back to idle.
        switch (m_connection) {
        case Connection::connected:
            return hasAnyTaskList() ? RemindersAccess::granted : RemindersAccess::denied;
        case Connection::failed:
            return RemindersAccess::denied;
        case Connection::idle:
        case Connection::connecting:
            break;
        }
        return RemindersAccess::notDetermined;
    }

    // Posts an answer, so that no completion runs before its request returns.
    template <typename T> RemindersGateway::Completion<T> later(RemindersGateway::Completion<T> done)
    {
        return [this, done = std::move(done)](RemindersResult<T> result) {
            // The timer is bound to m_context, so an answer still waiting is dropped when the
            // gateway goes. The result moves into the closure because the caller's value is gone
            // by the time it runs.
            QTimer::singleShot(0, &m_context, [done, result = std::move(result)] { done(result); });
        };
    }

    // Makes the user data for asyncReady(), which frees it. Each pointer must go to exactly one
    // asynchronous call: it would leak if not passed on and be freed twice if shared.
    template <typename Handler> gpointer call(Handler handler)
    {
        return new AsyncCall {weak_from_this(), std::move(handler)};
    }

    void withRegistry(std::function<void(bool connected)> done);
    QList<ReminderListInfo> availableLists() const;
    void ensureListNamed(const QString &title, RemindersGateway::Completion<ReminderListInfo> done);
    // Calls ready with a client, or with an error, or with neither when the list does not exist.
    // The client is borrowed: a callback that starts further asynchronous work has to take its own
    // reference, since dropClient() may release it meanwhile.
    void withClient(const QString &listID, ClientReady ready);
    void dropClient(const QString &listID);
    void fetch(const QString &listID, RemindersGateway::Completion<RemindersGateway::Fetch> done);
    void query(ECalClient *client, const QString &listID, const QByteArray &sexp, TasksReady ready);
    void create(ECalClient *client, const TaskList &tasks, WriteDone done);
    void modify(ECalClient *client, const TaskList &tasks, WriteDone done);
    void remove(ECalClient *client, const QList<QString> &uids, WriteDone done);
    bool hasAnyTaskList() const;
    void notifyChange() const { m_gateway.notifyExternalChange(); }
    void answerListsWaiting();
    QObject &context() { return m_context; }

private:
    enum class Connection { idle, connecting, connected, failed };
    // A list made on an account's server, until the account lists it.
    struct WaitingList {
        QByteArray address;
        QString title;
        RemindersGateway::Completion<ReminderListInfo> done;
    };

    void makeLocally(const QString &title, RemindersGateway::Completion<ReminderListInfo> done);
    void makeOnServer(ESource *home, const QByteArray &accountUID, const QByteArray &address,
        const QString &title, RemindersGateway::Completion<ReminderListInfo> done);
    std::optional<WaitingList> takeWaiting(const QByteArray &address);
    void giveUpWaiting(const QByteArray &address);
    // The state of one list. An entry without a client has a connection under way, and the callers
    // in waiting are answered when it ends.
    struct ListClient {
        GObjectPtr<ECalClient> client;
        GObjectPtr<ECalClientView> view;
        std::vector<ClientReady> waiting;
    };

    void registryConnected(ESourceRegistry *registry);
    void clientConnected(const QString &listID, ECalClient *client, const GErrorPtr &error);
    void watch(const QString &listID, ECalClient *client);
    void stopWatching(ListClient &list);

    EdsRemindersGateway &m_gateway;
    GObjectPtr<GCancellable> m_cancellable;
    GObjectPtr<ESourceRegistry> m_registry;
    Connection m_connection = Connection::idle;
    std::vector<std::function<void(bool)>> m_waitingForRegistry;
    // Shared pointers, so a function working on an entry keeps it alive when a callback removes it
    // from the table.
    QHash<QString, std::shared_ptr<ListClient>> m_lists;
    // Lists found to be read-only once their client was connected. availableLists() leaves them
    // out, but cannot know about a list that has not been opened yet.
    QSet<QString> m_readOnly;
    // Lists made on a server whose completions are still owed; an entry is answered by
    // answerListsWaiting() or by giveUpWaiting(), whichever takes it out first.
    std::vector<WaitingList> m_waitingLists;
    // The context of all posted timers. Declared last, it is destroyed first, so no timer can fire
    // into members that are already gone.
    QObject m_context;
};

namespace {

void taskListChanged(ESourceRegistry *, ESource *source, gpointer data)
{
    // The registry also reports sources that are not task lists, such as calendars and address
    // books; those must not cause a sync.
    if (!e_source_has_extension(source, E_SOURCE_EXTENSION_TASK_LIST))
        return;
    // Completions owed for new lists are handed out before the general change notice goes out.
    static_cast<Private *>(data)->answerListsWaiting();
    static_cast<Private *>(data)->notifyChange();
}

void tasksChanged(ECalClientView *, gpointer, gpointer data)
{
    static_cast<Private *>(data)->notifyChange();
}

} // namespace

// Runs done once the outcome of connecting is known: at once when it is settled, otherwise after
// the one connection attempt that all callers share. The flag tells whether access is granted, so
// it is false for a registry that connected but has no task list.
void Private::withRegistry(std::function<void(bool)> done)
{
    if (m_connection == Connection::connected || m_connection == Connection::failed) {
        done(access() == RemindersAccess::granted);
        return;
    }
    // Queued before the state is looked at, so callers that arrive during the attempt are answered
    // with the first one.
    m_waitingForRegistry.push_back(std::move(done));
    if (m_connection == Connection::connecting)
        return;
    m_connection = Connection::connecting;
    e_source_registry_new(
        m_cancellable.get(), asyncReady, call([](Private &self, GObject *, GAsyncResult *result) {
            GError *error = nullptr;
            self.registryConnected(e_source_registry_new_finish(result, &error));
            g_clear_error(&error);
        }));
}

void Private::registryConnected(ESourceRegistry *registry)
{
    m_registry.reset(registry);
    // The state is set before the waiting callers run, as they read it through access() and may
    // call withRegistry() again.
    m_connection = registry ? Connection::connected : Connection::failed;
    if (registry) {
        for (const char *signal :
            {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
            g_signal_connect(registry, signal, G_CALLBACK(taskListChanged), this);
    }
    const bool reachable = access() == RemindersAccess::granted;
    // The queue is emptied before the loop, so a callback that touches it cannot disturb the
    // iteration.
    for (auto &waiting : std::exchange(m_waitingForRegistry, {}))
        waiting(reachable);
}

// The enabled task lists, less those known to be read-only, ordered by title as a person would
// expect: case is ignored and numbers compare by value, so "List 2" comes before "list 10". Before
// the registry is connected the answer is empty.
QList<ReminderListInfo> Private::availableLists() const
{
    if (!m_registry)
        return {};
    QList<ReminderListInfo> lists;
    GList *sources = e_source_registry_list_enabled(m_registry.get(), E_SOURCE_EXTENSION_TASK_LIST);
    for (GList *item = sources; item; item = item->next) {
        auto *source = static_cast<ESource *>(item->data);
        const QString uid = text(e_source_get_uid(source));
        if (m_readOnly.contains(uid))
            continue;
        const GCharPtr title(e_source_dup_display_name(source));
        auto *extension
            = static_cast<ESourceSelectable *>(e_source_get_extension(source, E_SOURCE_EXTENSION_TASK_LIST));
        const GCharPtr color(e_source_selectable_dup_color(extension));
        lists.append({uid, text(title.get()), text(color.get())});
    }
    // Frees the list and the reference it holds on each source, so nothing may keep a source
    // pointer from the loop beyond this point.
    g_list_free_full(sources, g_object_unref);
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(lists.begin(), lists.end(), [&](const ReminderListInfo &a, const ReminderListInfo &b) {
        return collator.compare(a.title, b.title) < 0;
    });
    return lists;
}

bool Private::hasAnyTaskList() const
{
    if (!m_registry)
        return false;
    // Counts disabled lists too, unlike availableLists(). A user who has switched off all task
    // lists still has access, only with no list to offer.
    GList *sources = e_source_registry_list_sources(m_registry.get(), E_SOURCE_EXTENSION_TASK_LIST);
    const bool any = sources != nullptr;
    g_list_free_full(sources, g_object_unref);
    return any;
}

// Answers with the first list of exactly this title, else makes one. The comparison is
// case-sensitive, and read-only or disabled lists are not considered, so a new list may get the
// title of one of those.
void Private::ensureListNamed(const QString &title, RemindersGateway::Completion<ReminderListInfo> done)
{
    withRegistry([this, title, done = std::move(done)](bool connected) {
        if (!connected) {
            done(RemindersError::noAccess());
            return;
        }
        for (const ReminderListInfo &list : availableLists()) {
            if (list.title == title) {
                done(list);
                return;
            }
        }
        // A new list goes where the user's default list lives: beside it on its account's
        // server when that is a CalDAV server the account lists, else on this computer.
        GObjectPtr<ESource> home(e_source_registry_ref_default_task_list(m_registry.get()));
        const char *parent = home ? e_source_get_parent(home.get()) : nullptr;
        GObjectPtr<ESource> account(
            parent ? e_source_registry_ref_source(m_registry.get(), parent) : nullptr);
        const QByteArray address = home ? EdsServerList::siblingAddress(home.get()) : QByteArray();
        // Three things are needed for the server path: a parent source that exists, that parent
        // being an account collection, and a sibling address. Without any one of them the list is
        // made locally.
        if (account && e_source_has_extension(account.get(), E_SOURCE_EXTENSION_COLLECTION)
            && !address.isEmpty())
            makeOnServer(home.get(), parent, address, title, done);
        else
            makeLocally(title, done);
    });
}

void Private::makeLocally(const QString &title, RemindersGateway::Completion<ReminderListInfo> done)
{
    GObjectPtr<ESource> source(e_source_new(nullptr, nullptr, nullptr));
    // The parent and backend name place the new source among the lists kept on this computer.
    e_source_set_parent(source.get(), "local-stub");
    e_source_set_display_name(source.get(), title.toUtf8().constData());
    // Asking a source for an extension it lacks creates it, and that is what turns the new source
    // into a task list.
    auto *extension
        = static_cast<ESourceBackend *>(e_source_get_extension(source.get(), E_SOURCE_EXTENSION_TASK_LIST));
    e_source_backend_set_backend_name(extension, "local");
    // The UID is assigned when the source is created, so the answer can be prepared before the
    // commit and is given only if the commit succeeds.
    const ReminderListInfo list {text(e_source_get_uid(source.get())), title, {}};
    e_source_registry_commit_source(m_registry.get(), source.get(), m_cancellable.get(), asyncReady,
        call([list, done](Private &self, GObject *, GAsyncResult *result) {
            GError *raw = nullptr;
            e_source_registry_commit_source_finish(self.m_registry.get(), result, &raw);
            const GErrorPtr error(raw);
            if (error)
                done(RemindersError::saveFailed(message(error)));
            else
                done(list);
        }));
}

// Makes the list on the server and then waits until the account shows it as a source, because only
// then is there a UID to answer with. Creation alone does not complete the request; it ends with
// the source's appearance or after newListWait.
void Private::makeOnServer(ESource *home, const QByteArray &accountUID, const QByteArray &address,
    const QString &title, RemindersGateway::Completion<ReminderListInfo> done)
{
    EdsServerList::make(m_registry.get(), home, address, title, m_cancellable.get(), asyncReady,
        call([accountUID, address, title, done](Private &self, GObject *, GAsyncResult *result) {
            GError *raw = nullptr;
            EdsServerList::finish(result, &raw);
            const GErrorPtr error(raw);
            if (error) {
                done(RemindersError::saveFailed(message(error)));
                return;
            }
            QByteArray bare = address;
            // The waiting entry is kept under the address without its last character, and that
            // form is compared with EdsServerList::addressOf().
            bare.chop(1);
            // Registered before the refresh is started, so a source-added signal during the
            // refresh finds the entry.
            self.m_waitingLists.push_back({bare, title, done});
            // The account lists what its server holds when it is refreshed.
            e_source_registry_refresh_backend(self.m_registry.get(), accountUID.constData(),
                self.m_cancellable.get(), asyncReady,
                self.call([](Private &owner, GObject *, GAsyncResult *refreshed) {
                    // A failed refresh is not reported, since the account may still list the new
                    // source by itself; the timer below settles the matter if it does not.
                    e_source_registry_refresh_backend_finish(owner.m_registry.get(), refreshed, nullptr);
                    owner.answerListsWaiting();
                }));
            // Harmless when the list has been answered already: giveUpWaiting() then finds no
            // entry under the address.
            QTimer::singleShot(newListWait, &self.m_context, [&self, bare] { self.giveUpWaiting(bare); });
        }));
}

// Removes the entry before handing it over, so its completion runs only once although signals, the
// refresh and the timer may all ask for it.
std::optional<Private::WaitingList> Private::takeWaiting(const QByteArray &address)
{
    const auto waiting = std::find_if(m_waitingLists.begin(), m_waitingLists.end(),
        [&](const WaitingList &list) { return list.address == address; });
    if (waiting == m_waitingLists.end())
        return std::nullopt;
    WaitingList taken = std::move(*waiting);
    m_waitingLists.erase(waiting);
    return taken;
}

void Private::answerListsWaiting()
{
    if (m_waitingLists.empty() || !m_registry)
        return;
    GList *sources = e_source_registry_list_sources(m_registry.get(), E_SOURCE_EXTENSION_TASK_LIST);
    for (GList *item = sources; item; item = item->next) {
        auto *source = static_cast<ESource *>(item->data);
        // The title is the one that was asked for, not the source's display name, and the colour
        // stays empty. The UID is the account's own and becomes the list ID.
        if (const auto found = takeWaiting(EdsServerList::addressOf(source)))
            found->done(ReminderListInfo {text(e_source_get_uid(source)), found->title, {}});
    }
    g_list_free_full(sources, g_object_unref);
}

void Private::giveUpWaiting(const QByteArray &address)
{
    if (const auto lost = takeWaiting(address))
        lost->done(RemindersError::saveFailed(QStringLiteral("The account did not list the new task list")));
}

// Finds or makes the client for a list. The source is looked up at each request, so a list deleted
// since the last one is noticed even though its client is still held.
void Private::withClient(const QString &listID, ClientReady ready)
{
    withRegistry([this, listID, ready = std::move(ready)](bool connected) {
        if (!connected) {
            ready(nullptr, RemindersError::noAccess());
            return;
        }
        GObjectPtr<ESource> source(
            e_source_registry_ref_source(m_registry.get(), listID.toUtf8().constData()));
        if (!source || !e_source_has_extension(source.get(), E_SOURCE_EXTENSION_TASK_LIST)) {
            // Releases the client and view of a list that no longer exists; callers still waiting
            // for its connection get a read error.
            dropClient(listID);
            ready(nullptr, std::nullopt);
            return;
        }
        // The subscript adds a null entry for an unknown list, which the next check fills.
        auto &list = m_lists[listID];
        if (!list)
            list = std::make_shared<ListClient>();
        if (list->client) {
            ready(list->client.get(), std::nullopt);
            return;
        }
        list->waiting.push_back(std::move(ready));
        // Only the first waiting caller starts a connection. With three requests in a row the
        // queue grows to 1, 2 and 3, and the second and third return here to be answered by
        // clientConnected().
        if (list->waiting.size() > 1)
            return;
        // Local lists never report themselves connected: waiting for it would never end.
        e_cal_client_connect(source.get(), E_CAL_CLIENT_SOURCE_TYPE_TASKS, guint32(-1), m_cancellable.get(),
            asyncReady, call([listID](Private &self, GObject *, GAsyncResult *result) {
                GError *raw = nullptr;
                EClient *client = e_cal_client_connect_finish(result, &raw);
                self.clientConnected(listID, E_CAL_CLIENT(client), GErrorPtr(raw));
            }));
    });
}

// Ends one connection attempt. It owns the client passed in, either handing it to the list's entry
// or releasing it.
void Private::clientConnected(const QString &listID, ECalClient *client, const GErrorPtr &error)
{
    const auto list = m_lists.value(listID);
    // The entry was dropped while the connection was being made and its callers were answered
    // then, so only the client is left to release.
    if (!list) {
        if (client)
            g_object_unref(client);
        return;
    }
    std::vector<ClientReady> waiting = std::exchange(list->waiting, {});
    if (!client) {
        // Removing the entry lets the next request connect again; left in place without a client
        // it would still be usable, but there is no reason to keep it.
        m_lists.remove(listID);
        for (auto &ready : waiting)
            ready(nullptr, RemindersError::readFailed(message(error)));
        return;
    }
    list->client.reset(client);
    if (e_client_is_readonly(E_CLIENT(client)))
        m_readOnly.insert(listID);
    watch(listID, client);
    // The local shared pointer keeps the client alive through this loop, even if one of the
    // callbacks drops the list.
    for (auto &ready : waiting)
        ready(client, std::nullopt);
}

// Subscribes to changes of all tasks in the list. If the view cannot be made the client still
// serves reads and writes, but this list sends no change notices.
void Private::watch(const QString &listID, ECalClient *client)
{
    e_cal_client_get_view(client, "#t", m_cancellable.get(), asyncReady,
        call([listID, client](Private &self, GObject *, GAsyncResult *result) {
            ECalClientView *raw = nullptr;
            if (!e_cal_client_get_view_finish(client, result, &raw, nullptr))
                return;
            GObjectPtr<ECalClientView> view(raw);
            const auto list = self.m_lists.value(listID);
            // The list may have been dropped, or dropped and connected again, while the view was
            // being made. A view of an outdated client must not be attached to the newer entry.
            if (!list || list->client.get() != client)
                return;
            // Only changes from now on: the tasks as they are were just read. The view goes live
            // a while after that read, so its completion counts as one change: whatever another
            // program wrote in between is read again rather than missed.
            e_cal_client_view_set_flags(view.get(), E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
            for (const char *signal : {"objects-added", "objects-modified", "objects-removed", "complete"})
                g_signal_connect(view.get(), signal, G_CALLBACK(tasksChanged), &self);
            e_cal_client_view_start(view.get(), nullptr);
            list->view = std::move(view);
        }));
}

// Forgets a list's client, so that the next request connects anew. Queries under way hold their
// own reference and finish on the old client.
void Private::dropClient(const QString &listID)
{
    const auto list = m_lists.take(listID);
    if (!list)
        return;
    stopWatching(*list);
    for (auto &ready : std::exchange(list->waiting, {}))
        ready(nullptr, RemindersError::readFailed(QString()));
}

void Private::stopWatching(ListClient &list)
{
    if (!list.view)
        return;
    // Disconnected before the view is stopped, so nothing it still emits reaches this object.
    g_signal_handlers_disconnect_by_data(list.view.get(), this);
    e_cal_client_view_stop(list.view.get(), nullptr);
    list.view.reset();
}

// Reads the tasks that match the expression and passes their ownership to ready. After an error
// ready gets an empty list together with the error, so it must check the error before taking the
// list as "no tasks".
void Private::query(ECalClient *client, const QString &listID, const QByteArray &sexp, TasksReady ready)
{
    // The extra reference keeps the client valid until the finish call, whatever happens to the
    // list's entry. It is turned into a shared_ptr because the handler is stored in a
    // std::function, which needs copyable captures.
    GObjectPtr<ECalClient> keep(E_CAL_CLIENT(g_object_ref(client)));
    e_cal_client_get_object_list(client, sexp.constData(), m_cancellable.get(), asyncReady,
        call([listID, keep = std::shared_ptr<ECalClient>(keep.release(), g_object_unref),
                 ready = std::move(ready)](Private &self, GObject *, GAsyncResult *result) {
            GSList *tasks = nullptr;
            GError *raw = nullptr;
            e_cal_client_get_object_list_finish(keep.get(), result, &tasks, &raw);
            const GErrorPtr error(raw);
            if (error) {
                // A client whose service went away is made anew next time.
                self.dropClient(listID);
                ready(TaskList(), RemindersError::readFailed(message(error)));
                return;
            }
            ready(TaskList(tasks), std::nullopt);
        }));
}

// Tells two cases apart that callers treat differently: a list that is gone gives an empty Fetch,
// while a list without tasks gives a Fetch holding an empty QList.
void Private::fetch(const QString &listID, RemindersGateway::Completion<RemindersGateway::Fetch> done)
{
    withClient(listID,
        [this, listID, done = std::move(done)](
            ECalClient *client, const std::optional<RemindersError> &error) {
            if (error) {
                done(*error);
                return;
            }
            if (!client) {
                done(RemindersGateway::Fetch());
                return;
            }
            query(client, listID, "#t", [done](TaskList tasks, const std::optional<RemindersError> &error) {
                if (error) {
                    done(*error);
                    return;
                }
                std::vector<std::pair<double, RemoteReminder>> ordered;
                tasks.forEach([&](ICalComponent *task) {
                    // Components for which no reminder can be made are left out.
                    if (auto reminder = EdsTask::remoteReminder(task))
                        ordered.emplace_back(EdsTask::sortKey(task), std::move(*reminder));
                });
                std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
                    // The id breaks ties, so equal keys give the same order at each read. Keys 5
                    // for b, 5 for a and 3 for c come out as c, a, b.
                    return a.first < b.first || (a.first == b.first && a.second.id < b.second.id);
                });
                QList<RemoteReminder> reminders;
                reminders.reserve(qsizetype(ordered.size()));
                for (auto &entry : ordered)
                    reminders.append(std::move(entry.second));
                done(RemindersGateway::Fetch(std::move(reminders)));
            });
        });
}

// Writes new tasks; the list still owns them and must live until the call has been started. With
// nothing to write, this method, modify() and remove() answer synchronously without asking the
// service, so the steps of a batch can be chained without checking for empty ones.
void Private::create(ECalClient *client, const TaskList &tasks, WriteDone done)
{
    if (tasks.isEmpty()) {
        done(nullptr);
        return;
    }
    e_cal_client_create_objects(client, tasks.get(), E_CAL_OPERATION_FLAG_NONE, m_cancellable.get(),
        asyncReady, call([client, done = std::move(done)](Private &, GObject *, GAsyncResult *result) {
            GSList *uids = nullptr;
            GError *raw = nullptr;
            e_cal_client_create_objects_finish(client, result, &uids, &raw);
            // The returned UIDs are not needed: applyChanges() sets its own and moveReminders()
            // reads them from the originals.
            g_slist_free_full(uids, g_free);
            done(GErrorPtr(raw));
        }));
}

void Private::modify(ECalClient *client, const TaskList &tasks, WriteDone done)
{
    if (tasks.isEmpty()) {
        done(nullptr);
        return;
    }
    e_cal_client_modify_objects(client, tasks.get(), E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
        m_cancellable.get(), asyncReady,
        call([client, done = std::move(done)](Private &, GObject *, GAsyncResult *result) {
            GError *raw = nullptr;
            e_cal_client_modify_objects_finish(client, result, &raw);
            done(GErrorPtr(raw));
        }));
}

void Private::remove(ECalClient *client, const QList<QString> &uids, WriteDone done)
{
    if (uids.isEmpty()) {
        done(nullptr);
        return;
    }
    ComponentIDs ids;
    for (const QString &uid : uids)
        ids.append(uid);
    // Applies to all occurrences, so a repeating task is removed as a whole.
    e_cal_client_remove_objects(client, ids.get(), E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
        m_cancellable.get(), asyncReady,
        call([client, done = std::move(done)](Private &, GObject *, GAsyncResult *result) {
            GError *raw = nullptr;
            e_cal_client_remove_objects_finish(client, result, &raw);
            done(GErrorPtr(raw));
        }));
}

namespace {

// One batch of writes to a list, undone as far as it got when a later write fails: the
// service has no transactions.
struct Batch {
    // The batch's own reference, which keeps writing and undoing possible after dropClient().
    GObjectPtr<ECalClient> client;
    QString listID;
    QList<ReminderPlan::Create> creates;
    QHash<QString, ReminderFields> updates;
    QSet<QString> deletes;
    // New tasks to write, while modified holds changed clones and originals the same tasks as they
    // were read, for undoing.
    TaskList created;
    TaskList modified;
    TaskList originals;
    // The deletions whose tasks were found on the list; deletes holds what was asked for.
    QList<QString> removed;
    // What the undo step has to remove again. It is cleared when creating fails.
    QList<QString> createdUIDs;
    RemindersGateway::Applied answer;
    RemindersGateway::Completion<RemindersGateway::Applied> done;
};

// The current time in milliseconds, the order number of a batch's first new task. The following
// ones add 1 each: with a base of 5000, three tasks get 5000, 5001 and 5002 and keep the order of
// creates.
double orderBase()
{
    return double(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

// Looks up the tasks to be changed, then writes in three steps: creations, updates, deletions.
// Each step starts only when the one before has succeeded. Deletions come last because the batch
// keeps no copies to restore them from, whereas the earlier steps can be undone. The shared batch
// carries the state through the callbacks, and its completion is called once, on whichever path
// ends it.
void EdsRemindersGateway::applyChanges(const QList<ReminderPlan::Create> &creates,
    const QHash<QString, ReminderFields> &updates, const QList<QString> &deletes, const QString &listID,
    Completion<Applied> done)
{
    auto batch = std::make_shared<Batch>();
    batch->listID = listID;
    batch->creates = creates;
    batch->updates = updates;
    batch->deletes = QSet<QString>(deletes.cbegin(), deletes.cend());
    batch->done = d->later(std::move(done));
    d->withClient(
        listID, [d = d.get(), batch](ECalClient *client, const std::optional<RemindersError> &error) {
            if (error || !client) {
                batch->done(error.value_or(RemindersError::listMissing()));
                return;
            }
            batch->client.reset(E_CAL_CLIENT(g_object_ref(client)));
            const Timestamp now = Timestamp::now();
            const double base = orderBase();
            for (qsizetype i = 0; i < batch->creates.size(); ++i) {
                // UIDs are chosen here rather than by the service, so the answer and the undo step
                // know them before anything is written. The same UID serves as both id and
                // localID.
                const GCharPtr uid(e_util_generate_uid());
                const ReminderPlan::Create &create = batch->creates.at(i);
                batch->created.append(
                    EdsTask::newTask(text(uid.get()), create.fields, base + double(i), now));
                batch->createdUIDs.append(text(uid.get()));
                batch->answer.created.insert(create.blockID, {text(uid.get()), text(uid.get())});
            }
            // Updates and deletions share one query. New tasks need none, so a batch of creations
            // alone goes straight to writing.
            QSet<QString> targets = batch->deletes;
            for (auto it = batch->updates.cbegin(); it != batch->updates.cend(); ++it)
                targets.insert(it.key());

            const auto write = [d, batch] {
                // The answer does not wait for the undo and carries the error of the write that
                // failed. Dropping the client makes the next request for this list connect anew.
                const auto fail = [d, batch](const GErrorPtr &error) {
                    // Undo what got written, newest first; the undo itself can only be tried.
                    const auto ignore = [](const GErrorPtr &) {};
                    d->modify(batch->client.get(), batch->originals, ignore);
                    d->remove(batch->client.get(), batch->createdUIDs, ignore);
                    d->dropClient(batch->listID);
                    batch->done(RemindersError::saveFailed(message(error)));
                };
                d->create(batch->client.get(), batch->created, [d, batch, fail](const GErrorPtr &error) {
                    if (error) {
                        // A failed creation counts as nothing created, so the undo has no new
                        // tasks to remove.
                        batch->createdUIDs.clear();
                        fail(error);
                        return;
                    }
                    d->modify(batch->client.get(), batch->modified, [d, batch, fail](const GErrorPtr &error) {
                        if (error) {
                            // A failed update counts as nothing modified, so only the created
                            // tasks are taken back.
                            batch->originals = TaskList();
                            fail(error);
                            return;
                        }
                        d->remove(batch->client.get(), batch->removed, [batch, fail](const GErrorPtr &error) {
                            if (error)
                                fail(error);
                            else
                                batch->done(batch->answer);
                        });
                    });
                });
            };
            if (targets.isEmpty()) {
                write();
                return;
            }
            // Tasks that left the list meanwhile are skipped, so only what is there is touched.
            d->query(client, batch->listID, uidQuery(targets),
                [batch, write, now](TaskList tasks, const std::optional<RemindersError> &error) {
                    if (error) {
                        batch->done(*error);
                        return;
                    }
                    // Starts with all updated UIDs, and those found below are struck out. With
                    // updates for a and b and only b on the list, vanished ends as a alone, which
                    // tells the caller that its task is gone.
                    batch->answer.vanished
                        = QSet<QString>(batch->updates.keyBegin(), batch->updates.keyEnd());
                    tasks.forEach([&](ICalComponent *task) {
                        const QString uid = text(i_cal_component_get_uid(task));
                        // A deletion takes precedence over an update of the same UID. The service
                        // can return several components of a repeating task under one UID, so the
                        // UID is added only once.
                        if (batch->deletes.contains(uid)) {
                            if (!batch->removed.contains(uid))
                                batch->removed.append(uid);
                            return;
                        }
                        const auto fields = batch->updates.constFind(uid);
                        if (fields == batch->updates.cend())
                            return;
                        batch->answer.vanished.remove(uid);
                        // Two separate clones, because the queried tasks are freed when this
                        // callback returns and the original must stay unchanged for the undo.
                        batch->originals.append(i_cal_component_clone(task));
                        ICalComponent *changed = i_cal_component_clone(task);
                        EdsTask::applyFields(changed, *fields, now);
                        batch->modified.append(changed);
                    });
                    write();
                });
        });
}

// Moves tasks by copying them to the target and then removing them from the source, as two clients
// are involved. The components are passed on as read, UIDs included, so the ids a note holds go on
// naming its tasks. Ids no longer on the source list are skipped without an error.
void EdsRemindersGateway::moveReminders(const QList<QString> &reminderIDs, const QString &sourceListID,
    const QString &targetListID, Completion<Done> done)
{
    auto answer = d->later(std::move(done));
    const QSet<QString> ids(reminderIDs.cbegin(), reminderIDs.cend());
    d->withClient(sourceListID,
        [d = d.get(), ids, sourceListID, targetListID, answer](
            ECalClient *source, const std::optional<RemindersError> &error) {
            if (error || !source) {
                answer(error.value_or(RemindersError::listMissing()));
                return;
            }
            // Connecting to the target may take a while, and the source client could be dropped in
            // the meantime. The target gets its own reference below for the same reason.
            GObjectPtr<ECalClient> keepSource(E_CAL_CLIENT(g_object_ref(source)));
            d->withClient(targetListID,
                [d, ids, sourceListID, answer,
                    keep = std::shared_ptr<ECalClient>(keepSource.release(), g_object_unref)](
                    ECalClient *target, const std::optional<RemindersError> &error) {
                    if (error || !target) {
                        answer(error.value_or(RemindersError::listMissing()));
                        return;
                    }
                    if (ids.isEmpty()) {
                        answer(Done());
                        return;
                    }
                    GObjectPtr<ECalClient> keepTarget(E_CAL_CLIENT(g_object_ref(target)));
                    d->query(keep.get(), sourceListID, uidQuery(ids),
                        [d, keep, answer,
                            target = std::shared_ptr<ECalClient>(keepTarget.release(), g_object_unref)](
                            TaskList tasks, const std::optional<RemindersError> &error) {
                            if (error) {
                                answer(*error);
                                return;
                            }
                            // The UIDs are collected before the task list is moved from; they name
                            // what to remove from the source afterwards, and the copies to take
                            // back if that removal fails.
                            auto uids = std::make_shared<QList<QString>>();
                            tasks.forEach([&](ICalComponent *task) {
                                uids->append(text(i_cal_component_get_uid(task)));
                            });
                            // Shared, so the components stay alive until the creation has
                            // completed.
                            auto moved = std::make_shared<TaskList>(std::move(tasks));
                            // Copies first, then the originals go: a failure never loses a task.
                            d->create(target.get(), *moved,
                                [d, keep, target, uids, moved, answer](const GErrorPtr &error) {
                                    if (error) {
                                        answer(RemindersError::saveFailed(message(error)));
                                        return;
                                    }
                                    d->remove(
                                        keep.get(), *uids, [d, target, uids, answer](const GErrorPtr &error) {
                                            if (!error) {
                                                answer(Done());
                                                return;
                                            }
                                            // Takes the copies back, so that the tasks do not show
                                            // up on both lists. As with the undo in
                                            // applyChanges(), its own outcome is not reported.
                                            d->remove(target.get(), *uids, [](const GErrorPtr &) {});
                                            answer(RemindersError::saveFailed(message(error)));
                                        });
                                });
                        });
                });
        });
}

EdsRemindersGateway::EdsRemindersGateway()
    : d(std::make_shared<Private>(*this))
{ }

EdsRemindersGateway::~EdsRemindersGateway() = default;

RemindersAccess EdsRemindersGateway::access() const
{
    return d->access();
}

// The first request starts the connection. The answer is posted, so done never runs before this
// method returns, even when the connection is already settled.
void EdsRemindersGateway::requestAccess(std::function<void(bool)> done)
{
    d->withRegistry([d = d.get(), done = std::move(done)](bool connected) {
        QTimer::singleShot(0, &d->context(), [done, connected] { done(connected); });
    });
}

QList<ReminderListInfo> EdsRemindersGateway::availableLists() const
{
    return d->availableLists();
}

void EdsRemindersGateway::ensureListNamed(const QString &title, Completion<ReminderListInfo> done)
{
    d->ensureListNamed(title, d->later(std::move(done)));
}

void EdsRemindersGateway::reminders(const QString &listID, Completion<Fetch> done)
{
    d->fetch(listID, d->later(std::move(done)));
}

// Reads the list through a new connection instead of the client at hand, for callers that must not
// rely on what that client last knew. An absent service or an empty registry is an error here and
// never an empty list, which a caller could take for deleted tasks.
void EdsRemindersGateway::freshRemindersInList(const QString &listID, Completion<Fetch> done)
{
    auto answer = d->later(std::move(done));
    d->withRegistry([d = d.get(), listID, answer](bool connected) {
        // An empty registry means the service lost its lists, not that every task was deleted.
        if (!connected || !d->hasAnyTaskList()) {
            answer(RemindersError::noAccess());
            return;
        }
        // Must come before fetch(), which would otherwise reuse the existing client. Requests
        // still waiting for that list's connection end with a read error.
        d->dropClient(listID);
        d->fetch(listID, answer);
    });
}
