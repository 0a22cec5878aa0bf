/*
 * Tries the application's menus with real key presses and triggered items on shown windows, and
 * the About box of AppDelegate. The menu's callbacks write their names into `called`. A window
 * takes the menu items as its own actions when it first becomes active, so tests that press keys
 * call activate() first. Editing and formatting commands go to whichever widget has the focus, so
 * those tests set it before they trigger anything.
 */
#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "shell/AppVersion.h"
#include "support/FakeAlertPresenter.h"
#include "windows/NotePanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Milliseconds, as an upper limit: the waits end as soon as their condition holds.
constexpr int patience = 10000;

// A text field that records the keys it gets (modifiers alone aside) and, as BoldField,
// knows the Bold command.
class Field : public QLineEdit {
    Q_OBJECT
public:
    // Stays empty when a menu shortcut takes the key before the field sees it.
    QList<QKeyCombination> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // QTest sends a press of the Control key itself before the letter, which would otherwise
        // stand in the list as an entry of its own.
        if (event->key() != Qt::Key_Control)
            keys << event->keyCombination();
        QLineEdit::keyPressEvent(event);
    }
};

class BoldField : public Field {
    Q_OBJECT
public:
    int bold = 0;

public Q_SLOTS:
    // A slot, so that it can be found by its name at run time; a plain method could not be.
    void formatBold() { ++bold; }
};

class MainMenuTest : public ::testing::Test {
protected:
    MainMenuTest()
    {
        MainMenu::Targets targets;
        targets.showSettings = [this] { called << QStringLiteral("settings"); };
        targets.newNote = [this] { called << QStringLiteral("new note"); };
        targets.quit = [this] { called << QStringLiteral("quit"); };
        menu = std::make_unique<MainMenu>(std::move(targets));
    }

    // Titles must match exactly, with the "…" of "Settings…". An unknown title gives null, which
    // the tests do not check before they trigger the item.
    QAction *item(const QString &title) const
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }

    static void activate(QWidget &window)
    {
        // Activation is answered by the window system some time later, so keys pressed without the
        // wait below could miss the window.
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
    }

    QStringList called;
    // Declared last and so destroyed first, while the list its callbacks write to is still there.
    std::unique_ptr<MainMenu> menu;
};

TEST_F(MainMenuTest, MenusStandInOrderAndTheirShortcutsWorkInTheApplicationsWindows)
{
    QStringList titles;
    for (const QAction *top : menu->menuBar()->actions())
        titles << top->text();
    EXPECT_EQ(titles,
        (QStringList {QApplication::applicationDisplayName(), QStringLiteral("File"), QStringLiteral("Edit"),
            QStringLiteral("Format"), QStringLiteral("Window")}));
    // The bar sits in no window. Its shortcuts work because the windows carry the same actions.
    EXPECT_EQ(menu->menuBar()->parent(), nullptr);

    QWidget window;
    NotePanel note(QRectF(100, 100, 250, 230));
    QMessageBox about(QMessageBox::NoIcon, QStringLiteral("About Lumivane"), QStringLiteral("Lumivane"));
    // A modal box would keep the other windows from being used and, like `question` below, would
    // get no menu items.
    about.setModal(false);
    QWidget popup(nullptr, Qt::Popup);
    for (QWidget *shown : std::initializer_list<QWidget *> {&window, &note, &about, &popup})
        shown->show();
    EXPECT_TRUE(note.actions().isEmpty()) << "a window takes the items as it first becomes active";
    // Nothing is activated while a popup is open.
    popup.hide();
    for (QWidget *active : std::initializer_list<QWidget *> {&note, &about, &window})
        activate(*active);
    EXPECT_TRUE(window.actions().contains(item(QStringLiteral("Settings…"))));
    EXPECT_TRUE(note.actions().contains(item(QStringLiteral("New Note"))));
    EXPECT_TRUE(popup.actions().isEmpty()) << "popups keep their own keys";

    activate(about);
    QTest::keyClick(&about, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(about.isVisible()) << "Close Window closes the About window";

    QDialog question;
    question.setModal(true);
    question.show();
    activate(question);
    EXPECT_TRUE(question.actions().isEmpty()) << "modal dialogs keep their own keys";
    // While a modal dialog is open the other windows take no input, so it has to go before the
    // keys below.
    question.hide();

    activate(window);
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(called,
        (QStringList {QStringLiteral("settings"), QStringLiteral("new note"), QStringLiteral("quit")}));

    // Comes last, as it closes the window the other keys were sent to.
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible()) << "Close Window closes the active window";
}

