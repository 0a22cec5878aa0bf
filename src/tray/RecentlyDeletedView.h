#pragma once

#include "foundation/Timestamp.h"

#include <QHash>
#include <QUuid>
#include <QWidget>
#include <functional>

class DeletedNoteRow;
class Note;
class NoteStore;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TrayHost;

// The popover's page of the notes in Recently Deleted, most recently deleted first, each with
// the days it has left before it is removed for good: restore one, delete one for good, or
// empty the page after a confirmation. The rows follow the store as it changes. The back
// button and Escape return to the note list.
class RecentlyDeletedView : public QWidget {
    Q_OBJECT
public:
    // How long a note stays in Recently Deleted.
    static constexpr double retention = 2592000;

    RecentlyDeletedView(
        NoteStore &store, TrayHost &controller, std::function<void()> onBack, QWidget *parent = nullptr);

    // Whole days, rounded up, until the note is removed for good; 0 for a live note and for one
    // past its time.
    static int daysLeft(const Note &note, Timestamp now);

    // The "Delete All" confirmation is showing.
    bool isConfirmingEmpty() const;
    void setConfirmingEmpty(bool confirming);
    QList<DeletedNoteRow *> rows() const;

    void setClock(std::function<Timestamp()> now);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeConfirmation();
    void followStore();
    void emptyAll();

    NoteStore &m_store;
    TrayHost &m_controller;
    std::function<void()> m_onBack;
    std::function<Timestamp()> m_now = &Timestamp::now;
    QToolButton *m_deleteAll = nullptr;
    QStackedWidget *m_body = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_confirmation = nullptr;
    QHash<QUuid, DeletedNoteRow *> m_rows;
};
