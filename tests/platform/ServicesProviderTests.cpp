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
    EXPECT_TRUE(handed.isEmpty()) << "the caller is answered before the note is made";
    QCoreApplication::processEvents();
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handOvers, 1) << "what arrives together is handed over together";
    EXPECT_EQ(handed.front(), QStringLiteral("  a word  ")) << "handed over unchanged";
    EXPECT_EQ(message(ServicesError::noTextSelected), QStringLiteral("There is no text selected."));
    EXPECT_EQ(
        dbusErrorName(ServicesError::textTooLong), QStringLiteral("com.lumivane.app.Error.TextTooLong"));
}

} // namespace
