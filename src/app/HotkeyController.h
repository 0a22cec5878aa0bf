#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>
#include <QStringList>

class AppController;
class GlobalHotkeys;

// The four global shortcuts and what each does: a new note at the pointer, show or hide all
// notes, click-through on or off for all notes, a new note from the selected text.
// Main thread only.
class HotkeyController final : public QObject {
    Q_OBJECT
public:
    HotkeyController(AppController &controller, GlobalHotkeys &hotkeys, QObject *parent = nullptr);

    // Takes the four shortcuts. The capture answers the release of its key, so the Copy it
    // presses does not meet that key still held down. Called once.
    void registerHotkeys();

    void handleNewNote();
    void handleToggleNotes();
    void handleToggleClickThrough();
    void handleCaptureSelection();

private:
    AppController &m_controller;
    GlobalHotkeys &m_hotkeys;
};
