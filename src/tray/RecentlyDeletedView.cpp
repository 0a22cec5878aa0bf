/*
 * Shows the deleted notes as rows that can be restored or purged, with a way to purge them all
 * after a confirmation. The store is the only source of truth: buttons change the store or the
 * controller, and the rows are brought into line when the store signals a change. Rows are kept
 * per note id and reused, while the layout holds their order. The confirmation is an overlay
 * inside the page, and its visibility is the only record of whether a confirmation is pending.
 */
#include "tray/RecentlyDeletedView.h"

#include "model/Note.h"
#include "model/NoteStore.h"
#include "shell/TextColor.h"
#include "tray/DeletedNoteRow.h"
#include "tray/PopoverStyle.h"
#include "tray/TrayHost.h"
#include "windows/RingedToolButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <cmath>

namespace {

constexpr double secondsPerDay = 86400;
constexpr qreal chevronPointSize = 12;

// These are the indexes in the stacked widget, so the pages have to be inserted in this order.
enum Page { listPage, emptyPage };

} // namespace

RecentlyDeletedView::RecentlyDeletedView(
    NoteStore &store, TrayHost &controller, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_controller(controller)
    , m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("RecentlyDeletedView"));
    // Takes the keyboard itself, so that Escape reaches it; Tab passes it by, since it shows no
    // mark of focus.
    setFocusPolicy(Qt::ClickFocus);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(makeHeader());
    page->addWidget(PopoverStyle::divider(this));

    m_body = new QStackedWidget(this);
    auto *scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from row to row; the area around them would be a stop that shows nothing.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *rows = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 4, 0, 4);
    m_rowsLayout->setSpacing(0);
    // The stretch stays the last item: rows are inserted before it, which keeps a short list at
    // the top.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    m_body->insertWidget(listPage, scroll);
    auto *nothing = PopoverStyle::secondaryLabel(tr("Nothing here"), m_body);
    nothing->setObjectName(QStringLiteral("nothingHere"));
    nothing->setAlignment(Qt::AlignCenter);
    m_body->insertWidget(emptyPage, nothing);
    page->addWidget(m_body, 1);

    page->addWidget(PopoverStyle::divider(this));
    auto *footnote = PopoverStyle::secondaryLabel(
        tr("Deleted notes are kept for 30 days, then removed for good."), this, true);
    footnote->setWordWrap(true);
    footnote->setContentsMargins(8, 8, 8, 8);
    page->addWidget(footnote);

    // Has to exist before followStore() runs below, which asks whether a confirmation is open when
    // the store has no deleted notes.
    m_confirmation = makeConfirmation();
    // Hidden explicitly, or it would appear together with the page when that is first shown.
    m_confirmation->hide();

    connect(&m_store, &NoteStore::deletedNotesChanged, this, &RecentlyDeletedView::followStore);
    // A change to a single note redraws just its row. Events for notes without a row here find
    // none and are passed over.
    connect(&m_store, &NoteStore::storeEvent, this, [this](const StoreEvent &event) {
        if (DeletedNoteRow *row = m_rows.value(event.noteID))
            row->refresh(m_now());
    });
    followStore();
}

int RecentlyDeletedView::daysLeft(const Note &note, Timestamp now)
{
    const std::optional<Timestamp> deletedAt = note.deletedAt();
    if (!deletedAt)
        return 0;
    // Rounds up, so a day that has begun still counts: 129600 seconds left are 1.5 days and give
    // 2, one second gives 1, and nothing left gives 0.
    const double left = std::ceil((retention - now.secondsSince(*deletedAt)) / secondsPerDay);
    // Also for dates that are not finite: never a negative or senseless count.
    return left >= 1 ? static_cast<int>(std::min(left, 1e6)) : 0;
}

