#pragma once

#include "model/NoteColor.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class Note;
class NoteStore;
class QAction;
struct NoteDocument;

// Keeps the note windows in step with the store and the settings, and is the one place
// through which the application creates notes. The windows themselves are still to come:
// for now it creates notes, keeps the store's external-change hook and the provider of the
// integration items, and saves what is pending at quit. Main thread only.
class NoteWindowManager : public QObject {
    Q_OBJECT
public:
    // The integration items of a note's menu; the actions belong to `parent`.
    using IntegrationMenuProvider = std::function<QList<QAction *>(const Note &note, QObject *parent)>;

    NoteWindowManager(NoteStore &store, AppSettings &settings, QObject *parent = nullptr);
    ~NoteWindowManager() override;

    NoteStore &store() const { return m_store; }
    AppSettings &settings() const { return m_settings; }

    // Installs the store's external-change hook. Called once.
    void start();
    bool isStarted() const { return m_started; }

    // Creates, saves and announces a note. `at` is the wanted top-left corner of its window
    // (global coordinates, y up); no colour takes the next new-note colour of the settings.
    std::shared_ptr<Note> createNote(
        std::optional<QPointF> at, const NoteDocument &content, std::optional<NoteColor> color, bool focus);

    // Runs every window's pending saves, then saves the store once.
    void flushPendingSaves();
    // Runs one note's pending saves; the store's hook before an outside change.
    void flushPendingEdits(const QUuid &noteID);

    // Hides every note window (after saving what is pending) or shows them all again.
    void setNotesHidden(bool hidden);
    // The click-through switch for all notes; turning it off also clears each note's own.
    void setClickThroughAll(bool on);
    // The click-through switch for all notes is on, or a live note lets clicks through.
    bool isAnyClickThrough() const;
    // Brings a note's window to the front without taking the keyboard; nothing when the
    // note has no window.
    void orderFrontRegardless(const QUuid &noteID);

    const IntegrationMenuProvider &integrationMenuProvider() const { return m_integrationMenuProvider; }
    void setIntegrationMenuProvider(IntegrationMenuProvider provider);

private:
    NoteStore &m_store;
    AppSettings &m_settings;
    bool m_started = false;
    IntegrationMenuProvider m_integrationMenuProvider;
};
