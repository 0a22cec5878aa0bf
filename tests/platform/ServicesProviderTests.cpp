/*
 * Feeds texts to the services provider as outside callers would and records what reaches the
 * handler, and when. A text is refused at once or queued; queued texts are handed over in batches
 * when posted events are delivered, and a caller is answered once the handler reports its batch as
 * stored. The tests deliver the events by hand, so each delivery is one observable turn. The last
 * test replaces the clock to check how long the provider asks to wait for further calls.
 */
#include "platform/services/ServicesProvider.h"

#include <QCoreApplication>
#include <QStringList>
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
    // White space beyond ASCII counts as blank too, here a no-break space and an em space. The
    // limit itself is still accepted and one character more is refused, so two of the six texts
    // get through.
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
    // The length is that of the whole text, name included, so it must be at least 5: a length of 5
    // gives the bare name.
    const auto text
        = [](const char *name, qsizetype length) { return QLatin1String(name) + QString(length - 5, u'x'); };
    const qsizetype half = ServicesProvider::maximumLength / 2;
    const qsizetype whole = ServicesProvider::maximumLength;
    const QStringList arrived = {text("half1", half), text("short", 5), text("half2", half),
        text("whol1", whole), text("whol2", whole), text("half3", half), text("last.", 5)};
    // The callback keeps its own copy of the text, as it runs in a later turn, after this loop has
    // ended.
    for (const QString &one : arrived)
        ASSERT_EQ(
            provider.newNoteFromSelection(one, [&logged, one] { logged("answered ", one); }), std::nullopt);
    EXPECT_TRUE(happened.isEmpty()) << "no answer before the note is made";

    // A batch closes with the text that brings it to the limit. Two halves and the 5 letters
    // between them go together, slightly over it; a text of full length fills a batch alone; the
    // last two never reach the limit and leave when the queue is empty. Within a batch, each note
    // is made before the first caller is answered.
    const QList<QStringList> turns = {
        {"made half1", "made short", "made half2", "answered half1", "answered short", "answered half2"},
        {"made whol1", "answered whol1"},
        {"made whol2", "answered whol2"},
        {"made half3", "made last.", "answered half3", "answered last."},
        {},
    };
    // The fifth turn expects nothing, which shows that no text is handed over twice and no caller
    // answered again.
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
        // Kept instead of called, so the test decides when the notes count as stored.
        pending << std::move(stored);
    });
    // With the five letters of its name each text has exactly the full length, so no two of them
    // share a batch.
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

    // The answer comes from within this call, before any event is delivered; only the next batch
    // needs another turn.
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
    // The provider reads the time through the function given to it, so setting this variable moves
    // its clock and the test never sleeps.
    milliseconds now(1000);
    ServicesProvider provider([](const QStringList &, const ServicesProvider::Stored &stored) { stored(); },
        nullptr, [&now] { return now; });
    EXPECT_EQ(provider.settlingTime(), milliseconds(0)) << "nothing handed over";
    ASSERT_EQ(provider.newNoteFromSelection(QStringLiteral("first")), std::nullopt);
    QCoreApplication::sendPostedEvents();

    // At each moment, whether a call comes then, and the wait left.
    const struct {
        milliseconds at;
        bool call;
        milliseconds settling;
    } moments[] {
        {milliseconds(1000), false, ServicesProvider::quietTime},
        {milliseconds(1030), false, milliseconds(70)},
        {milliseconds(1500), true, ServicesProvider::quietTime}, // a call starts the quiet wait again
        {milliseconds(1550), false, milliseconds(50)},
        {milliseconds(2950), true, milliseconds(50)}, // no longer than the longest wait
        {milliseconds(3000), true, milliseconds(0)},
        {milliseconds(3100), false, milliseconds(0)},
    };
    // The values follow from a quiet time of 100 ms and a longest wait of 2000 ms after the
    // hand-over at 1000. At 1030, 70 ms of quiet are left. The call at 1500 moves the end to 1600,
    // so 50 ms are left at 1550. The call at 2950 would move it to 3050, but the longest wait ends
    // at 3000, which leaves 50. From then on even a new call adds nothing.
    for (const auto &moment : moments) {
        now = moment.at;
        if (moment.call) {
            ASSERT_EQ(provider.newNoteFromSelection(QStringLiteral("more")), std::nullopt);
        }
        EXPECT_EQ(provider.settlingTime(), moment.settling) << "at " << moment.at.count() << " ms";
    }
}

} // namespace
