/*
 * Lays out one trashed note as a row: colour dot, title, a details line, and buttons to restore it
 * or delete it for good. The constructor builds the widgets once, and refresh() fills in what
 * depends on the note or the time, so it can be called again without rebuilding the row. The
 * buttons only run the callbacks they were given; the row does not change the note itself.
 */
#include "tray/DeletedNoteRow.h"

#include "model/Note.h"
#include "shell/TextColor.h"
#include "tray/ColorDot.h"
#include "tray/ElidedLabel.h"
#include "tray/NoteRow.h"
#include "tray/PopoverStyle.h"
#include "tray/RecentlyDeletedView.h"
#include "windows/RingedToolButton.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qreal trashPointSize = 12;

} // namespace

// The note must not be null, as it is read right away. The shared pointer keeps it alive as long
// as the row. Both callbacks must be set, since calling an empty std::function throws.
DeletedNoteRow::DeletedNoteRow(std::shared_ptr<Note> note, std::function<void()> restore,
    std::function<void()> remove, Timestamp now, QWidget *parent)
    : QWidget(parent)
    , m_note(std::move(note))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 2 + 4, 14, 2 + 4);
    row->setSpacing(9);

    m_dot = new ColorDot(m_note->color(), this);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // Starts empty; refresh() supplies the text.
    m_title = new ElidedLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("title"));
    column->addWidget(m_title);
    auto *details = new QHBoxLayout;
    details->setSpacing(4);
    m_conflict = new QLabel(tr("Sync conflict copy"), this);
    m_conflict->setObjectName(QStringLiteral("conflict"));
    m_conflict->setFont(PopoverStyle::captionFont(m_conflict->font()));
    setTextColor(*m_conflict, PopoverStyle::orange());
    details->addWidget(m_conflict);
    m_daysLeft = PopoverStyle::secondaryLabel(QString(), this, true);
    m_daysLeft->setObjectName(QStringLiteral("daysLeft"));
    details->addWidget(m_daysLeft);
    details->addStretch(1);
    column->addLayout(details);
    // The text column takes the spare width, which pushes the buttons to the right edge.
    row->addLayout(column, 1);

    auto *restoreButton = new QPushButton(tr("Restore"), this);
    restoreButton->setObjectName(QStringLiteral("restore"));
    restoreButton->setFont(PopoverStyle::captionFont(restoreButton->font()));
    // Inside a dialog a push button is auto-default, and Enter could then trigger Restore.
    restoreButton->setAutoDefault(false);
    connect(restoreButton, &QPushButton::clicked, this, [restore = std::move(restore)] { restore(); });
    row->addWidget(restoreButton, 0, Qt::AlignVCenter);

    auto *deleteButton = new RingedToolButton(this);
    deleteButton->setObjectName(QStringLiteral("deleteForGood"));
    deleteButton->setAutoRaise(true);
    deleteButton->setIcon(
        PopoverStyle::symbolIcon(QStringLiteral("trash"), trashPointSize, QColor(0xFF, 0x3B, 0x30)));
    const int side = PopoverStyle::symbolSide(trashPointSize);
    deleteButton->setIconSize(QSize(side, side));
    deleteButton->setToolTip(tr("Delete for good"));
    deleteButton->setAccessibleName(tr("Delete for good"));
    connect(deleteButton, &QToolButton::clicked, this, [remove = std::move(remove)] { remove(); });
    row->addWidget(deleteButton, 0, Qt::AlignVCenter);

    // Comes last because refresh() uses the dot and all three labels.
    refresh(now);
}

void DeletedNoteRow::refresh(Timestamp now)
{
    m_dot->setColor(m_note->color());
    // "Empty note" reads as a title here, in the primary colour: only the note list dims it.
    m_title->setText(NoteRow::displayTitle(*m_note));
    // A hidden label takes no room in the layout, so the days left then start at the left edge of
    // the details line.
    m_conflict->setVisible(m_note->conflictOfNoteID().has_value());
    // The count goes in as the plural number, so a translation can choose the right form for %n.
    m_daysLeft->setText(tr("%n days left", nullptr, RecentlyDeletedView::daysLeft(*m_note, now)));
}
