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
    static const QString newNote;
    static const QString toggleNotes;
    static const QString toggleClickThrough;
    static const QString captureSelection;

    // The four names in the order the settings restore their defaults.
    static QStringList allNames();
    // Makes the four names known to the hotkeys with their defaults, Ctrl+Alt with N, H, T, C.
    static void defineNames(GlobalHotkeys &hotkeys);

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
