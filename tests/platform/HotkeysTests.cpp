/*
 * Covers global hotkeys from the stored text down to X11 key codes. GlobalHotkeys is driven with
 * an in-memory preference store and a fake grabber: a test changes shortcuts or handlers,
 * simulates a key press, and looks at what is held, stored and announced. A key is taken only once
 * its name has a handler, so the order of registering and pressing matters. The remaining tests
 * feed KeyRepeatFilter with made-up event batches and check the static translation from Qt keys to
 * keysyms and modifier masks, without an X server.
 */
#include "platform/hotkeys/GlobalHotkeys.h"
#include "platform/hotkeys/HotkeyPreferences.h"
#include "platform/hotkeys/KeyRepeatFilter.h"
#include "platform/hotkeys/XcbKeyGrabber.h"
#include "support/FakeKeyGrabber.h"

#include <QMap>
#include <QSignalSpy>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

// Keeps preferences in a public map, so tests can plant or inspect entries directly.
class MemoryPreferences final : public HotkeyPreferences {
public:
    std::optional<QString> text(const QString &key) const override
    {
        // An absent key must stay distinct from a stored empty text: absence means the default
        // applies, while an empty text is still a stored choice.
        return stored.contains(key) ? std::optional(stored.value(key)) : std::nullopt;
    }
    void setText(const QString &key, const QString &value) override { stored.insert(key, value); }
    void remove(const QString &key) override { stored.remove(key); }

    QMap<QString, QString> stored;
};

const QKeyCombination ctrlAltN(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N);
const QKeyCombination ctrlAltH(Qt::ControlModifier | Qt::AltModifier, Qt::Key_H);
const QKeyCombination metaF5(Qt::MetaModifier, Qt::Key_F5);

class GlobalHotkeysTest : public ::testing::Test {
protected:
    // Both names get a default but no handler, so every test starts with no key held.
    GlobalHotkeysTest()
    {
        hotkeys.define(QStringLiteral("newNote"), ctrlAltN);
        hotkeys.define(QStringLiteral("toggleNotes"), ctrlAltH);
    }

    MemoryPreferences preferences;
    FakeKeyGrabber grabber;
    // Declared last because it keeps using the store and the grabber: it is built after them and
    // destroyed before them.
    GlobalHotkeys hotkeys {preferences, grabber};
};

TEST_F(GlobalHotkeysTest, NamesWithHandlersHoldTheirCombinationAndHearPressAndRelease)
{
    EXPECT_TRUE(grabber.held.isEmpty()) << "a name without a handler takes no key";
    QStringList heard;
    hotkeys.onKeyDown(QStringLiteral("newNote"), [&] { heard << QStringLiteral("down"); });
    hotkeys.onKeyUp(QStringLiteral("newNote"), [&] { heard << QStringLiteral("up"); });
    // Two handlers on one name share a single grab.
    EXPECT_EQ(grabber.held.size(), 1);
    // The fake's press() delivers a press and a release, and returns whether the combination was
    // held at all.
    EXPECT_TRUE(grabber.press(ctrlAltN));
    EXPECT_EQ(heard, (QStringList {QStringLiteral("down"), QStringLiteral("up")}));
    EXPECT_FALSE(grabber.press(ctrlAltH));
}

TEST_F(GlobalHotkeysTest, RecordedClearedAndResetCombinationsAreStoredUnderTheNameAndFollowed)
{
    const QString name = QStringLiteral("newNote");
    int pressed = 0;
    hotkeys.onKeyDown(name, [&] { ++pressed; });
    QStringList changes;
    QObject::connect(&hotkeys, &GlobalHotkeys::shortcutChanged, [&](const QString &n) { changes << n; });

    hotkeys.setShortcut(name, metaF5);
    EXPECT_EQ(preferences.stored.value(name), QStringLiteral("Meta+F5"));
    // Moving the shortcut gives the old combination back.
    EXPECT_FALSE(grabber.press(ctrlAltN));
    EXPECT_TRUE(grabber.press(metaF5));

    hotkeys.setShortcut(name, std::nullopt);
    EXPECT_EQ(preferences.stored.value(name), QString());
    EXPECT_EQ(hotkeys.shortcut(name), std::nullopt);
    EXPECT_TRUE(grabber.held.isEmpty());

    // Reset removes the stored entry so the default answers again. A name that was never defined
    // is passed over.
    hotkeys.reset({name, QStringLiteral("toggleNotes"), QStringLiteral("unknown")});
    EXPECT_FALSE(preferences.stored.contains(name));
    EXPECT_EQ(hotkeys.shortcut(name), ctrlAltN);
    EXPECT_TRUE(grabber.press(ctrlAltN));
    // One press came through Meta+F5 and one through the restored Ctrl+Alt+N. The refused press in
    // between called no handler.
    EXPECT_EQ(pressed, 2);
    // toggleNotes kept its default all along: no change to announce.
    EXPECT_EQ(changes, QStringList(3, name));
}