QWidget *RecentlyDeletedView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 10, 10, 10);

    auto *back = new RingedToolButton(header);
    back->setObjectName(QStringLiteral("back"));
    back->setText(tr("Notes"));
    back->setIcon(PopoverStyle::symbolIcon(
        QStringLiteral("chevron.left"), chevronPointSize, palette().color(QPalette::ButtonText)));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setAutoRaise(true);
    // The callback is called unchecked, here and on Escape, so the view must be built with a
    // callable one.
    connect(back, &QToolButton::clicked, this, [this] { m_onBack(); });
    row->addWidget(back);
    row->addStretch(1);

    auto *title = new QLabel(tr("Recently Deleted"), header);
    title->setFont(PopoverStyle::headlineFont(title->font()));
    row->addWidget(title);
    row->addStretch(1);

    m_deleteAll = new RingedToolButton(header);
    m_deleteAll->setObjectName(QStringLiteral("deleteAll"));
    m_deleteAll->setText(tr("Delete All"));
    m_deleteAll->setAutoRaise(true);
    connect(m_deleteAll, &QToolButton::clicked, this, [this] { setConfirmingEmpty(true); });
    row->addWidget(m_deleteAll);
    return header;
}

// The result is put in no layout, so its size is set by hand whenever it opens or the page is
// resized.
QWidget *RecentlyDeletedView::makeConfirmation()
{
    // Shown over the page rather than as a window of its own: the popover closes when another
    // window takes the pointer.
    auto *shade = new QWidget(this);
    shade->setObjectName(QStringLiteral("confirmation"));
    shade->setAutoFillBackground(true);
    QPalette dimmed = shade->palette();
    dimmed.setColor(QPalette::Window, QColor(0, 0, 0, 90));
    shade->setPalette(dimmed);
    auto *centre = new QVBoxLayout(shade);
    centre->setContentsMargins(16, 16, 16, 16);

    auto *box = new QFrame(shade);
    box->setObjectName(QStringLiteral("confirmationBox"));
    box->setFrameShape(QFrame::StyledPanel);
    box->setAutoFillBackground(true);
    // The page's own opaque background: a palette left unresolved would take the shade's
    // translucent one and darken the box under its text.
    QPalette solid = palette();
    solid.setColor(QPalette::Window, palette().color(QPalette::Window));
    box->setPalette(solid);
    auto *content = new QVBoxLayout(box);
    content->setContentsMargins(16, 16, 16, 12);
    auto *title = new QLabel(tr("Delete all of these notes for good?"), box);
    title->setFont(PopoverStyle::headlineFont(title->font()));
    title->setWordWrap(true);
    content->addWidget(title);
    auto *message = new QLabel(tr("This cannot be undone."), box);
    message->setWordWrap(true);
    content->addWidget(message);
    content->addSpacing(8);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(tr("Cancel"), box);
    cancel->setObjectName(QStringLiteral("cancelDeleteAll"));
    // Outside a dialog a push button is not auto-default and would answer Space but not Return.
    cancel->setAutoDefault(true);
    connect(cancel, &QPushButton::clicked, this, [this] { setConfirmingEmpty(false); });
    auto *confirm = new QPushButton(tr("Delete All"), box);
    confirm->setObjectName(QStringLiteral("confirmDeleteAll"));
    confirm->setAutoDefault(true);
    setTextColor(*confirm, QColor(0xFF, 0x3B, 0x30));
    connect(confirm, &QPushButton::clicked, this, &RecentlyDeletedView::emptyAll);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    content->addLayout(buttons);

    centre->addStretch(1);
    centre->addWidget(box);
    centre->addStretch(1);
    return shade;
}

bool RecentlyDeletedView::isConfirmingEmpty() const
{
    // Asks for the widget's own hidden flag rather than isVisible(), which would also be false
    // whenever the page itself is not on screen.
    return !m_confirmation->isHidden();
}

