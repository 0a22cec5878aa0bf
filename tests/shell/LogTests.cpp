/*
 * Checks the text, level and category of the application's log messages, and which levels are on
 * by default. capture() stands in for Qt's message handler and appends to the global `captured`,
 * which each check clears before it logs. The handler and the filter rules are process-wide state,
 * so the order is: set the rules, install the handler, log, then restore.
 */
#include "foundation/Log.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

struct Message {
    QtMsgType type;
    QString category;
    QString text;
};

// Global because a Qt message handler is a plain function and has no object in which to keep its
// results.
QList<Message> captured;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Copies the category into a QString, so the stored message does not depend on the context
    // after the handler returns.
    captured.append({type, QString::fromUtf8(context.category), text});
}

TEST(Log, MessagesCarryTheirCategoryLevelAndValue)
{
    struct Case {
        std::function<void()> log;
        QtMsgType type;
        const char *category;
        const char *text;
    };
    // The values show the formatting: 0.12345 is printed with three decimals as 0.123, and the
    // quotes and accent in the disk message must come through unchanged.
    const Case cases[] = {
        {[] { Log::launchFinished(0.12345); }, QtInfoMsg, "com.lumivane.app.app",
            "Launch finished in 0.123 s"},
        {[] { Log::startingWithSyncingPaused(); }, QtWarningMsg, "com.lumivane.app.app",
            "Starting with syncing paused after repeated unexpected quits"},
        {[] { Log::couldNotOpenStore(QStringLiteral("no such file")); }, QtCriticalMsg,
            "com.lumivane.app.store", "Could not open the note store: no such file"},
        {[] { Log::savingNotesFailed(QStringLiteral("disk full: “é”")); }, QtWarningMsg,
            "com.lumivane.app.store", "Saving notes failed: disk full: “é”"},
        {[] { Log::displayArrangementChanged(2); }, QtInfoMsg, "com.lumivane.app.windows",
            "Display arrangement changed: 2 display(s)"},
        {[] { Log::savingNoteToCloudFailed(-7); }, QtWarningMsg, "com.lumivane.app.sync",
            "Saving a note to the cloud failed: -7"},
        {[] { Log::remindersSyncFailed(QStringLiteral("denied")); }, QtWarningMsg,
            "com.lumivane.app.reminders", "Reminders sync failed: denied"},
        {[] { Log::sendingToAppleNotesFailed(); }, QtWarningMsg, "com.lumivane.app.applenotes",
            "Sending to Gnote failed"},
    };
    // Info lines are off by default, as the next test shows; without this rule the info cases
    // would capture nothing.
    QLoggingCategory::setFilterRules(QStringLiteral("com.lumivane.app.*.info=true"));
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    for (const Case &c : cases) {
        captured.clear();
        c.log();
        // Checked before captured[0] is read, which would be out of range had the message been
        // filtered out.
        ASSERT_EQ(captured.size(), 1) << c.text;
        EXPECT_EQ(captured[0].type, c.type) << c.text;
        EXPECT_EQ(captured[0].category, QLatin1String(c.category));
        // The expected texts hold UTF-8 bytes, so they are decoded as such; Latin-1 would garble
        // “é”. The categories are plain ASCII.
        EXPECT_EQ(captured[0].text, QString::fromUtf8(c.text));
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
}

// A user starting the application from a terminal sees its errors, not its progress.
TEST(Log, InfoLinesAreOffUnlessAskedForAndErrorsAreOn)
{
    // Clears the rules here too, so the result does not depend on which test ran before.
    QLoggingCategory::setFilterRules(QString());
    for (const QLoggingCategory *category :
        {&Log::store(), &Log::windows(), &Log::sync(), &Log::reminders(), &Log::applenotes(), &Log::app()}) {
        EXPECT_FALSE(category->isInfoEnabled()) << category->categoryName();
        EXPECT_FALSE(category->isDebugEnabled()) << category->categoryName();
        EXPECT_TRUE(category->isWarningEnabled()) << category->categoryName();
        EXPECT_TRUE(category->isCriticalEnabled()) << category->categoryName();
    }
    // The table test leaves its last message in the list, which would otherwise be counted here.
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    Log::launchFinished(0.5);
    Log::savingNotesFailed(QStringLiteral("disk full"));
    qInstallMessageHandler(previous);
    // Of the two calls, the info line is filtered out before it reaches the handler and just the
    // warning arrives.
    ASSERT_EQ(captured.size(), 1);
    EXPECT_EQ(captured[0].type, QtWarningMsg);
}

} // namespace
