// The actions of the popover's main view: on notes, on all notes, and the update notice.

#include "model/Note.h"
#include "model/NoteDocument.h"
#include "platform/update/SoftwareUpdater.h"
#include "shell/AppSettings.h"
#include "shell/UpdateController.h"
#include "tray/NoteListModel.h"
#include "tray/PopoverView.h"
#include "tray/StatusItemController.h"
#include "tray/TrayHost.h"
#include "windows/NoteWindowManager.h"

void PopoverView::openNote(Note &note)
{
    m_controller.showNote(note);
    // Opening a note shows every note again when they were hidden.
    updateIcon();
    closePopover(true);
}

void PopoverView::submit()
{
    std::shared_ptr<Note> note = selectedNote();
    if (!note && !m_model->notes().isEmpty())
        note = m_model->notes().first();
    if (note)
        openNote(*note);
}

void PopoverView::deleteNote(Note &note)
{
    m_controller.deleteNote(note);
}

void PopoverView::newNote()
{
    m_controller.windowManager().createNote(std::nullopt, NoteDocument(), std::nullopt, true);
    updateIcon();
    closePopover(true);
}

void PopoverView::toggleNotesHidden()
{
    // The popover stays open over the notes it hides.
    if (m_statusItem)
        m_statusItem->keepKeyboardInPopover();
    m_controller.setNotesHidden(!m_settings.notesHidden());
    updateIcon();
}

void PopoverView::setClickThrough(bool on)
{
    m_controller.setClickThroughAll(on);
    updateIcon();
    // Turning it off clears each note's own click-through without telling the store's
    // observers: the rows' badges are drawn again here.
    m_model->allNotesChanged();
    refreshSwitches();
}

void PopoverView::setHideFromScreenSharing(bool on)
{
    m_settings.setHideFromScreenSharing(on);
    m_controller.applySharingType();
    refreshSwitches();
}

void PopoverView::installUpdate()
{
    closePopover(false);
    if (SoftwareUpdater *updater = m_controller.updates().controller())
        updater->checkForUpdates();
}

void PopoverView::updateIcon()
{
    if (m_statusItem)
        m_statusItem->updateIcon();
}

void PopoverView::closePopover(bool noteTakesKeyboard)
{
    if (!m_statusItem)
        return;
    if (noteTakesKeyboard)
        m_statusItem->closePopoverToNote();
    else
        m_statusItem->closePopover();
}