void RecentlyDeletedView::setConfirmingEmpty(bool confirming)
{
    // There is nothing to confirm on an empty page.
    if (confirming && m_store.deletedNotes().isEmpty())
        return;
    m_confirmation->setVisible(confirming);
    if (confirming) {
        m_confirmation->setGeometry(rect());
        m_confirmation->raise();
        // Cancel gets the keyboard, so a Return pressed by habit deletes nothing. The lookup
        // depends on the object name given in makeConfirmation().
        m_confirmation->findChild<QPushButton *>(QStringLiteral("cancelDeleteAll"))->setFocus();
    } else {
        // The focused button has just been hidden; taking the keyboard back lets the next Escape
        // reach keyPressEvent().
        setFocus();
    }
}

void RecentlyDeletedView::emptyAll()
{
    // The overlay closes first. No row is removed here: that is left to followStore().
    setConfirmingEmpty(false);
    m_controller.emptyRecentlyDeleted();
}

QList<DeletedNoteRow *> RecentlyDeletedView::rows() const
{
    QList<DeletedNoteRow *> inOrder;
    // Walks the layout because it has the order on screen, which the map by id does not. The
    // stretch has no widget, so the cast yields null and it is skipped.
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto *row = qobject_cast<DeletedNoteRow *>(m_rowsLayout->itemAt(i)->widget()))
            inOrder.append(row);
    }
    return inOrder;
}

// Existing rows are refreshed at once with the new clock. Their restore actions read m_now when
// clicked, so they follow it too.
void RecentlyDeletedView::setClock(std::function<Timestamp()> now)
{
    m_now = std::move(now);
    for (DeletedNoteRow *row : std::as_const(m_rows))
        row->refresh(m_now());
}

// Brings the rows into line with the store in two passes: rows of notes no longer deleted go
// first, then the list is walked to create and place the rest. Rows that stay are the same widgets
// as before, so they keep their state.
void RecentlyDeletedView::followStore()
{
    const NoteStore::NoteList &deleted = m_store.deletedNotes();
    QSet<QUuid> ids;
    for (const auto &note : deleted)
        ids.insert(note->id());
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        // The row's own button may be what removed it: it goes once that click is over.
        m_rowsLayout->removeWidget(*it);
        (*it)->hide();
        (*it)->deleteLater();
        // Erasing returns the next entry, so the loop advances only here or in the branch that
        // keeps a row.
        it = m_rows.erase(it);
    }
    QWidget *rowParent = m_rowsLayout->parentWidget();
    for (int i = 0; i < deleted.size(); ++i) {
        const std::shared_ptr<Note> &note = deleted.at(i);
        DeletedNoteRow *row = m_rows.value(note->id());
        if (!row) {
            // Both actions hold the shared pointer by value, so the note stays alive as long as
            // its row can call them.
            row = new DeletedNoteRow(
                note, [this, note] { m_store.restore(*note, ChangeOrigin::app, m_now()); },
                [this, note] { m_store.purge(*note, ChangeOrigin::app); }, m_now(), rowParent);
            m_rows.insert(note->id(), row);
        }
        // Before step i the first i places are already right. With rows A, B and a store list of
        // C, A, B, the new C has index -1 and goes in at 0; A and B are then found at 1 and 2 and
        // are not touched.
        if (m_rowsLayout->indexOf(row) != i) {
            m_rowsLayout->removeWidget(row);
            m_rowsLayout->insertWidget(i, row);
        }
    }
    const bool empty = deleted.isEmpty();
    m_deleteAll->setEnabled(!empty);
    m_body->setCurrentIndex(empty ? emptyPage : listPage);
    // The last note can leave the store while the question is open, and then nothing remains to
    // confirm.
    if (empty && isConfirmingEmpty())
        setConfirmingEmpty(false);
}

void RecentlyDeletedView::keyPressEvent(QKeyEvent *event)
{
    // Escape steps back one level: it closes the confirmation if that is open, otherwise leaves
    // the page. Returning without the base call keeps the key accepted, so it does not travel on
    // to a parent such as PopoverWindow, which would close on it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (isConfirmingEmpty())
            setConfirmingEmpty(false);
        else
            m_onBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecentlyDeletedView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the overlay covering the whole page, even while hidden.
    m_confirmation->setGeometry(rect());
}
