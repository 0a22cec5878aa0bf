/*
 * Binds the global shortcuts to their handlers and passes each press or release on to the
 * application controller or its window manager. It keeps no note state: the two toggles read the
 * current state from the window manager, set the opposite and refresh the tray icon.
 */
#include "app/HotkeyController.h"

#include "app/AppController.h"
#include "model/NoteDocument.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "settings/HotkeyShortcuts.h"
#include "shell/AppSettings.h"
#include "tray/StatusItemController.h"
#include "windows/NoteWindowManager.h"

#include <QPointer>

HotkeyController::HotkeyController(AppController &controller, GlobalHotkeys &hotkeys, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_hotkeys(hotkeys)
{ }

void HotkeyController::registerHotkeys()
{
    // The callbacks are handed to another object and may outlive this one; the guarded pointer
    // turns a late call into nothing.
    const QPointer<HotkeyController> self(this);
    const auto call = [self](void (HotkeyController::*handler)()) {
        return [self, handler] {
            if (self)
                (self->*handler)();
        };
    };
    m_hotkeys.onKeyDown(HotkeyShortcuts::toggleNotes, call(&HotkeyController::handleToggleNotes));
    m_hotkeys.onKeyDown(HotkeyShortcuts::newNote, call(&HotkeyController::handleNewNote));
    m_hotkeys.onKeyDown(
        HotkeyShortcuts::toggleClickThrough, call(&HotkeyController::handleToggleClickThrough));
    m_hotkeys.onKeyUp(HotkeyShortcuts::captureSelection, call(&HotkeyController::handleCaptureSelection));
}

void HotkeyController::handleNewNote()
{
    // Above and left of the pointer, so the new note's header sits under it.
    const QPointF pointer = m_controller.mouseLocation();
    m_controller.windowManager().createNote(
        QPointF(pointer.x() - 24, pointer.y() + 13), NoteDocument(), std::nullopt, true);
}

void HotkeyController::handleToggleNotes()
{
    // Notes out of sight because the application is hidden come back as hidden notes would.
    NoteWindowManager &windows = m_controller.windowManager();
    // The argument is the new hidden state, so passing "shown" unnegated is what flips it.
    windows.setNotesHidden(windows.notesShown());
    if (StatusItemController *statusItem = m_controller.statusItem())
        statusItem->updateIcon();
}

void HotkeyController::handleToggleClickThrough()
{
    NoteWindowManager &windows = m_controller.windowManager();
    // One click-through note is enough to turn it off for all: with one of three set, the first
    // press clears it and the next sets all three.
    windows.setClickThroughAll(!windows.isAnyClickThrough());
    if (StatusItemController *statusItem = m_controller.statusItem())
        statusItem->updateIcon();
}

void HotkeyController::handleCaptureSelection()
{
    m_controller.newNoteFromSelection();
}
