/*
 * Checks the spell checker against installed dictionaries: which languages it tries, how it
 * answers, and which words it learns for good or accepts for itself alone. A checker opens its
 * dictionary in the background, so the tests wait for it before they rely on an answer. Tests that
 * depend on the personal dictionary point Enchant at a temporary folder through an environment
 * variable, set before the checker is made and removed at the end.
 */
#include "platform/spelling/EnchantSpellChecker.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(EnchantSpellChecker, TheLanguagesTriedForALocale)
{
    EXPECT_EQ(EnchantSpellChecker::languageTags(QLocale::c()), QStringList {"en"});
    // The exact region comes first, then the language alone as the fallback.
    EXPECT_EQ(EnchantSpellChecker::languageTags(QLocale("de_AT")), (QStringList {"de_AT", "de"}));
}

// Against the real dictionary scripts/install-deps installs, with a personal dictionary of its own.
TEST(EnchantSpellChecker, ChecksSuggestsAndLearnsWordsForGood)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("ENCHANT_CONFIG_DIR", config.path().toUtf8());
    {
        // No dictionary exists for the first language, so the second is used. The block destroys
        // this checker before the next one is made, which must then find the learned word in the
        // personal dictionary and not in this one's memory.
        EnchantSpellChecker checker({"xx_YY", "en_US"});
        ASSERT_TRUE(checker.waitForDictionary());
        EXPECT_TRUE(checker.hasDictionary());
        EXPECT_EQ(checker.language(), "en_US");
        EXPECT_TRUE(checker.isMisspelled("helo"));
        EXPECT_TRUE(checker.isMisspelled("helo")) << "a remembered answer stays the same";
        EXPECT_FALSE(checker.isMisspelled("hello"));
        EXPECT_FALSE(checker.isMisspelled("don't"));
        EXPECT_TRUE(checker.suggestions("helo").contains("hello"));

        QSignalSpy changed(&checker, &SpellChecker::dictionaryChanged);
        EXPECT_TRUE(checker.isMisspelled("Lumivane"));
        checker.addToDictionary("Lumivane");
        EXPECT_EQ(changed.size(), 1);
        EXPECT_FALSE(checker.isMisspelled("Lumivane"));
    }
    EnchantSpellChecker later({"en_US"});
    ASSERT_TRUE(later.waitForDictionary());
    EXPECT_FALSE(later.isMisspelled("Lumivane")) << "the personal dictionary keeps the word";
    qunsetenv("ENCHANT_CONFIG_DIR");
}

// Opening a dictionary takes tens of milliseconds: the notes on screen do not wait for it.
TEST(EnchantSpellChecker, OpensItsDictionaryOnAThreadOfItsOwnAndSaysWhenItIsOpen)
{
    EnchantSpellChecker checker({"en_US"});
    QSignalSpy opened(&checker, &SpellChecker::dictionaryChanged);
    // The result is ignored on purpose: the dictionary may still be opening, and an answer given
    // now says nothing about the word.
    checker.isMisspelled("helo");
    ASSERT_TRUE(opened.wait(generousWaitMs));
    EXPECT_TRUE(checker.hasDictionary());
    EXPECT_TRUE(checker.isMisspelled("helo"));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.size(), 1);
}

TEST(EnchantSpellChecker, AcceptedWordsAreRightForItAloneAndTheApplicationsNameIsOne)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("ENCHANT_CONFIG_DIR", config.path().toUtf8());
    EnchantSpellChecker knowing({"en_US"}, {"Lumivane"});
    ASSERT_TRUE(knowing.waitForDictionary());
    EXPECT_FALSE(knowing.isMisspelled("Lumivane"));
    EXPECT_TRUE(knowing.isMisspelled("Lumivaen"));
    // This checker shares the configuration folder with the first, so it would know the word if
    // accepting it had written it to disk.
    EnchantSpellChecker other({"en_US"});
    ASSERT_TRUE(other.waitForDictionary());
    EXPECT_TRUE(other.isMisspelled("Lumivane")) << "the personal dictionary did not learn it";
    qunsetenv("ENCHANT_CONFIG_DIR");

    // The name belongs to the whole process, so it is put back for the tests that follow. It is
    // set before the shared checker is fetched, which is to accept it as a word.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Lumivane"));
    auto &shared = static_cast<EnchantSpellChecker &>(EnchantSpellChecker::shared());
    ASSERT_TRUE(shared.waitForDictionary());
    EXPECT_FALSE(shared.isMisspelled("Lumivane"));
    QCoreApplication::setApplicationName(name);
}

TEST(EnchantSpellChecker, WithoutADictionaryNoWordIsMisspelt)
{
    // Without a dictionary nothing can be judged, so no word is marked, and adding one announces
    // no change.
    EnchantSpellChecker checker({"xx_YY"});
    EXPECT_FALSE(checker.waitForDictionary());
    EXPECT_FALSE(checker.hasDictionary());
    EXPECT_TRUE(checker.language().isEmpty());
    EXPECT_FALSE(checker.isMisspelled("qwzxv"));
    EXPECT_TRUE(checker.suggestions("qwzxv").isEmpty());
    QSignalSpy changed(&checker, &SpellChecker::dictionaryChanged);
    checker.addToDictionary("qwzxv");
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), 0);
}

} // namespace
