/*
 * Checks how the selected text of another application is fetched: a copy key press is sent, the
 * clipboard is read, and its earlier content is put back. Both the clipboard and the key press are
 * fakes, and `onCopy` plays the other application's answer to the key.
 */
#include "app/SelectionCapture.h"
#include "support/FakeCopyKeystroke.h"
#include "support/FakePasteboard.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Two formats, so that putting back the text alone would be noticed.
const PasteboardSnapshot twoFormats {{{QStringLiteral("text/plain"), "kept text"},
    {QStringLiteral("application/x-lumivane-check"), "kept bytes"}}};
const PasteboardSnapshot imageOnly {{{QStringLiteral("image/png"), "png bytes"}}};

class SelectionCaptureTest : public ::testing::Test {
protected:
    // Runs one capture to its end and returns its answer.
    std::optional<QString> capture()
    {
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // text. One level could not tell "no text" from "no answer yet".
        std::optional<std::optional<QString>> answer;
        selection.captureSelectionByCopying([&](EditorPasteboard::Text text) { answer = text.text; });
        const bool answered = QTest::qWaitFor([&] { return answer.has_value(); }, 10000);
        EXPECT_TRUE(answered);
        return answered ? *answer : std::nullopt;
    }

    FakePasteboard pasteboard;
    FakeCopyKeystroke keystroke;
    // Declared after the two fakes it is built from, as members are set up in order.
    SelectionCapture selection {pasteboard, keystroke, {1ms, 25}};
};

TEST_F(SelectionCaptureTest, CopiedTextIsReturnedAndTheClipboardPutBackAsItWas)
{
    struct Case {
        const char *what;
        PasteboardSnapshot before;
        PasteboardSnapshot copied;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"two formats before", twoFormats, {{{QStringLiteral("text/plain"), "selected"}}},
            QStringLiteral("selected")},
        {"empty before: ends empty", {}, {{{QStringLiteral("text/plain"), "selected"}}},
            QStringLiteral("selected")},
        {"copied content without plain text", twoFormats, imageOnly, std::nullopt},
    };
    for (const Case &c : cases) {
        pasteboard.set(c.before);
        keystroke.onCopy = [&] { pasteboard.set(c.copied); };
        EXPECT_EQ(capture(), c.text) << c.what;
        EXPECT_EQ(pasteboard.snapshot(), c.before) << c.what;
    }
}

TEST_F(SelectionCaptureTest, NothingCopiedOrNoCopyPossibleLeavesTheClipboardUntouched)
{
    pasteboard.set(twoFormats);
    const int changes = pasteboard.changeCount();
    // `onCopy` is not set, so the key is pressed but the clipboard does not change.
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(keystroke.presses, 1);

    keystroke.canPost = false;
    EXPECT_EQ(capture(), std::nullopt);
    // The count shows more than equal content does: even writing the same content back would have
    // raised it.
    EXPECT_EQ(pasteboard.changeCount(), changes);
    EXPECT_EQ(pasteboard.snapshot(), twoFormats);
}

TEST_F(SelectionCaptureTest, AnApplicationSlowToCopyIsWaitedForWhileEventsRun)
{
    pasteboard.set(twoFormats);
    // The copy arrives as an event, some ticks after the key press.
    keystroke.onCopy = [&] { QTimer::singleShot(8ms, [&] { pasteboard.setText(QStringLiteral("late")); }); };
    // The copy comes from a timer, so it can arrive only if the wait lets events run; a blocking
    // wait would end without the text.
    EXPECT_EQ(capture(), QStringLiteral("late"));
    EXPECT_EQ(pasteboard.snapshot(), twoFormats);
}

} // namespace
