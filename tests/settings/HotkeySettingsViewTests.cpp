/*
 * Types key combinations into the recorders of the hotkey pane and checks what is stored, what the
 * field shows and which warning appears. The fixture joins the pane to the host's settings,
 * hotkeys and accessibility trust, and the tests steer it through the fakes behind them, such as
 * the set of combinations other programs hold. Recording goes through one helper that clicks a
 * recorder's field and sends it a key. The capture tests follow the trust state, which the pane
 * has to read again when the switch is turned on and when the application becomes active. The last
 * test leaves the widgets aside and checks how hotkeys are read from and written to the defaults.
 */
#include "SettingsTestHost.h"
#include "settings/HotkeyRecorder.h"
#include "settings/HotkeySettingsView.h"
#include "shell/UserDefaults.h"
#include "support/ShownTexts.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The modifiers shared by the defaults of all four hotkeys.
constexpr Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

class HotkeyPaneTest : public SettingsTestHost {
protected:
    // A recorder's object name is the name of its hotkey, so one string serves for the widget, for
    // HotkeyShortcuts and as the key in the defaults.
    HotkeyRecorder *recorder(const QString &name) const
    {
        auto *found = view.findChild<HotkeyRecorder *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QString fieldText(const QString &name) const
    {
        return recorder(name)->findChild<QPushButton *>(QStringLiteral("field"))->text();
    }
    // Clicks the recorder's field and types one key with modifiers into it.
    void record(const QString &name, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        auto *field = recorder(name)->findChild<QPushButton *>(QStringLiteral("field"));
        field->click();
        // A failure here returns from record() but not from the test that called it. The key is
        // then not sent to a field that is not listening.
        ASSERT_TRUE(recorder(name)->isRecording());
        QTest::keyClick(field, key, modifiers);
    }
    bool shows(const char *name) const
    {
        return view.findChild<QWidget *>(QString::fromLatin1(name))->isVisibleTo(&view);
    }
    void toggleCapture() { view.findChild<QCheckBox *>(QStringLiteral("captureUsesAccessibility"))->click(); }

    // Holds on to services owned by the base class, which are built before it and outlive it.
    HotkeySettingsView view {*m_settings, m_services.hotkeys, m_services.trust};
};

TEST_F(HotkeyPaneTest, RecordersShowTheStoredCombinationsInTheirOrder)
{
    const QStringList labels {QStringLiteral("newNote"), QStringLiteral("toggleNotes"),
        QStringLiteral("toggleClickThrough"), QStringLiteral("captureSelection")};
    // findChildren lists children in the order of the object tree, so this checks the order of the
    // recorders in the tree rather than their coordinates.
    const QList<HotkeyRecorder *> recorders = view.findChildren<HotkeyRecorder *>();
    // Fatal, because the loop below indexes the list from 0 to 3.
    ASSERT_EQ(recorders.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recorders[i]->objectName(), labels[i]);
    EXPECT_EQ(fieldText(HotkeyShortcuts::newNote),
        QKeySequence(ctrlAlt | Qt::Key_N).toString(QKeySequence::NativeText));
}

TEST_F(HotkeyPaneTest, RecorderTakesOnlyCombinationsWithAModifierNoOtherProgramHolds)
{
    view.show();
    m_services.grabber.takenElsewhere.insert(ctrlAlt | Qt::Key_P);
    // The rows build on each other, as they use the same recorder. The first stores Ctrl+Alt+K and
    // the second replaces it with Super+F5; the three refusals and Escape then have to leave
    // Super+F5 in place, until Backspace clears it. A row moved elsewhere needs a new expected
    // value.
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // nullopt means that the hotkey has no combination.
        std::optional<QKeyCombination> stored;
        // A part of the expected warning; empty means that there must be no warning.
        const char *warning;
    } cases[] = {
        {"Ctrl+Alt+K is taken", Qt::Key_K, ctrlAlt, ctrlAlt | Qt::Key_K, ""},
        {"Super+F5 is taken", Qt::Key_F5, Qt::MetaModifier, Qt::MetaModifier | Qt::Key_F5, ""},
        {"a plain key would eat typing", Qt::Key_J, Qt::NoModifier, Qt::MetaModifier | Qt::Key_F5,
            "Use Ctrl, Alt or Super with the key."},
        {"Shift alone is no modifier", Qt::Key_J, Qt::ShiftModifier, Qt::MetaModifier | Qt::Key_F5,
            "Use Ctrl, Alt or Super with the key."},
        {"another program holds Ctrl+Alt+P", Qt::Key_P, ctrlAlt, Qt::MetaModifier | Qt::Key_F5,
            "is already used by another program."},
        {"Escape cancels and takes the last refusal's warning along", Qt::Key_Escape, Qt::NoModifier,
            Qt::MetaModifier | Qt::Key_F5, ""},
        {"Backspace clears", Qt::Key_Backspace, Qt::NoModifier, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        record(HotkeyShortcuts::toggleNotes, c.key, c.modifiers);
        EXPECT_EQ(m_services.hotkeys.shortcut(HotkeyShortcuts::toggleNotes), c.stored);
        // Read before the Escape further down, which ends the recording and takes the warning with
        // it.
        const QString warning = recorder(HotkeyShortcuts::toggleNotes)->warning();
        // Emptiness is compared separately because contains("") is true for every string, so the
        // next check alone would let an unexpected warning through.
        EXPECT_EQ(warning.isEmpty(), *c.warning == 0) << warning.toStdString();
        EXPECT_TRUE(warning.contains(QString::fromLatin1(c.warning))) << warning.toStdString();
        // A rejected key leaves the recorder listening; anything else ends the recording.
        if (recorder(HotkeyShortcuts::toggleNotes)->isRecording())
            QTest::keyClick(
                recorder(HotkeyShortcuts::toggleNotes)->findChild<QPushButton *>(), Qt::Key_Escape);
        // After the recording the field has to show what is stored, not the key that was refused.
        EXPECT_EQ(fieldText(HotkeyShortcuts::toggleNotes),
            c.stored ? HotkeyShortcuts::text(c.stored) : QStringLiteral("Record Shortcut"));
    }
}

TEST_F(HotkeyPaneTest, AWarningGoesOnceTheRecorderShowsItsCombinationAgain)
{
    m_services.grabber.takenElsewhere.insert(ctrlAlt | Qt::Key_P);
    // Each row first provokes a warning and then leaves the recorder in a different way: by
    // Escape, by moving the focus, or by hiding the pane.
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void(HotkeySettingsView &)> leave;
    } cases[] = {
        {"a plain key, then Escape", Qt::Key_K, Qt::NoModifier,
            [](HotkeySettingsView &pane) { QTest::keyClick(pane.focusWidget(), Qt::Key_Escape); }},
        {"a plain key, then the focus moves on", Qt::Key_K, Qt::NoModifier,
            [](HotkeySettingsView &pane) {
                // The focus moves to a widget outside the recorder, which has to end the recording
                // as Escape does.
                pane.findChild<QCheckBox *>(QStringLiteral("captureUsesAccessibility"))->setFocus();
            }},
        {"a refused combination, then Settings closed and opened", Qt::Key_P, ctrlAlt,
            [](HotkeySettingsView &pane) {
                // The refused combination left the recorder listening, so closing the pane has to
                // end the recording too; the checks run after it is shown again.
                pane.hide();
                pane.show();
            }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        view.show();
        // Focus changes reach widgets in the active window, so the rows that rely on the focus
        // have to wait for activation.
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        record(HotkeyShortcuts::newNote, c.key, c.modifiers);
        // Without a warning at this point, the last check of the loop would pass without showing
        // anything.
        ASSERT_FALSE(recorder(HotkeyShortcuts::newNote)->warning().isEmpty());
        c.leave(view);
        EXPECT_FALSE(recorder(HotkeyShortcuts::newNote)->isRecording());
        // Neither a plain K nor the held Ctrl+Alt+P may be stored, so the default Ctrl+Alt+N is
        // back in every round.
        EXPECT_EQ(fieldText(HotkeyShortcuts::newNote), HotkeyShortcuts::text(ctrlAlt | Qt::Key_N));
        EXPECT_EQ(recorder(HotkeyShortcuts::newNote)->warning(), QString());
    }
}

TEST_F(HotkeyPaneTest, WarningsAndTheCaptureStateReadOnThePane)
{
    m_settings->setCaptureUsesAccessibility(true);
    view.show();
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted);
        // Set before the signal, since the pane reads the trust while handling it. The fake does
        // not announce the change itself.
        m_services.trust.trusted = trusted;
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // A plain K is refused, which puts the warning on the pane while its texts are checked.
        record(HotkeyShortcuts::newNote, Qt::Key_K, Qt::NoModifier);
        expectReadableTexts(view,
            {QStringLiteral("Use Ctrl, Alt or Super with the key."),
                trusted ? QStringLiteral("Lumivane can press keys in other apps")
                        : QStringLiteral("This display does not let Lumivane press keys in other apps")});
    }
}

