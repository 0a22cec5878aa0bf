/*
 * Creates a task list on a WebDAV server beside one the account already has. An existing source
 * gives the new address through siblingAddress, which make then hands, with the title, to a worker
 * thread that sends the request. The outcome travels back in a GTask, and the ready callback
 * collects it with finish. No state is shared between calls, as each request carries its own Job.
 */
#include "reminders/eds/EdsServerList.h"

#include "reminders/eds/EdsPointers.h"

#include <QUuid>

namespace EdsServerList {

namespace {

// Holds its own references and copies, so the worker can use them after the caller has returned;
// the task deletes it.
struct Job {
    GObjectPtr<ESourceRegistry> registry;
    GObjectPtr<ESource> home;
    QByteArray address;
    QByteArray title;
};

void makeOnThread(GTask *task, gpointer, gpointer data, GCancellable *cancellable)
{
    const auto *job = static_cast<const Job *>(data);
    // A list the account can reach without a password (or whose password it cannot find) is
    // tried without credentials; the server's refusal then says why.
    GObjectPtr<ESourceCredentialsProvider> provider(e_source_credentials_provider_new(job->registry.get()));
    ENamedParameters *credentials = nullptr;
    e_source_credentials_provider_lookup_sync(
        provider.get(), job->home.get(), cancellable, &credentials, nullptr);
    GObjectPtr<EWebDAVSession> session(e_webdav_session_new(job->home.get()));
    if (credentials) {
        e_soup_session_set_credentials(E_SOUP_SESSION(session.get()), credentials);
        e_named_parameters_free(credentials);
    }
    GError *error = nullptr;
    if (e_webdav_session_mkcalendar_sync(session.get(), job->address.constData(), job->title.constData(),
            nullptr, nullptr, E_WEBDAV_RESOURCE_SUPPORTS_TASKS, cancellable, &error))
        g_task_return_boolean(task, TRUE);
    else
        g_task_return_error(task, error);
}

} // namespace

QByteArray addressOf(ESource *source)
{
    if (!e_source_has_extension(source, E_SOURCE_EXTENSION_WEBDAV_BACKEND))
        return {};
    auto *webdav
        = static_cast<ESourceWebdav *>(e_source_get_extension(source, E_SOURCE_EXTENSION_WEBDAV_BACKEND));
    GUri *uri = e_source_webdav_dup_uri(webdav);
    if (!uri)
        return {};
    // User info is left out of the text, and trailing slashes go below so that the last slash
    // found in siblingAddress precedes the list's own segment.
    const GCharPtr text(g_uri_to_string_partial(uri, G_URI_HIDE_USERINFO));
    g_uri_unref(uri);
    QByteArray address(text.get());
    while (address.endsWith('/'))
        address.chop(1);
    return address;
}

QByteArray siblingAddress(ESource *home)
{
    const QByteArray address = addressOf(home);
    const qsizetype slash = address.lastIndexOf('/');
    if (!address.startsWith("http") || slash < 0 || address.mid(slash - 1, 2) == "//")
        return {};
    return address.left(slash + 1) + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '/';
}

void make(ESourceRegistry *registry, ESource *home, const QByteArray &address, const QString &title,
    GCancellable *cancellable, GAsyncReadyCallback ready, gpointer data)
{
    auto *job = new Job {GObjectPtr<ESourceRegistry>(E_SOURCE_REGISTRY(g_object_ref(registry))),
        GObjectPtr<ESource>(E_SOURCE(g_object_ref(home))), address, title.toUtf8()};
    GTask *task = g_task_new(nullptr, cancellable, ready, data);
    g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<Job *>(data); });
    g_task_run_in_thread(task, makeOnThread);
    // The running thread keeps its own reference to the task, so this one can be dropped at once.
    g_object_unref(task);
}

bool finish(GAsyncResult *result, GError **error)
{
    return g_task_propagate_boolean(G_TASK(result), error);
}

} // namespace EdsServerList
