#include "platform/services/ServicesProvider.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(ServicesProviderTest, OnlyTextWithMoreThanWhiteSpaceAndWithinTheLimitReachesTheHandler)
{
    QStringList handed;
    int handOvers = 0;
    ServicesProvider provider([&](const QStringList &texts) {
        handed << texts;
        ++handOvers;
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
    ServicesProvider provider([&](const QStringList &texts) {
        for (const QString &text : texts)
            logged("made ", text);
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

} // namespace
