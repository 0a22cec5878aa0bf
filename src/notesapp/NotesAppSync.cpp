#include "notesapp/NotesAppSync.h"

#include "model/NoteStore.h"
#include "notesapp/NotesAppBridge.h"

#include <QAction>

NotesAppSync::NotesAppSync(
    NoteStore &store, AppSettings &settings, std::unique_ptr<NotesAppBridge> scripter, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_scripter(std::move(scripter))
{ }

NotesAppSync::~NotesAppSync() = default;

void NotesAppSync::start()
{
    if (m_started)
        return;
    m_started = true;
    // No note keeps a copy updated yet, so no event needs a send.
    m_store.observe(this, [](const StoreEvent &) {});
}

QList<QAction *> NotesAppSync::menuItemsForNote(const Note &, QObject *) const
{
    return {};
}

void NotesAppSync::showImportWindow()
{
    // The import window is still to come.
}
