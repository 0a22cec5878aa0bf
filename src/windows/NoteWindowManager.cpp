#include "windows/NoteWindowManager.h"

#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "shell/AppSettings.h"

#include <QAction>
#include <QPointer>
#include <QRandomGenerator>

NoteWindowManager::NoteWindowManager(NoteStore &store, AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_integrationMenuProvider([](const Note &, QObject *) { return QList<QAction *>(); })
{ }

NoteWindowManager::~NoteWindowManager() = default;

void NoteWindowManager::start()
{
    if (m_started)
        return;
    m_started = true;
    QPointer<NoteWindowManager> self(this);
    m_store.setWillApplyExternalChange([self](const QUuid &noteID) {
        if (self)
            self->flushPendingEdits(noteID);
    });
}

std::shared_ptr<Note> NoteWindowManager::createNote(
    std::optional<QPointF>, const NoteDocument &content, std::optional<NoteColor> color, bool)
{
    const NoteColor chosen = color ? *color : m_settings.nextNewNoteColor(*QRandomGenerator::system());
    auto note = std::make_shared<Note>(
        QUuid::createUuid(), content, chosen, m_settings.defaultOpacity(), Timestamp::now());
    return m_store.create(note, ChangeOrigin::app);
}

void NoteWindowManager::flushPendingSaves()
{
    m_store.save();
}

void NoteWindowManager::flushPendingEdits(const QUuid &)
{
    // No window holds unsaved text yet.
}

void NoteWindowManager::setNotesHidden(bool hidden)
{
    m_settings.setNotesHidden(hidden);
    if (hidden)
        flushPendingSaves();
}

void NoteWindowManager::setClickThroughAll(bool on)
{
    m_settings.setClickThroughAll(on);
    if (on)
        return;
    // Saved once, with no event: the global switch is what the windows follow.
    const auto &notes = m_store.notes();
    for (const auto &note : notes)
        note->setClickThrough(false);
    m_store.save();
}

void NoteWindowManager::orderFrontRegardless(const QUuid &)
{
    // No note has a window yet.
}

bool NoteWindowManager::isAnyClickThrough() const
{
    if (m_settings.clickThroughAll())
        return true;
    const auto &notes = m_store.notes();
    return std::any_of(notes.begin(), notes.end(), [](const auto &note) { return note->isClickThrough(); });
}

void NoteWindowManager::setIntegrationMenuProvider(IntegrationMenuProvider provider)
{
    m_integrationMenuProvider = std::move(provider);
}
