#include "platform/hotkeys/XTestCopyKeystroke.h"
#include "platform/hotkeys/XcbKeyGrabber.h"
#include "platform/pasteboard/ClipboardPasteboard.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int patience = 60000;
const QKeyCombination ctrlAltN(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N);

void xdotool(const QStringList &arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << arguments.join(u' ').toStdString();
}

// One grab heard through a press and a release of its keys.
void expectHeard(XcbKeyGrabber &grabber, int id, const QString &keys)
{
    QSignalSpy down(&grabber, &KeyGrabber::keyDown);
    QSignalSpy up(&grabber, &KeyGrabber::keyUp);
    xdotool({QStringLiteral("key"), keys});
    ASSERT_TRUE(up.count() > 0 || up.wait(patience)) << keys.toStdString();
    ASSERT_EQ(down.count(), 1) << keys.toStdString();
    EXPECT_EQ(down.front().front().toInt(), id);
    EXPECT_EQ(up.front().front().toInt(), id);
}

TEST(X11KeyGrabTest, ACombinationIsHeardWithAnyLockOnAndRefusedToASecondClient)
{
    XcbKeyGrabber grabber;
    ASSERT_EQ(grabber.grab(7, ctrlAltN), std::nullopt);
    expectHeard(grabber, 7, QStringLiteral("ctrl+alt+n"));
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    expectHeard(grabber, 7, QStringLiteral("ctrl+alt+n"));
    xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")});
    expectHeard(grabber, 7, QStringLiteral("ctrl+alt+n"));

    XcbKeyGrabber other;
    EXPECT_EQ(other.grab(1, ctrlAltN), HotkeyError::takenByAnotherApplication);
    EXPECT_EQ(other.grab(2, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_H)), std::nullopt);
    EXPECT_EQ(
        other.grab(3, QKeyCombination(Qt::ControlModifier, Qt::Key_VolumeUp)), HotkeyError::unsupportedKey);
    expectHeard(grabber, 7, QStringLiteral("ctrl+alt+n"));
    expectHeard(other, 2, QStringLiteral("ctrl+alt+h"));

    // Given up, the combination is free for the other client.
    grabber.ungrab(7);
    EXPECT_EQ(other.grab(1, ctrlAltN), std::nullopt);

    // Keys that arrive while a new grab waits for the server are not lost on the way.
    QSignalSpy down(&other, &KeyGrabber::keyDown);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+n")});
    EXPECT_EQ(other.grab(4, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T)), std::nullopt);
    ASSERT_TRUE(down.count() > 0 || down.wait(patience));
    EXPECT_EQ(down.front().front().toInt(), 1);
}

TEST(X11KeyGrabTest, AKeyHeldWhileTheMappingChangesStillEndsItsHotkeyAndTheGrabFollowsTheLayout)
{
    XcbKeyGrabber grabber;
    ASSERT_EQ(grabber.grab(3, ctrlAltN), std::nullopt);
    QSignalSpy down(&grabber, &KeyGrabber::keyDown);
    QSignalSpy up(&grabber, &KeyGrabber::keyUp);
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+n")});
    ASSERT_TRUE(down.wait(patience));
    // Another layout while the keys are down: the server announces a new mapping. Taken in
    // before setxkbmap ends, so that xdotool reads the new one: the key held down is B there.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-synch"), QStringLiteral("dvorak")}),
        0);
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+b")});
    ASSERT_TRUE(up.wait(patience));
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(up.front().front().toInt(), 3);

    // N now sits elsewhere; the hotkey moved with it.
    expectHeard(grabber, 3, QStringLiteral("ctrl+alt+n"));
}

// A line edit with its text selected and the keyboard, as the application in front.
class SelectedText : public ::testing::Test {
protected:
    void SetUp() override
    {
        edit.setText(QStringLiteral("copied words"));
        edit.show();
        edit.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit, patience));
        edit.setFocus();
        edit.selectAll();
    }

    QLineEdit edit;
    XTestCopyKeystroke keystroke;
};

TEST_F(SelectedText, CopyIsPressedWithModifiersStillHeldAndFindsTheCKeyOfTheLayout)
{
    ASSERT_TRUE(keystroke.isTrusted());
    EXPECT_EQ(keystroke.keyCode(u'c'), XTestCopyKeystroke::fallbackKeycode);
    EXPECT_EQ(keystroke.keyCode(u'\u0416'), std::nullopt);

    // The user's hand still on Alt and Shift from the hotkey.
    xdotool({QStringLiteral("keydown"), QStringLiteral("alt+shift")});
    QSignalSpy changed(QApplication::clipboard(), &QClipboard::dataChanged);
    ASSERT_TRUE(keystroke.postCopyKeystroke());
    ASSERT_TRUE(changed.wait(patience));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied words"));

    // Where the layout types "c" on another key, that key is pressed.
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("dvorak")}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(keystroke.keyCode(u'c') != XTestCopyKeystroke::fallbackKeycode, patience);
    edit.setText(QStringLiteral("dvorak words"));
    edit.selectAll();
    ASSERT_TRUE(keystroke.postCopyKeystroke());
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), QStringLiteral("dvorak words"), patience);
}

TEST(X11PasteboardTest, ASnapshotPutsBackEveryFormatAndAnEmptyOneEmptiesTheClipboard)
{
    ClipboardPasteboard pasteboard(*QApplication::clipboard());
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), "kept text");
    data->setData(QStringLiteral("application/x-lumivane-check"), "kept bytes");
    QApplication::clipboard()->setMimeData(data);
    const int count = pasteboard.changeCount();
    const PasteboardSnapshot snapshot = pasteboard.snapshot();
    EXPECT_EQ(snapshot.formats,
        (QList<QPair<QString, QByteArray>> {{QStringLiteral("text/plain"), "kept text"},
            {QStringLiteral("application/x-lumivane-check"), "kept bytes"}}));

    QApplication::clipboard()->setText(QStringLiteral("something else"));
    EXPECT_EQ(pasteboard.content()->read(QStringLiteral("text/plain"), 1024).data, "something else");
    pasteboard.restore(snapshot);
    EXPECT_EQ(pasteboard.snapshot(), snapshot);
    EXPECT_EQ(pasteboard.changeCount(), count + 2);

    pasteboard.restore({});
    EXPECT_TRUE(pasteboard.snapshot().isEmpty());
    EXPECT_FALSE(pasteboard.content()->hasFormat(QStringLiteral("text/plain")));
}

} // namespace