TEST_F(GlobalHotkeysTest, StoredTextsReadAsTheUserLeftThem)
{
    struct Case {
        const char *stored;
        std::optional<QKeyCombination> expected;
    };
    // Text that is no key, or a sequence of two combinations such as Ctrl+A, Ctrl+B, falls back to
    // the default given to define().
    const Case cases[] = {
        {"Ctrl+Shift+K", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K)},
        {"", std::nullopt},
        {"not a key at all", ctrlAltN},
        {"Ctrl+A, Ctrl+B", ctrlAltN},
    };
    for (const Case &c : cases) {
        // Written behind the back of hotkeys, so shortcut() has to read the store on each call and
        // not remember an earlier answer.
        preferences.stored.insert(QStringLiteral("newNote"), QString::fromUtf8(c.stored));
        EXPECT_EQ(hotkeys.shortcut(QStringLiteral("newNote")), c.expected) << c.stored;
    }
}

TEST_F(GlobalHotkeysTest, CombinationHeldByAnotherApplicationIsReportedAndTheOthersStillWork)
{
    // Set before the handlers are registered, since registering is what tries to take the key.
    grabber.takenElsewhere.insert(ctrlAltN);
    int toggled = 0;
    hotkeys.onKeyDown(QStringLiteral("newNote"), [] {});
    hotkeys.onKeyDown(QStringLiteral("toggleNotes"), [&] { ++toggled; });
    EXPECT_EQ(hotkeys.failure(QStringLiteral("newNote")), HotkeyError::takenByAnotherApplication);
    EXPECT_EQ(hotkeys.failure(QStringLiteral("toggleNotes")), std::nullopt);
    EXPECT_TRUE(grabber.press(ctrlAltH));
    EXPECT_EQ(toggled, 1);

    // Another combination is free again.
    hotkeys.setShortcut(QStringLiteral("newNote"), metaF5);
    // The new combination is grabbed at once, and success clears the failure recorded for the
    // name.
    EXPECT_EQ(hotkeys.failure(QStringLiteral("newNote")), std::nullopt);
    EXPECT_EQ(message(HotkeyError::takenByAnotherApplication),
        QStringLiteral("Another application already uses this key combination."));
}

TEST(KeyRepeatFilterTest, OnlyTheFirstPressAndTheFinalReleaseOfAHeldKeyAreReal)
{
    using Event = KeyRepeatFilter::KeyEvent;
    const auto press = [](quint8 key, quint32 time) { return Event {Event::Kind::press, key, time}; };
    const auto release = [](quint8 key, quint32 time) { return Event {Event::Kind::release, key, time}; };
    struct Case {
        const char *what;
        // Each inner list is what one read delivered. The filter sees them one after another and
        // carries its state across them.
        QList<QList<Event>> reads;
        QList<Event> expected;
    };
    // A release and a press of the same key at the same time are one repeat and both vanish: of
    // 10, 500/500, 530/530 and 800 only the press at 10 and the release at 800 remain. A gap of
    // one, 20 to 21, already makes two real presses. Equal times on different keys, 54 and 57 at
    // 50, are not joined.
    const Case cases[] = {
        {"a tap", {{press(54, 10), release(54, 90)}}, {press(54, 10), release(54, 90)}},
        {"held: repeats as release and press at one moment",
            {{press(54, 10), release(54, 500), press(54, 500), release(54, 530), press(54, 530)},
                {release(54, 800)}},
            {press(54, 10), release(54, 800)}},
        {"held with detectable repeat: presses only",
            {{press(54, 10), press(54, 500), press(54, 530)}, {release(54, 700)}},
            {press(54, 10), release(54, 700)}},
        {"pressed again quickly is two presses",
            {{press(54, 10), release(54, 20), press(54, 21), release(54, 40)}},
            {press(54, 10), release(54, 20), press(54, 21), release(54, 40)}},
        {"a release of another key between does not join them",
            {{press(54, 10), release(54, 50), press(57, 50)}},
            {press(54, 10), release(54, 50), press(57, 50)}},
        {"a release without its press is dropped", {{release(54, 10)}}, {}},
    };
    for (const Case &c : cases) {
        // A new filter for each case, because it remembers which keys are down: that is how it
        // drops a press of a key already held and a release whose press it never saw.
        KeyRepeatFilter filter;
        QList<Event> real;
        for (const QList<Event> &read : c.reads)
            real.append(filter.filter(read));
        EXPECT_EQ(real, c.expected) << c.what;
    }
}

TEST(XcbKeyGrabberTest, KeysAndModifiersOfQtBecomeX11Keysyms)
{
    struct Case {
        Qt::Key key;
        std::optional<quint32> keysym;
    };
    // Letters map to the lowercase keysym, as Shift travels in the modifier mask. A key without a
    // mapping gives nullopt.
    const Case cases[] = {
        {Qt::Key_N, XK_n},
        {Qt::Key_7, XK_7},
        {Qt::Key_Comma, XK_comma},
        {Qt::Key_Adiaeresis, XK_adiaeresis},
        {Qt::Key_F12, XK_F12},
        {Qt::Key_PageDown, XK_Page_Down},
        {Qt::Key_Space, XK_space},
        {Qt::Key_VolumeUp, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XcbKeyGrabber::keysym(c.key), c.keysym) << c.key;
    EXPECT_EQ(XcbKeyGrabber::modifierMask(Qt::ControlModifier | Qt::AltModifier), 0x4 | 0x8);
    // Shift is 0x1 and Meta is Mod4, 0x40, which makes 0x41. The keypad flag adds no bit.
    EXPECT_EQ(
        XcbKeyGrabber::modifierMask(Qt::ShiftModifier | Qt::MetaModifier | Qt::KeypadModifier), 0x1 | 0x40);
}

} // namespace
