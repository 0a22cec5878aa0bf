/*
 * Checks, against a private Xvfb server, whether a key combination is seen as taken by another X
 * client and whether XTest is reported as available. The grab test plays the other program itself
 * over a raw xcb connection: it looks up the keycode, grabs it, asks the probe, and disconnects.
 * Tests that need the server are skipped where it cannot run.
 */
#include "platform/keyboard/X11KeyGrabProbe.h"
#include "platform/keyboard/XTestAccessibilityTrust.h"
#include "privacy/XvfbServer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

constexpr Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

TEST(KeyGrabProbe, ReportsACombinationOnlyWhileAnotherClientHoldsIt)
{
    XvfbServer server;
    if (!server.isRunning())
        GTEST_SKIP() << "no Xvfb";
    X11KeyGrabProbe probe(server.name());
    EXPECT_FALSE(probe.isGrabbedElsewhere(ctrlAlt | Qt::Key_N));
    EXPECT_FALSE(probe.isGrabbedElsewhere(ctrlAlt | Qt::Key_N)) << "the probe gives its own grab back";

    // Another program takes Ctrl+Alt+N, only in its Num Lock variant.
    xcb_connection_t *other = xcb_connect(server.name().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_setup_t *setup = xcb_get_setup(other);
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(other,
        xcb_get_keyboard_mapping(
            other, setup->min_keycode, uint8_t(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    ASSERT_TRUE(mapping);
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    xcb_keycode_t keycode = 0;
    // The table holds keysyms_per_keycode entries for each keycode, starting at min_keycode. With
    // 7 entries per key and a minimum of 8, index 322 is row 46 and so keycode 54. Zero can mean
    // "not found yet" because X keycodes start at 8.
    for (int i = 0; keycode == 0; ++i) {
        if (keysyms[i] == 'n')
            keycode = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
    }
    // The keysyms point into this reply, so it is freed only after the search.
    free(mapping);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    // Checking the request waits for the server's answer, so the grab is settled before the probe
    // asks over its own connection.
    free(xcb_request_check(other,
        xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2, keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));

    // Plain Ctrl+Alt+N is still free here, so the probe has to try the lock-key variants too.
    EXPECT_TRUE(probe.isGrabbedElsewhere(ctrlAlt | Qt::Key_N));
    EXPECT_FALSE(probe.isGrabbedElsewhere(ctrlAlt | Qt::Key_M));
    EXPECT_FALSE(probe.isGrabbedElsewhere(Qt::ControlModifier | Qt::Key_N)) << "other modifiers are free";
    xcb_disconnect(other);
    EXPECT_FALSE(probe.isGrabbedElsewhere(ctrlAlt | Qt::Key_N)) << "free again once the holder is gone";
}

TEST(KeyGrabProbe, KeysymsOfQtKeys)
{
    // Latin letters, digits and punctuation have their character code as keysym. Here 0 stands for
    // a key without one, where XcbKeyGrabber gives nullopt.
    const std::pair<Qt::Key, quint32> cases[] = {{Qt::Key_N, 'n'}, {Qt::Key_5, '5'}, {Qt::Key_Comma, ','},
        {Qt::Key_F1, 0xffbe}, {Qt::Key_F12, 0xffc9}, {Qt::Key_PageDown, 0xff56}, {Qt::Key_Escape, 0xff1b},
        {Qt::Key_VolumeUp, 0}};
    for (const auto &[key, keysym] : cases)
        EXPECT_EQ(X11KeyGrabProbe::keysym(key), keysym) << key;
}

TEST(AccessibilityTrust, TrustedWhereTheServerOffersXTest)
{
    XvfbServer server;
    if (!server.isRunning())
        GTEST_SKIP() << "no Xvfb";
    EXPECT_TRUE(XTestAccessibilityTrust(server.name()).isTrusted(false));
    EXPECT_FALSE(XTestAccessibilityTrust(QByteArray(":9999")).isTrusted(true)) << "no server, no trust";
    // A probe without a connection answers "not grabbed" and does not fail.
    EXPECT_FALSE(X11KeyGrabProbe(QByteArray(":9999")).isGrabbedElsewhere(ctrlAlt | Qt::Key_N));
}

} // namespace