TEST_F(MainMenuTest, MenusAreMadeOnlyOnceAWindowNeedsTheirKeys)
{
    // Counts the menu bars of the whole process, so one left behind by another test would be
    // counted too.
    const auto menuBars = [] {
        const QWidgetList widgets = QApplication::allWidgets();
        return std::count_if(widgets.cbegin(), widgets.cend(),
            [](const QWidget *widget) { return qobject_cast<const QMenuBar *>(widget) != nullptr; });
    };
    // The fixture has already made its MainMenu, so making that object must not build the bar; the
    // first active window does.
    EXPECT_EQ(menuBars(), 0);
    QWidget window;
    activate(window);
    EXPECT_EQ(menuBars(), 1);
    EXPECT_TRUE(window.actions().contains(item(QStringLiteral("Settings…"))));
}

TEST_F(MainMenuTest, EditingCommandsReachTheFocusedWidget)
{
    QLineEdit edit(QStringLiteral("some words"));
    activate(edit);
    edit.setFocus();

    // Triggered directly, with no key press, so what is tested is the way from the item to the
    // focused widget.
    item(QStringLiteral("Select All"))->trigger();
    EXPECT_EQ(edit.selectedText(), QStringLiteral("some words"));
    item(QStringLiteral("Copy"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("some words"));
    // Everything is still selected after Copy, so this empties the field.
    item(QStringLiteral("Delete"))->trigger();
    EXPECT_EQ(edit.text(), QString());
    item(QStringLiteral("Paste"))->trigger();
    // Undo takes back the paste alone: the text goes from empty to "some words" and back to empty.
    item(QStringLiteral("Undo"))->trigger();
    EXPECT_EQ(edit.text(), QString());
    // A command nobody on the way knows does nothing.
    EXPECT_FALSE(MainMenu::sendToFocus("formatBold"));
}

TEST_F(MainMenuTest, FormattingReachesAWidgetThatKnowsItAndLeavesOthersTheirKeys)
{
    const QKeyCombination ctrlB(Qt::ControlModifier, Qt::Key_B);
    QWidget window;
    auto *plain = new Field;
    auto *bold = new BoldField;
    // The layout makes both fields children of `window`, which deletes them at the end of the
    // test.
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(plain);
    layout->addWidget(bold);
    activate(window);

    plain->setFocus();
    // The item follows the focus. While it is disabled its shortcut does not fire, which is why
    // the key still reaches the plain field.
    EXPECT_FALSE(item(QStringLiteral("Bold"))->isEnabled());
    QTest::keyClick(plain, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(plain->keys, QList<QKeyCombination> {ctrlB}) << "the key goes on to the field";

    bold->setFocus();
    EXPECT_TRUE(item(QStringLiteral("Bold"))->isEnabled());
    QTest::keyClick(bold, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(bold->bold, 1);
    // The shortcut used the key up, so the command ran once and the field did not get the key as
    // well.
    EXPECT_TRUE(bold->keys.isEmpty());
}

TEST_F(MainMenuTest, WindowMenuListsTheOpenWindowsThatAreNotNotes)
{
    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Lumivane Settings"));
    NotePanel note(QRectF(100, 100, 250, 230));
    note.setWindowTitle(QStringLiteral("a note"));
    QWidget hidden;
    hidden.setWindowTitle(QStringLiteral("hidden"));
    settings.show();
    note.show();

    // The list is brought up to date as the menu is about to show, so the signal is sent by hand
    // instead of opening the menu.
    Q_EMIT menu->windowMenu()->aboutToShow();
    QStringList listed;
    for (const QAction *action : menu->windowMenu()->actions())
        listed << action->text();
    // The empty text is the separator. Neither the note nor the window that was not shown is
    // listed.
    EXPECT_EQ(
        listed, (QStringList {QStringLiteral("Minimize"), QString(), QStringLiteral("Lumivane Settings")}));

    settings.showMinimized();
    Q_EMIT menu->windowMenu()->aboutToShow();
    // A minimized window stays in the list, here as the last entry, and choosing it brings it
    // back.
    menu->windowMenu()->actions().back()->trigger();
    EXPECT_FALSE(settings.isMinimized());
}

TEST(AboutTest, AboutShowsTheVersionInOneWindowThatLetsTheNotesBeUsed)
{
    AppDelegate delegate(std::make_unique<FakeAlertPresenter>());
    // The second call has to use the box of the first again, or two would be counted below.
    delegate.showAbout();
    delegate.showAbout();
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Hidden boxes are skipped, as they may be left over from elsewhere in the process.
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes << box;
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front()->windowTitle(), QStringLiteral("About Lumivane"));
    EXPECT_EQ(boxes.front()->informativeText(), QStringLiteral("Version ") + appVersionString());
    EXPECT_FALSE(boxes.front()->isModal());
}

} // namespace

#include "MainMenuTests.moc"
