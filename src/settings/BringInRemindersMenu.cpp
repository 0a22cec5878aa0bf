/*
 * Fills a button's menu from the lists the sync offers and passes the chosen one to the settings
 * host. The menu is built once at construction and from scratch whenever the sync reports other
 * lists.
 */
#include "settings/BringInRemindersMenu.h"

#include "reminders/ReminderListIcon.h"
#include "reminders/RemindersSync.h"
#include "settings/SettingsHost.h"

#include <QMenu>

BringInRemindersMenu::BringInRemindersMenu(SettingsHost &controller, QWidget *parent)
    : QPushButton(tr("Make a Note from a List"), parent)
    , m_controller(controller)
{
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Must come before rebuild(), which works on the menu the button holds.
    setMenu(new QMenu(this));
    connect(&m_controller.remindersSync(), &RemindersSync::availableListsChanged, this,
        &BringInRemindersMenu::rebuild);
    rebuild();
}

void BringInRemindersMenu::rebuild()
{
    QMenu *items = menu();
    items->clear();
    const QList<ReminderListInfo> &lists = m_controller.remindersSync().availableLists();
    for (const ReminderListInfo &list : lists) {
        // The identifier is copied into the action, because `list` refers into the sync's own
        // list, which may have changed by the time the item is chosen.
        items->addAction(reminderListIcon(list), reminderListMenuTitle(list), this,
            [this, id = list.id] { m_controller.bringInRemindersList(id); });
    }
    if (lists.size() >= 2) {
        items->addSeparator();
        items->addAction(
            tr("All Lists With Open Tasks"), this, [this] { m_controller.bringInAllRemindersLists(); });
    }
}
