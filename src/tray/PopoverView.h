#pragma once

#include "model/NoteStore.h"

#include <QUuid>
#include <QWidget>
#include <optional>

class AppSettings;
class NoteListModel;
class PopoverBanner;
class QLabel;
class QLineEdit;
class NoteListView;
class QStackedLayout;
class QStackedWidget;
class QToolButton;
class RecentlyDeletedView;
class StatusItemController;
class ToggleSwitch;
class TrayHost;

// What the tray icon's popover shows: a search over the notes with the matching notes below
// it, notices of a downloaded update and of notes that screen sharing can see, the switches for
// all notes (hide, click-through, hide from screen sharing), and a footer with Recently
// Deleted, the Bring In menu, the settings and Quit. Built afresh for every opening, so nothing
// of it outlives one. It follows the store and the settings while it is open.
class PopoverView : public QWidget {
    Q_OBJECT
public:
    // Which control has the keyboard.
    enum class Field { search, list };

    static constexpr QSize contentSize {330, 470};

    // `statusItem` may be absent; the steps that close the popover or refresh the icon are then
    // skipped.
    PopoverView(NoteStore &store, AppSettings &settings, TrayHost &controller,
        StatusItemController *statusItem, QWidget *parent = nullptr);
    ~PopoverView() override;

    // The text of the search field, as typed.
    QString query() const;
    void setQuery(const QString &query);
    // The id of the selected row. It stays while the query changes, and only counts while the
    // note is among the results.
    const std::optional<QUuid> &selection() const { return m_selection; }
    void setSelection(const std::optional<QUuid> &noteID);
    std::shared_ptr<Note> selectedNote() const;
    // The store's search for the query, as the list shows it.
    const NoteStore::NoteList &results() const;
    NoteListModel &model() const { return *m_model; }

    bool showingDeleted() const { return m_deletedPage != nullptr; }
    void setShowingDeleted(bool showing);
    RecentlyDeletedView *deletedPage() const { return m_deletedPage; }

    std::optional<Field> focus() const;
    void setFocusField(Field field);

    // The note's window comes forward with the keyboard; the popover closes.
    void openNote(Note &note);
    // Return in the search field: the selected note, else the first result, else nothing.
    void submit();
    // To Recently Deleted at once (a blank note is purged); the popover stays open.
    void deleteNote(Note &note);
    void newNote();
    void toggleNotesHidden();
    void setClickThrough(bool on);
    void setHideFromScreenSharing(bool on);
    void installUpdate();

Q_SIGNALS:
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeMainPage();
    QWidget *makeHeader(QWidget *parent);
    QWidget *makeListArea(QWidget *parent);
    QWidget *makeEmptyState(QWidget *parent);
    QWidget *makeSwitches(QWidget *parent);
    QWidget *makeFooter(QWidget *parent);
    QLabel *makeHotkeyHint(const QString &name, QWidget *parent) const;
    void showContextMenu(const QPoint &position);

    void refreshResults();
    void refreshEmptyState();
    void showSelectionInList();
    void refreshNotesHidden();
    void refreshSwitches();
    void refreshBanners();
    void refreshDeletedCount();
    bool handleSearchKey(int key);
    bool handleListKey(int key);
    void updateIcon();
    void closePopover(bool noteTakesKeyboard);

    NoteStore &m_store;
    AppSettings &m_settings;
    TrayHost &m_controller;
    StatusItemController *m_statusItem;
    std::optional<QUuid> m_selection;
    // Set while the list's rows change, when the view's own selection moves on its own.
    bool m_changingRows = false;

    NoteListModel *m_model;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_mainPage = nullptr;
    RecentlyDeletedView *m_deletedPage = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    PopoverBanner *m_updateBanner = nullptr;
    PopoverBanner *m_privacyBanner = nullptr;
    QStackedWidget *m_listOrEmpty = nullptr;
    NoteListView *m_list = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_emptyNewNote = nullptr;
    QLabel *m_hideIcon = nullptr;
    QLabel *m_hideLabel = nullptr;
    QWidget *m_hideRow = nullptr;
    ToggleSwitch *m_clickThrough = nullptr;
    ToggleSwitch *m_sharing = nullptr;
    QToolButton *m_recentlyDeleted = nullptr;
};
