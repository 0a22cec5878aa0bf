/*
 * Offers ways to create notes from outside sources in a button's popup menu. The menu is rebuilt
 * from scratch whenever the task-list sync signals a change in access or lists, so its entries
 * mirror what the sync reports at that time. Choosing an entry only forwards the request to the
 * TrayHost, which does the work.
 */
#include "tray/BringInMenu.h"

#include "reminders/ReminderListIcon.h"
#include "reminders/RemindersSync.h"
#include "tray/PopoverStyle.h"
#include "tray/TrayHost.h"

#include <QMenu>

namespace {

constexpr qreal symbolPointSize = 14;

} // namespace

BringInMenu::BringInMenu(TrayHost &controller, QWidget *parent)
    : RingedToolButton(parent)
    , m_controller(controller)
{
    setText(tr("Bring In"));
    setToolTip(tr("Bring in task lists or Gnote notes"));
    setAccessibleName(tr("Bring in task lists or Gnote notes"));
    setIcon(PopoverStyle::symbolIcon(
        QStringLiteral("square.and.arrow.down"), symbolPointSize, palette().color(QPalette::ButtonText)));
    const int side = PopoverStyle::symbolSide(symbolPointSize);
    setIconSize(QSize(side, side));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The menu opens on press, as the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    // Icon only: no arrow beside it.
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    // The menu must exist before the first rebuild(), which fills whatever menu() returns.
    setMenu(new QMenu(this));
    RemindersSync &sync = m_controller.remindersSync();
    connect(&sync, &RemindersSync::accessChanged, this, &BringInMenu::rebuild);
    connect(&sync, &RemindersSync::availableListsChanged, this, &BringInMenu::rebuild);
    // The signals report later changes only, so the first content is filled in here.
    rebuild();
}

void BringInMenu::showEvent(QShowEvent *event)
{
    RingedToolButton::showEvent(event);
    // Lists added elsewhere since the last look show now; the signals redraw the menu.
    m_controller.remindersSync().refreshAccessAndLists();
}

void BringInMenu::addHeader(const QString &title)
{
    // A header is a disabled action: it shows as text in the menu but cannot be chosen.
    QAction *header = menu()->addAction(title);
    header->setEnabled(false);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(PopoverStyle::captionFont(font));
}

void BringInMenu::rebuild()
{
    QMenu *items = menu();
    // Clearing also deletes the old actions that the menu owns, so no pointer to an entry may be
    // kept across a rebuild.
    items->clear();
    RemindersSync &sync = m_controller.remindersSync();
    addHeader(tr("Make a note from a task list"));
    // Only one of these sections appears. The Gnote import below is added whatever the access
    // state is.
    switch (sync.access()) {
    case RemindersAccess::notDetermined:
        items->addAction(
            tr("Allow Access to Task Lists…"), this, [this] { m_controller.connectReminders(); });
        break;
    case RemindersAccess::denied:
        // No setting on this desktop grants access: connecting looks again and, when the task
        // lists are still out of reach, says what they need.
        items->addAction(
            tr("Task Lists Are Not Available…"), this, [this] { m_controller.connectReminders(); });
        break;
    case RemindersAccess::granted: {
        const QList<ReminderListInfo> &lists = sync.availableLists();
        for (const ReminderListInfo &list : lists) {
            // The lambda holds its own copy of the id. The reference to the list is valid only
            // during this loop, while the click comes later, when the sync's lists may have
            // changed.
            items->addAction(reminderListIcon(list), reminderListMenuTitle(list), this,
                [this, id = list.id] { m_controller.bringInRemindersList(id); });
        }
        // With a single list this entry would add nothing to the one above it, and with none there
        // is nothing to bring in.
        if (lists.size() >= 2) {
            items->addAction(
                tr("All Lists With Open Tasks"), this, [this] { m_controller.bringInAllRemindersLists(); });
        }
        break;
    }
    }
    items->addSeparator();
    addHeader(tr("Gnote"));
    items->addAction(tr("Import from Gnote…"), this, [this] { m_controller.openNotesAppImport(); });
}