TEST_F(HotkeyPaneTest, RestoreBringsBackTheDefaultsOfAllFourHotkeys)
{
    for (const QString &name : HotkeyShortcuts::allNames())
        m_services.hotkeys.setShortcut(name, Qt::MetaModifier | Qt::Key_F1);
    // Three hotkeys hold another combination and this one holds none, so restoring has to replace
    // values as well as fill in a cleared one.
    m_services.hotkeys.setShortcut(HotkeyShortcuts::captureSelection, std::nullopt);
    view.findChild<QPushButton *>(QStringLiteral("restoreDefaultHotkeys"))->click();
    const std::pair<QString, Qt::Key> defaults[]
        = {{HotkeyShortcuts::newNote, Qt::Key_N}, {HotkeyShortcuts::toggleNotes, Qt::Key_H},
            {HotkeyShortcuts::toggleClickThrough, Qt::Key_T}, {HotkeyShortcuts::captureSelection, Qt::Key_C}};
    for (const auto &[name, key] : defaults) {
        EXPECT_EQ(m_services.hotkeys.shortcut(name), ctrlAlt | key) << name.toStdString();
        // The fields are read as well as the hotkeys, since the recorders have to follow a change
        // that was not typed into them.
        EXPECT_EQ(fieldText(name), HotkeyShortcuts::text(ctrlAlt | key));
    }
}

