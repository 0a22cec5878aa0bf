/*
 * Checks the menu that brings in task lists and Gnote notes: which items it shows for a given
 * access state, and which application action an item calls. The test fixture is handed to the menu
 * as the application, so a triggered item leaves an entry in calls that the test can compare. A
 * test sets up m_gateway, shows the menu, then reads or triggers its actions. The menu looks at
 * the gateway when it is shown, so the gateway has to be prepared before show().
 */
#include "TrayFixture.h"
#include "tray/BringInMenu.h"

#include <QMenu>

namespace {

class BringInMenuTest : public TrayFixture {
protected:
    void setLists(const QStringList &titles)
    {
        // Replaces whatever lists were there. A list titled "Work" gets the id "id-Work", so an
        // entry in calls tells which list was passed on.
        m_gateway->lists.clear();
        for (const QString &title : titles)
            m_gateway->lists.append({{QStringLiteral("id-") + title, title, {}}, {}, true});
    }
    // The menu's items as shown, a disabled header in brackets and a separator as "-".
    static QStringList items(const BringInMenu &menu)
    {
        QStringList shown;
        for (const QAction *action : menu.menu()->actions()) {
            if (action->isSeparator())
                shown.append(QStringLiteral("-"));
            else if (!action->isEnabled())
                shown.append(u'[' + action->text() + u']');
            else
                shown.append(action->text());
        }
        return shown;
    }
    static QAction *item(const BringInMenu &menu, const QString &text)
    {
        for (QAction *action : menu.menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        // Reached when no item has this text: the test fails, naming the text it looked for, and
        // the caller gets null.
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
};

TEST_F(BringInMenuTest, TaskListSectionFollowsAccessAndLists)
{
    const QString header = QStringLiteral("[Make a note from a task list]");
    // The tail of the menu in every case below, whatever the access. With access granted and
    // "Home" as the one list, the whole menu reads: the header, "Home", "-", "[Gnote]", "Import
    // from Gnote…".
    const QStringList notesApp {"-", "[Gnote]", "Import from Gnote…"};
    struct Case {
        RemindersAccess access;
        QStringList lists;
        QStringList section;
    };
    const Case cases[] = {
        {RemindersAccess::notDetermined, {"Home"}, {"Allow Access to Task Lists…"}},
        {RemindersAccess::denied, {"Home"}, {"Task Lists Are Not Available…"}},
        {RemindersAccess::granted, {}, {}},
        {RemindersAccess::granted, {"Home"}, {"Home"}},
        {RemindersAccess::granted, {"Home", "Work"}, {"Home", "Work", "All Lists With Open Tasks"}},
        // Titles are shown as they are: no format, no keyboard mnemonic.
        {RemindersAccess::granted, {"%1 & %@"}, {"%1 && %@"}},
    };
    for (const Case &c : cases) {
        m_gateway->accessState = c.access;
        setLists(c.lists);
        BringInMenu menu(*this);
        // Each time it comes on screen it looks at the task lists again.
        menu.show();
        EXPECT_EQ(items(menu), QStringList {header} + c.section + notesApp)
            << c.lists.join(u',').toStdString();
    }
    EXPECT_EQ(BringInMenu(*this).toolTip(), QStringLiteral("Bring in task lists or Gnote notes"));
}

TEST_F(BringInMenuTest, ItemsCallTheApplicationsActions)
{
    // Never asked: the one item asks.
    m_gateway->accessState = RemindersAccess::notDetermined;
    BringInMenu menu(*this);
    menu.show();
    item(menu, QStringLiteral("Allow Access to Task Lists…"))->trigger();
    EXPECT_EQ(calls, QStringList {"connectReminders"});

    m_gateway->accessState = RemindersAccess::granted;
    setLists({"Home", "Work"});
    menu.hide();
    menu.show();
    item(menu, QStringLiteral("Work"))->trigger();
    item(menu, QStringLiteral("All Lists With Open Tasks"))->trigger();
    item(menu, QStringLiteral("Import from Gnote…"))->trigger();
    // calls is not cleared in between, so the request from the first opening is still at its head.
    EXPECT_EQ(calls,
        (QStringList {"connectReminders", "bringInRemindersList id-Work", "bringInAllRemindersLists",
            "openNotesAppImport"}));

    // Lists added while the popover was closed show at its next opening.
    setLists({"Home", "Work", "Later"});
    menu.hide();
    menu.show();
    EXPECT_TRUE(item(menu, QStringLiteral("Later")));
}

} // namespace
