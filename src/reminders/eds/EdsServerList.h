#pragma once

// The task service's headers come before Qt's.
// clang-format off
#include <libedataserver/libedataserver.h>
// clang-format on

#include <QByteArray>
#include <QString>

// A new task list made on the CalDAV server where another list lives, beside it, with the
// account's own credentials. The WebDAV calls block, so the work runs on a thread of its own;
// the account then lists the new list itself when it is refreshed.
namespace EdsServerList {

// The address for a new list beside `home`, or nothing when `home` is not on a WebDAV server.
QByteArray siblingAddress(ESource *home);
// The address of a source on a WebDAV server without a trailing slash; empty for others.
QByteArray addressOf(ESource *source);

// Makes the list at `address`; `ready` runs on the calling thread's main context.
void make(ESourceRegistry *registry, ESource *home, const QByteArray &address, const QString &title,
    GCancellable *cancellable, GAsyncReadyCallback ready, gpointer data);
bool finish(GAsyncResult *result, GError **error);

} // namespace EdsServerList
