/*
 * Holds what a sync of notes works with, but so far only registers an observer that ignores its
 * events and offers no menu items.
 */
#include "applenotes/AppleNotesSync.h"

#include "applenotes/AppleNotesScripter.h"
#include "model/NoteStore.h"

#include <QAction>

AppleNotesSync::AppleNotesSync(
    NoteStore &store, AppSettings &settings, std::unique_ptr<AppleNotesScripter> scripter, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_scripter(std::move(scripter))
{ }

AppleNotesSync::~AppleNotesSync() = default;

void AppleNotesSync::start()
{
    // A second call would register a second observer.
    if (m_started)
        return;
    m_started = true;
    // No note keeps a copy updated yet, so no event needs a send.
    m_store.observe(this, [](const StoreEvent &) {});
}

QList<QAction *> AppleNotesSync::menuItemsForNote(const Note &, QObject *) const
{
    return {};
}
