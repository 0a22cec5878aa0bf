/*
 * Checks the menu that a note window's controller builds: its items and their order, which of them
 * are checked, and what triggering one changes in the note, the window and the store's events. The
 * fixture registers a provider of integration items, adds one note and starts the manager; each
 * test then asks the controller for a menu and works on its actions by title. Marks are worked out
 * while a menu is built, so a test that changes the note builds another menu to see them.
 */
#include "WindowFixture.h"

#include <QAction>
#include <QMenu>

namespace {

// The menu of one note's window, made afresh for each look.
class NoteMenuTest : public WindowFixture {
protected:
    NoteMenuTest()
    {
        // The lambda captures the fixture and reads integrationTitles on each call, so a test can
        // fill the list long after this registration and the next menu shows it. The new actions
        // belong to the parent passed in, so nothing here deletes them.
        manager.setIntegrationMenuProvider([this](const Note &, QObject *parent) {
            QList<QAction *> items;
            for (const QString &title : integrationTitles)
                items.append(new QAction(title, parent));
            return items;
        });
        note = addNote(QStringLiteral("Menu note"));
        startManager();
    }

    NoteWindowController &controller() { return window(*note); }

    // makeNoteMenu hands over a bare pointer; the unique_ptr takes it, so the menu, its submenus
    // and their actions last only as long as the caller's variable.
    std::unique_ptr<QMenu> menu() { return std::unique_ptr<QMenu>(controller().makeNoteMenu()); }

    // Separators become "-", so comparing lists checks the grouping as well as the order.
    static QStringList titles(const QMenu &menu)
    {
        QStringList list;
        for (const QAction *action : menu.actions())
            list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    }

    // Takes the first exact match. ADD_FAILURE records the missing title but does not end the
    // test, so the null still goes back to the caller.
    static QAction *item(const QMenu &menu, const QString &title)
    {
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                return action;
        }
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }

    // Gives the titles in menu order, and an empty list when nothing is checked.
    static QStringList checked(const QMenu &menu)
    {
        QStringList list;
        for (const QAction *action : menu.actions()) {
            if (action->isChecked())
                list.append(action->text());
        }
        return list;
    }

    // Empty at first, which leaves the integration group and its separator out of the menu.
    QStringList integrationTitles;
    std::shared_ptr<Note> note;
};

TEST_F(NoteMenuTest, ListsItsItemsInOrderWithFormatOnlyWhileExpanded)
{
    auto expanded = menu();
    EXPECT_EQ(titles(*expanded),
        (QStringList {QStringLiteral("Color"), QStringLiteral("Opacity"), QStringLiteral("Format"),
            QStringLiteral("-"), QStringLiteral("Collapse to Title"), QStringLiteral("Pin in Place"),
            QStringLiteral("Click-Through"), QStringLiteral("-"), QStringLiteral("Delete Note")}));
    EXPECT_TRUE(item(*expanded, QStringLiteral("Format"))->isEnabled());
    EXPECT_FALSE(item(*expanded, QStringLiteral("Format"))->menu()->isEmpty());
    for (const QAction *action : expanded->actions())
        EXPECT_TRUE(action->shortcut().isEmpty());
    EXPECT_FALSE(item(*expanded, QStringLiteral("Click-Through"))->toolTip().isEmpty());

    controller().setCollapsed(true);
    integrationTitles = {QStringLiteral("Sync Checklist"), QStringLiteral("Send to Notes")};
    auto collapsed = menu();
    EXPECT_FALSE(item(*collapsed, QStringLiteral("Format"))->isEnabled());
    // mid(4) skips Color, Opacity, Format and the first separator, so the comparison starts at the
    // item that now reads Expand. The integration items form a group of their own just before
    // Delete Note.
    EXPECT_EQ(titles(*collapsed).mid(4),
        (QStringList {QStringLiteral("Expand"), QStringLiteral("Pin in Place"),
            QStringLiteral("Click-Through"), QStringLiteral("-"), QStringLiteral("Sync Checklist"),
            QStringLiteral("Send to Notes"), QStringLiteral("-"), QStringLiteral("Delete Note")}));
}

TEST_F(NoteMenuTest, MarksTheCurrentColourAndAtMostOneOpacity)
{
    // The values stored in the note and the titles that must then be checked; an empty percent
    // means that no opacity is marked.
    struct Case {
        QString colorRaw;
        double opacity;
        QStringList colour;
        QStringList percent;
    };
    // The name teal has no item and is shown as Yellow. An opacity of 0.85 falls on no item, while
    // 0.698 is close enough to 0.7 to mark 70%.
    const Case cases[] = {
        {QStringLiteral("blue"), 1.0, {QStringLiteral("Blue")}, {QStringLiteral("100%")}},
        {QStringLiteral("teal"), 0.4, {QStringLiteral("Yellow")}, {QStringLiteral("40%")}},
        {QStringLiteral("gray"), 0.85, {QStringLiteral("Gray")}, {}},
        {QStringLiteral("pink"), 0.698, {QStringLiteral("Pink")}, {QStringLiteral("70%")}},
    };
    for (const Case &c : cases) {
        note->setColorRaw(c.colorRaw);
        note->setOpacity(c.opacity);
        auto shown = menu();
        const QMenu &colours = *item(*shown, QStringLiteral("Color"))->menu();
        EXPECT_EQ(titles(colours),
            (QStringList {QStringLiteral("Yellow"), QStringLiteral("Pink"), QStringLiteral("Blue"),
                QStringLiteral("Green"), QStringLiteral("Purple"), QStringLiteral("Gray")}));
        EXPECT_EQ(checked(colours), c.colour) << c.colorRaw.toStdString();
        // A checked item's icon stands where its check mark would: the swatch carries the mark.
        for (const QAction *action : colours.actions()) {
            const QIcon icon = action->icon();
            EXPECT_NE(icon.pixmap(QSize(12, 12), QIcon::Normal, QIcon::On).toImage(),
                icon.pixmap(QSize(12, 12), QIcon::Normal, QIcon::Off).toImage());
        }
        const QMenu &opacities = *item(*shown, QStringLiteral("Opacity"))->menu();
        EXPECT_EQ(titles(opacities).size(), 7);
        EXPECT_EQ(checked(opacities), c.percent) << c.opacity;
    }
}