TEST_F(HotkeyPaneTest, CaptureSwitchAsksWithThePromptOnlyWhenTurnedOnWithoutTrust)
{
    view.show();
    // Without trust, turning the switch on asks once and shows the refusal; with trust it asks
    // nothing and shows the permission.
    const struct {
        bool trusted;
        int prompts;
        bool allowedShown;
        bool notAllowedShown;
    } cases[] = {{false, 1, false, true}, {true, 0, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trusted);
        m_services.trust.trusted = c.trusted;
        // Both rows share one fake, so the count of the first would otherwise carry over into the
        // second.
        m_services.trust.prompts = 0;
        EXPECT_FALSE(shows("accessibilityAllowed") || shows("accessibilityNotAllowed"))
            << "off shows no status";
        toggleCapture();
        EXPECT_TRUE(m_settings->captureUsesAccessibility());
        EXPECT_TRUE(environment.defaults().boolean(QStringLiteral("captureUsesAccessibility")));
        EXPECT_EQ(m_services.trust.prompts, c.prompts);
        EXPECT_EQ(shows("accessibilityAllowed"), c.allowedShown);
        EXPECT_EQ(shows("accessibilityNotAllowed"), c.notAllowedShown);
        // Back to off, the state in which the next row expects to see no status and from which its
        // first toggle turns the switch on.
        toggleCapture();
        EXPECT_FALSE(m_settings->captureUsesAccessibility());
        EXPECT_EQ(m_services.trust.prompts, c.prompts) << "turning it off never prompts";
    }
}

