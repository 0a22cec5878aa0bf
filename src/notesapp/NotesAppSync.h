#pragma once

#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

class AppSettings;
class NotesAppBridge;
class Note;
class NoteStore;
class QAction;
struct NoteDocument;

// Sends notes to the desktop notes app, keeps copies updated and imports from it. Only the frame
// is here so far: the scripter, the store observer and the note-creation callback.
// Main thread only.
class NotesAppSync : public QObject {
    Q_OBJECT
public:
    using CreateNote = std::function<std::shared_ptr<Note>(const NoteDocument &document)>;

    static constexpr std::chrono::seconds updateDelay {3};

    NotesAppSync(NoteStore &store, AppSettings &settings, std::unique_ptr<NotesAppBridge> scripter,
        QObject *parent = nullptr);
    ~NotesAppSync() override;

    // Registers the store observer. Called at most once.
    void start();
    bool isStarted() const { return m_started; }

    NotesAppBridge &scripter() const { return *m_scripter; }

    // How the import creates notes; answers nothing until set.
    const CreateNote &createNote() const { return m_createNote; }
    void setCreateNote(CreateNote createNote) { m_createNote = std::move(createNote); }

    // The note menu's Apple Notes items; the actions belong to `parent`.
    QList<QAction *> menuItemsForNote(const Note &note, QObject *parent) const;

    // Opens the window that brings notes in from the notes app.
    void showImportWindow();

private:
    NoteStore &m_store;
    AppSettings &m_settings;
    std::unique_ptr<NotesAppBridge> m_scripter;
    CreateNote m_createNote = [](const NoteDocument &) { return std::shared_ptr<Note>(); };
    bool m_started = false;
};
