/*
 * Tests the settings window from its parts up to the whole: the tab values and their texts, the
 * navigation object that holds the current tab, the controller with its window and view, and the
 * acknowledgements pane. The window tests pass the fixture itself to the controller as the host.
 * Navigation and view have to agree in both directions, whether a tab is picked in the view or
 * asked for through show(). The acknowledgements tests need no host and mostly read a file they
 * have written themselves.
 */
#include "SettingsTestHost.h"
#include "settings/AcknowledgementsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/HotkeySettingsView.h"
#include "settings/NotesAppSettingsSection.h"
#include "settings/RemindersSettingsSection.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindowController.h"
#include "settings/SyncSettingsView.h"
#include "settings/UpdateSettingsView.h"
#include "support/ShownTexts.h"
#include "support/TabStops.h"
#include "support/TestFiles.h"
#include "windows/SymbolImage.h"

#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

TEST(SettingsTab, RawValuesTitlesAndSymbols)
{
    // In the order of allSettingsTabs, since the loop compares the two by index.
    const struct {
        SettingsTab tab;
        const char *raw;
        const char *title;
        const char *symbol;
    } cases[] = {
        {SettingsTab::general, "general", "General", "gearshape"},
        {SettingsTab::hotkeys, "hotkeys", "Hotkeys", "keyboard"},
        {SettingsTab::privacy, "privacy", "Privacy", "eye.slash"},
        {SettingsTab::sync, "sync", "Sync", "arrow.triangle.2.circlepath"},
        {SettingsTab::updates, "updates", "Updates", "arrow.down.circle"},
        {SettingsTab::acknowledgements, "acknowledgements", "Acknowledgements", "heart"},
    };
    // Fatal, because the loop uses one index for both lists. It also makes a new tab fail here
    // until it gets a row.
    ASSERT_EQ(std::size(cases), allSettingsTabs.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        EXPECT_EQ(allSettingsTabs[i], c.tab) << "declaration order";
        EXPECT_EQ(rawValue(c.tab), QLatin1String(c.raw));
        EXPECT_EQ(settingsTabFromRawValue(QString::fromLatin1(c.raw)), c.tab);
        EXPECT_EQ(title(c.tab), QLatin1String(c.title));
        EXPECT_EQ(systemImage(c.tab), QLatin1String(c.symbol));
        // A symbol name that matches the table could still lack a picture, so the image is drawn
        // as well.
        EXPECT_FALSE(symbolImage(systemImage(c.tab), 13, QFont::Normal).isNull()) << c.symbol;
    }
    // Raw values have to match exactly: "general" is known, but a capital letter or a leading
    // space is not forgiven.
    for (const char *raw : {"license", "", "General", " general"})
        EXPECT_FALSE(settingsTabFromRawValue(QString::fromLatin1(raw))) << raw;
}

TEST(SettingsNavigation, OnlyARealChangeSignals)
{
    SettingsNavigation navigation;
    EXPECT_EQ(navigation.tab(), SettingsTab::general);
    QSignalSpy changes(&navigation, &SettingsNavigation::tabChanged);
    // General is the tab at the start, so setting it is no change. Of the two calls with sync
    // below, the first signals and the second does not.
    navigation.setTab(SettingsTab::general);
    EXPECT_EQ(changes.count(), 0);
    navigation.setTab(SettingsTab::sync);
    navigation.setTab(SettingsTab::sync);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(navigation.tab(), SettingsTab::sync);
}

using SettingsWindowTest = SettingsTestHost;

TEST_F(SettingsWindowTest, OneFixedSizeWindowWithATabPerPane)
{
    // The fixture is the SettingsHost, so the panes reach the in-memory store and the fakes
    // through it.
    SettingsWindowController controller(*this);
    QWidget *window = controller.window();
    EXPECT_FALSE(window->isVisible()) << "built, not shown";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumivane Settings"));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    controller.show();
    EXPECT_EQ(controller.view().size(), SettingsView::contentSize);
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "no resizing";

    SettingsView &view = controller.view();
    ASSERT_EQ(view.count(), 6);
    // A tab bar wider than the content would have to scroll, and some tabs would be out of sight.
    EXPECT_LE(view.tabBar()->sizeHint().width(), SettingsView::contentSize.width()) << "every tab in sight";
    for (const SettingsTab tab : allSettingsTabs) {
        // The enum value doubles as the index of the tab, so enum and tabs have to keep the same
        // order.
        const int index = static_cast<int>(tab);
        EXPECT_EQ(view.tabText(index), title(tab));
        EXPECT_FALSE(view.tabIcon(index).isNull()) << rawValue(tab).toStdString();
    }
    // qobject_cast gives null for a widget of another class, so this checks that each of these
    // panes sits behind the right tab.
    EXPECT_TRUE(qobject_cast<GeneralSettingsView *>(view.pane(SettingsTab::general)));
    EXPECT_TRUE(qobject_cast<HotkeySettingsView *>(view.pane(SettingsTab::hotkeys)));
    EXPECT_TRUE(qobject_cast<UpdateSettingsView *>(view.pane(SettingsTab::updates)));
    EXPECT_TRUE(qobject_cast<AcknowledgementsView *>(view.pane(SettingsTab::acknowledgements)));

    // The sync tab holds the sync settings and, below them, the integrations.
    auto *sync = qobject_cast<SyncSettingsView *>(view.pane(SettingsTab::sync));
    ASSERT_TRUE(sync);
    EXPECT_TRUE(sync->findChild<RemindersSettingsSection *>());
    EXPECT_TRUE(sync->findChild<NotesAppSettingsSection *>());
}