TEST_F(HotkeyPaneTest, CaptureTextsSayWhatToDoOnLinuxWithACommandToCopy)
{
    m_settings->setCaptureUsesAccessibility(true);
    view.show();
    QStringList texts;
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        // Status labels that do not apply stay in the pane but are hidden, so their texts are left
        // out.
        if (label->isVisibleTo(&view))
            texts.append(label->text());
    }
    // A check box is not a QLabel, so the loop above does not pick up its text.
    texts.append(view.findChild<QCheckBox *>(QStringLiteral("captureUsesAccessibility"))->text());
    for (const QString &text : std::as_const(texts)) {
        // The comparison is case-sensitive: "Accessibility" is refused as a name, while the same
        // word in lower case would pass.
        for (const char *foreign : {"Accessibility", "D-Bus method", "permission"})
            EXPECT_FALSE(text.contains(QLatin1String(foreign))) << text.toStdString();
    }
    const auto *command = view.findChild<QLabel *>(QStringLiteral("newNoteCommand"));
    ASSERT_TRUE(command);
    // The space at the end of the prefix makes sure that the destination ends there and is not the
    // start of a longer name.
    EXPECT_TRUE(command->text().startsWith(QLatin1String("gdbus call --session --dest com.lumivane.app ")));
    EXPECT_TRUE(command->textInteractionFlags() & Qt::TextSelectableByMouse) << "to be copied";
}

TEST_F(HotkeyPaneTest, TrustGrantedElsewhereShowsWhenTheApplicationBecomesActive)
{
    // Turned on through the settings and not by a click, so that no prompt is due and the count
    // checked at the end has to be 0.
    m_settings->setCaptureUsesAccessibility(true);
    view.show();
    EXPECT_TRUE(shows("accessibilityNotAllowed"));
    m_services.trust.trusted = true;
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(shows("accessibilityAllowed"));
    EXPECT_FALSE(shows("accessibilityNotAllowed"));
    EXPECT_EQ(m_services.trust.prompts, 0);
}

TEST_F(HotkeyPaneTest, HandEditedTextsThatNameNoUsableCombinationReadAsTheDefault)
{
    // An empty text means a cleared hotkey and reads as none. The rest fall back to Ctrl+Alt+N:
    // "N" has no modifier, "Ctrl+Alt+K, Ctrl+X" is a sequence of two combinations, and "Ctrl+Alt"
    // has no key.
    const struct {
        const char *stored;
        std::optional<QKeyCombination> read;
    } cases[] = {
        {"Ctrl+Alt+K", ctrlAlt | Qt::Key_K},
        {"", std::nullopt},
        {"garbage!!", ctrlAlt | Qt::Key_N},
        {"N", ctrlAlt | Qt::Key_N},
        {"Ctrl+Alt+K, Ctrl+X", ctrlAlt | Qt::Key_N},
        {"Ctrl+Alt", ctrlAlt | Qt::Key_N},
    };
    for (const auto &c : cases) {
        // Written past setShortcut, the way an edit of the settings file would arrive.
        environment.defaults().setString(HotkeyShortcuts::newNote, QString::fromLatin1(c.stored));
        EXPECT_EQ(m_services.hotkeys.shortcut(HotkeyShortcuts::newNote), c.read) << c.stored;
    }
    m_services.hotkeys.setShortcut(
        HotkeyShortcuts::newNote, Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_F2);
    // Modifiers are flags without an order of their own, so this pins the order and the spelling
    // of the stored text: Meta, although the pane's messages say Super.
    EXPECT_EQ(environment.defaults().string(HotkeyShortcuts::newNote), QStringLiteral("Meta+Shift+F2"));
}

} // namespace