TEST_F(NoteMenuTest, ColourAndOpacityAreSyncedChangesThatSkipTheUnchanged)
{
    // Watching starts after the fixture has added the note, so the list holds only what the
    // triggers below cause.
    const auto spy = watchEvents();
    auto shown = menu();
    // Yellow and 100% are what the note already has, so neither trigger may send an event or move
    // the modification time.
    item(*item(*shown, QStringLiteral("Color"))->menu(), QStringLiteral("Yellow"))->trigger();
    item(*item(*shown, QStringLiteral("Opacity"))->menu(), QStringLiteral("100%"))->trigger();
    EXPECT_TRUE(spy->isEmpty());
    EXPECT_EQ(note->modifiedAt(), Timestamp(1.7e9));

    item(*item(*shown, QStringLiteral("Opacity"))->menu(), QStringLiteral("50%"))->trigger();
    EXPECT_EQ(note->opacity(), 0.5);
    EXPECT_GT(note->modifiedAt(), Timestamp(1.7e9));
    EXPECT_FALSE(store->hasChanges());
    // Qt keeps a window's opacity in steps of 1/255, so 0.5 comes back as about 0.498; hence the
    // tolerance.
    EXPECT_NEAR(controller().panel().windowOpacity(), 0.5, 0.01);

    item(*item(*shown, QStringLiteral("Color"))->menu(), QStringLiteral("Green"))->trigger();
    EXPECT_EQ(note->color(), NoteColor::green);
    EXPECT_EQ(controller().background().noteColor(), NoteColor::green);
    const StoreEvent content {note->id(), StoreEvent::Kind::content, ChangeOrigin::app};
    // Four triggers give two events, one for the opacity and one for the colour that really
    // changed.
    EXPECT_EQ(events(*spy), (QList<StoreEvent> {content, content}));

    // Only a colour's stored name counts.
    controller().pickColor(QVariant(2));
    controller().pickColor(QStringLiteral("Green"));
    EXPECT_EQ(note->color(), NoteColor::green);
}

TEST_F(NoteMenuTest, PinAndClickThroughAreLocalAndClickThroughShowsOnlyTheNotesOwnFlag)
{
    settings.setClickThroughAll(true);
    auto shown = menu();
    EXPECT_FALSE(item(*shown, QStringLiteral("Click-Through"))->isChecked());

    const auto spy = watchEvents();
    item(*shown, QStringLiteral("Pin in Place"))->trigger();
    item(*shown, QStringLiteral("Click-Through"))->trigger();
    EXPECT_TRUE(note->isPinned());
    EXPECT_TRUE(note->isClickThrough());
    // Unlike colour and opacity, these two flags leave the modification time alone and are
    // reported as local state, not content.
    EXPECT_EQ(note->modifiedAt(), Timestamp(1.7e9));
    EXPECT_FALSE(store->hasChanges());
    const StoreEvent local {note->id(), StoreEvent::Kind::localState, ChangeOrigin::app};
    EXPECT_EQ(events(*spy), (QList<StoreEvent> {local, local}));
    EXPECT_TRUE(controller().header().isPinned());

    // Triggering a checkable action flips its own mark in the old menu, so only a new menu proves
    // that the marks come from the note.
    auto again = menu();
    EXPECT_TRUE(item(*again, QStringLiteral("Pin in Place"))->isChecked());
    EXPECT_TRUE(item(*again, QStringLiteral("Click-Through"))->isChecked());
}

TEST_F(NoteMenuTest, CollapseAndDeleteFromTheMenu)
{
    auto shown = menu();
    item(*shown, QStringLiteral("Collapse to Title"))->trigger();
    EXPECT_TRUE(note->isCollapsed());
    EXPECT_EQ(controller().frame().height(), 26);

    // The menu may outlive its window: it was opened from it.
    auto last = menu();
    item(*last, QStringLiteral("Delete Note"))->trigger();
    EXPECT_TRUE(note->isDeleted());
    EXPECT_FALSE(manager.controller(note->id()));
    // Objects given to deleteLater go only when this event is handled. Sending it now makes sure
    // they are gone before the old menu is used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With its window gone the item must do nothing: the note, still held by the fixture, stays
    // unpinned.
    item(*last, QStringLiteral("Pin in Place"))->trigger();
    EXPECT_FALSE(note->isPinned());
}

} // namespace