TEST_F(SettingsWindowTest, EveryPaneReadsAndEveryTabStopShowsThatItHasTheKeyboard)
{
    SettingsWindowController controller(*this);
    controller.show();
    controller.window()->activateWindow();
    // Keyboard focus needs an active window; without the wait the tab stops could not be checked
    // reliably.
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    SettingsView &view = controller.view();
    for (const SettingsTab tab : allSettingsTabs) {
        SCOPED_TRACE(rawValue(tab).toStdString());
        // The pane has to be the current page first, as the widgets of the other pages are hidden
        // and take no focus.
        view.setCurrentIndex(static_cast<int>(tab));
        expectReadableTexts(*view.pane(tab));
        // Puts the focus back on the tab bar, so that no pane starts from where the check of the
        // previous one left it.
        view.tabBar()->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(invisibleTabStops(), QStringList {});
    }
}

TEST_F(SettingsWindowTest, OpensOnTheTabShownLast)
{
    SettingsWindowController controller(*this);
    SettingsView &view = controller.view();
    controller.show();
    EXPECT_EQ(view.currentIndex(), static_cast<int>(SettingsTab::general)) << "first show without a tab";

    // The user picks Sync, closes the window and opens it again without a tab.
    view.setCurrentIndex(static_cast<int>(SettingsTab::sync));
    EXPECT_EQ(controller.navigation().tab(), SettingsTab::sync);
    // Closing hides the window but must not delete it: the same window and view are used again
    // below.
    EXPECT_TRUE(controller.window()->close());
    EXPECT_FALSE(controller.window()->isVisible());
    controller.show();
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_EQ(view.currentIndex(), static_cast<int>(SettingsTab::sync));

    // The same tab again changes nothing; another tab switches the view.
    QSignalSpy changes(&controller.navigation(), &SettingsNavigation::tabChanged);
    QSignalSpy switches(&view, &QTabWidget::currentChanged);
    // Sync is both the current tab and the one asked for, so neither the navigation nor the view
    // may signal.
    controller.show(SettingsTab::sync);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(switches.count(), 0);
    controller.show(SettingsTab::acknowledgements);
    EXPECT_EQ(view.currentIndex(), static_cast<int>(SettingsTab::acknowledgements));
    // One signal, not two: the view's own switch reports a tab that the navigation already holds,
    // and that is no change.
    EXPECT_EQ(changes.count(), 1);
}

TEST(AcknowledgementsView, ShowsTheBundledNoticesAsSelectablePlainText)
{
    const QString notices = AcknowledgementsView::noticesText();
    // Searched with their heading marks, as the text is kept as raw Markdown.
    for (const char *component : {"## Qt 6", "## SQLite", "## libsodium", "## libxcb", "### LGPL-3"})
        EXPECT_TRUE(notices.contains(QLatin1String(component))) << component;

    AcknowledgementsView view;
    QPlainTextEdit *text = view.textView();
    EXPECT_EQ(text->toPlainText(), notices) << "shown as written: Markdown is not rendered";
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST(AcknowledgementsView, CaptionSizedMonospaceKeepsTheFilesOwnLines)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("THIRD_PARTY_NOTICES.md"));
    // The first line has 240 characters. At a width of 560 pixels that leaves about 2.3 pixels for
    // each, so it would wrap if wrapping were on.
    writeFile(path, QByteArray("words ").repeated(40) + "\nshort\n");
    AcknowledgementsView view(path);
    view.resize(560, 420);
    view.show();
    // QFontInfo describes the font really in use, which can differ from the one asked for.
    const QFontInfo shown(view.textView()->font());
    EXPECT_TRUE(shown.fixedPitch());
    EXPECT_NEAR(shown.pointSizeF(), view.font().pointSizeF() * AcknowledgementsView::captionScale, 0.5);
    const QTextDocument *document = view.textView()->document();
    // The long line, "short", and the empty block after the last line break.
    ASSERT_EQ(document->blockCount(), 3);
    EXPECT_EQ(document->firstBlock().layout()->lineCount(), 1) << "a long line is not wrapped again";
}

TEST(AcknowledgementsView, FallsBackToOneLineAndRereadsWhenShown)
{
    QTemporaryDir folder;
    const QString fallback = QStringLiteral("Lumivane uses libxcb (MIT) and libsodium (ISC).");
    const QString path = folder.filePath(QStringLiteral("THIRD_PARTY_NOTICES.md"));
    EXPECT_EQ(AcknowledgementsView::noticesText(path), fallback) << "missing";
    // The byte C3 opens a two-byte UTF-8 character and nothing follows it, so the text cannot be
    // decoded. The fallback has to replace the whole text, not just the bad byte.
    writeFile(path, QByteArray("caf\xc3", 4));
    EXPECT_EQ(AcknowledgementsView::noticesText(path), fallback) << "not valid UTF-8";
    EXPECT_EQ(AcknowledgementsView::noticesText(folder.path()), fallback) << "not a file";

    writeFile(path, "first");
    AcknowledgementsView view(path);
    view.show();
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("first"));
    // This time C3 is followed by A9, which completes the character, so the file is valid and must
    // not give the fallback.
    writeFile(path, "caf\xc3\xa9");
    // The pane has to be hidden first, because the file is read again when the pane is shown, not
    // when the file changes.
    view.hide();
    view.show();
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("caf\u00e9"));
}

} // namespace
