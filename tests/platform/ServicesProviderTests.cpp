#include "platform/services/ServicesProvider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(ServicesProviderTest, OnlyTextWithMoreThanWhiteSpaceAndWithinTheLimitReachesTheHandler)
{
    QStringList handed;
    int handOvers = 0;
    ServicesProvider provider([&](const QStringList &texts, const ServicesProvider::Stored &stored) {
        handed << texts;
        ++handOvers;
        stored();
    });
    struct Case {
        QString text;
        std::optional<ServicesError> error;
    };
    const Case cases[] = {
        {QString(), ServicesError::noTextSelected},
        {QStringLiteral("  \n "), ServicesError::noTextSelected},
        {QStringLiteral("\t\r\n\u00a0\u2003"), ServicesError::noTextSelected},
        {QStringLiteral("  a word  "), std::nullopt},
        {QString(ServicesProvider::maximumLength, u'x'), std::nullopt},
        {QString(ServicesProvider::maximumLength + 1, u'x'), ServicesError::textTooLong},
    };
    for (const Case &c : cases)
        EXPECT_EQ(provider.newNoteFromSelection(c.text), c.error) << c.text.left(20).toStdString();
    EXPECT_TRUE(handed.isEmpty()) << "the note is made in a later turn of the event loop";
    QCoreApplication::processEvents();
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handOvers, 1) << "what arrives together is handed over together";
    EXPECT_EQ(handed.front(), QStringLiteral("  a word  ")) << "handed over unchanged";
    EXPECT_EQ(message(ServicesError::noTextSelected), QStringLiteral("There is no text selected."));
    EXPECT_EQ(
        dbusErrorName(ServicesError::textTooLong), QStringLiteral("com.lumivane.app.Error.TextTooLong"));
}

TEST(ServicesProviderTest, LongTextsArrivingTogetherBecomeNotesAboutTheLimitAtATimeEachAnsweredOnceMade)
{
    // Each text starts with its name, of five letters; what happened is logged in order.
    QStringList happened;
    const auto logged = [&happened](const char *what, const QString &text) {
        happened << QLatin1String(what) + text.left(5);
    };
    ServicesProvider provider([&](const QStringList &texts, const ServicesProvider::Stored &stored) {
        for (const QString &text : texts)
            logged("made ", text);
        stored();
    });
    const auto text
        = [](const char *name, qsizetype length) { return QLatin1String(name) + QString(length - 5, u'x'); };
    const qsizetype half = ServicesProvider::maximumLength / 2;
    const qsizetype whole = ServicesProvider::maximumLength;
    const QStringList arrived = {text("half1", half), text("short", 5), text("half2", half),
        text("whol1", whole), text("whol2", whole), text("half3", half), text("last.", 5)};
    for (const QString &one : arrived)
        ASSERT_EQ(
            provider.newNoteFromSelection(one, [&logged, one] { logged("answered ", one); }), std::nullopt);
    EXPECT_TRUE(happened.isEmpty()) << "no answer before the note is made";

    const QList<QStringList> turns = {
        {"made half1", "made short", "made half2", "answered half1", "answered short", "answered half2"},
        {"made whol1", "answered whol1"},
        {"made whol2", "answered whol2"},
        {"made half3", "made last.", "answered half3", "answered last."},
        {},
    };
    for (qsizetype turn = 0; turn < turns.size(); ++turn) {
        happened.clear();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(happened, turns[turn]) << "turn " << turn;
    }
}

// Notes may be made elsewhere and stored later: the texts behind wait for that, and so do the
// callers, in their order.
TEST(ServicesProviderTest, TextsHandedOverWhoseNotesAreNotStoredYetHoldBackTheRestAndTheirAnswers)
{
    QStringList happened;
    QList<ServicesProvider::Stored> pending;
    ServicesProvider provider([&](const QStringList &texts, ServicesProvider::Stored stored) {
        for (const QString &text : texts)
            happened << QStringLiteral("making ") + text.left(5);
        pending << std::move(stored);
    });
    const QString whole(ServicesProvider::maximumLength - 5, u'x');
    for (const char *name : {"first", "secnd", "third"}) {
        const QString text = QLatin1String(name) + whole;
        ASSERT_EQ(provider.newNoteFromSelection(text,
                      [&happened, name] { happened << QStringLiteral("answered ") + QLatin1String(name); }),
            std::nullopt);
    }
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(happened, QStringList {"making first"}) << "nothing more until its note is stored";
    ASSERT_EQ(pending.size(), 1);

    pending.takeFirst()();
    EXPECT_EQ(happened, (QStringList {"making first", "answered first"}));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(pending.size(), 1);
    // Calls arriving meanwhile join those still waiting, behind them.
    ASSERT_EQ(provider.newNoteFromSelection(QStringLiteral("short")), std::nullopt);
    QCoreApplication::sendPostedEvents();
    pending.takeFirst()();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(pending.size(), 1);
    pending.takeFirst()();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(happened,
        (QStringList {"making first", "answered first", "making secnd", "answered secnd", "making third",
            "answered third", "making short"}));
}

// While calls keep coming, the texts handed over wait for a moment of quiet, and no longer than
// the longest wait.
TEST(ServicesProviderTest, TextsHandedOverWaitWhileCallsKeepComing)
{
    using std::chrono::milliseconds;
    int handOvers = 0;
    ServicesProvider provider([&](const QStringList &, const ServicesProvider::Stored &stored) {
        ++handOvers;
        stored();
    });
    EXPECT_EQ(provider.settlingTime(), milliseconds(0)) << "nothing handed over";
    const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    ASSERT_EQ(provider.newNoteFromSelection(QStringLiteral("first")), std::nullopt);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(handOvers, 1);
    const milliseconds settling = provider.settlingTime();
    EXPECT_GT(settling, milliseconds(0));
    EXPECT_LE(settling, ServicesProvider::quietTime);

    // Calls every few milliseconds: no wait once the longest is over.
    while (milliseconds(clock.elapsed()) < ServicesProvider::longestWait + ServicesProvider::quietTime) {
        ASSERT_EQ(provider.newNoteFromSelection(QStringLiteral("more")), std::nullopt);
        QThread::msleep(10);
    }
    EXPECT_EQ(provider.settlingTime(), milliseconds(0));

    // Quiet for a moment: no wait.
    QCoreApplication::sendPostedEvents();
    QThread::msleep(ServicesProvider::quietTime.count());
    EXPECT_EQ(provider.settlingTime(), milliseconds(0));
}

} // namespace
