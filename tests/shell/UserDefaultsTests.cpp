/*
 * These tests pin down when the settings store may rewrite its file and how it copes with
 * oversized files and values. Each test writes raw bytes to a temporary settings file, opens a
 * store on it, then checks both the values read and the bytes left on disk. Every reopening
 * replaces the previous store, so a reference taken earlier must not be used afterwards. Where
 * known keys are given, they are set before the first read, because that read does the cutting
 * down.
 */
#include "../support/TemporaryEnvironment.h"

#include <gtest/gtest.h>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    // Built anew for each test, so no settings file carries over to the next.
    TemporaryEnvironment environment;
};

} // namespace

TEST_F(UserDefaultsTest, AWriteOfTheValueTheFileHoldsLeavesTheFileAlone)
{
    // QSettings would write this file anew, without its comment and spacing.
    const QByteArray handWritten = "[General]\nnotesHidden = true\n; mine\nopacity=0.5\nname=Work\ncount=3\n";
    UserDefaults &defaults = environment.writeSettingsFile(handWritten);
    defaults.setBool(QStringLiteral("notesHidden"), true);
    defaults.setDouble(QStringLiteral("opacity"), 0.5);
    defaults.setString(QStringLiteral("name"), QStringLiteral("Work"));
    defaults.setInteger(QStringLiteral("count"), 3);
    // Removing a key the file lacks must count as no change too.
    defaults.remove(QStringLiteral("absent"));
    EXPECT_EQ(environment.settingsFileContent(), handWritten);

    // A real change must still reach the file; otherwise a store that never writes would pass the
    // check above.
    defaults.setBool(QStringLiteral("notesHidden"), false);
    EXPECT_FALSE(environment.reopenDefaults().boolean(QStringLiteral("notesHidden")));
}

TEST_F(UserDefaultsTest, AHugeFileIsCutDownToTheKnownKeysAtTheFirstRead)
{
    QByteArray huge = "[General]\n";
    const QByteArray junk = "junk%1=some value that nobody needs\n";
    for (int i = 0; huge.size() <= UserDefaults::largestReadWhole; ++i) {
        // replace() edits in place, so each round works on a copy and the pattern keeps its %1.
        huge += QByteArray(junk).replace("%1", QByteArray::number(i));
        // Puts the wanted keys deep inside the junk, after about 37 kB, so the limit must be
        // larger than that for them to be written at all.
        if (i == 1000)
            huge += "notesHidden=true\nserver=\"https://example.org/a,b\"\n";
    }
    // The section is left and entered again: count must come out as 4, not 9, and notesHidden must
    // stay true.
    huge += "[Other]\nnotesHidden=false\ncount=9\n[General]\ncount=4\n";
    environment.writeSettingsFile(huge);

    UserDefaults &defaults = environment.reopenDefaults();
    defaults.setKnownKeys({QStringLiteral("notesHidden"), QStringLiteral("server"), QStringLiteral("count")});
    EXPECT_TRUE(defaults.boolean(QStringLiteral("notesHidden")));
    EXPECT_EQ(defaults.string(QStringLiteral("server")), QStringLiteral("https://example.org/a,b"));
    EXPECT_EQ(defaults.integer(QStringLiteral("count")), 4) << "a key of another section is not ours";
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("junk5")));
    EXPECT_LT(environment.settingsFileContent().size(), 200);

    // The cut-down file is what the next launch reads.
    UserDefaults &next = environment.reopenDefaults();
    EXPECT_TRUE(next.boolean(QStringLiteral("notesHidden")));
    EXPECT_EQ(next.integer(QStringLiteral("count")), 4);
}

TEST_F(UserDefaultsTest, AHugeValueOfAKnownKeyIsCutAwayUnreadAndARepeatedKeyKeptOnce)
{
    // The bulk in one line of a key of the application, and a key repeated many times.
    QByteArray huge = "[General]\nnotesHidden=true\nserver="
        + QByteArray(3 * UserDefaults::largestReadWhole, 'x') + "\ncount=5\n";
    // The last of the repeated lines wins, so 5 and 0 to 19998 give way to 19999.
    for (int i = 0; i < 20000; ++i)
        huge += "count=" + QByteArray::number(i) + '\n';
    // Exactly the longest permitted value, so it must survive.
    huge += "name=" + QByteArray(UserDefaults::longestValue, 'n');
    environment.writeSettingsFile(huge);

    UserDefaults &defaults = environment.reopenDefaults();
    defaults.registerDefaults({{QStringLiteral("server"), QStringLiteral("https://example.org")}});
    defaults.setKnownKeys({QStringLiteral("notesHidden"), QStringLiteral("server"), QStringLiteral("count"),
        QStringLiteral("name")});
    EXPECT_TRUE(defaults.boolean(QStringLiteral("notesHidden")));
    // The oversized stored value is dropped, so the registered default shows through.
    EXPECT_EQ(defaults.string(QStringLiteral("server")), QStringLiteral("https://example.org"));
    EXPECT_EQ(defaults.integer(QStringLiteral("count")), 19999);
    EXPECT_EQ(defaults.string(QStringLiteral("name")), QString(UserDefaults::longestValue, u'n'))
        << "the last line, without a line break, is read too";
    // Besides the long name, the header, notesHidden and one count line take well under 100 bytes;
    // a kept server value or the repeats would not fit.
    EXPECT_LT(environment.settingsFileContent().size(), UserDefaults::longestValue + 100);
}

TEST_F(UserDefaultsTest, AStoredValueLongerThanAnyTheApplicationKeepsReadsAsAbsent)
{
    // ASCII only, so characters and UTF-8 bytes count the same and one more 'a' is exactly one
    // past the bound.
    const QString longest(UserDefaults::longestValue, u'a');
    const struct {
        QByteArray stored;
        std::optional<QString> read;
    } cases[] = {
        {longest.toUtf8(), longest},
        {longest.toUtf8() + 'a', QStringLiteral("Lumivane")},
    };
    for (const auto &c : cases) {
        // The quotes add two bytes in the file, yet the first case must still be read: they are
        // not part of the value's length.
        UserDefaults &defaults = environment.writeSettingsFile("[General]\nfolder=\"" + c.stored + "\"\n");
        defaults.registerDefaults({{QStringLiteral("folder"), QStringLiteral("Lumivane")}});
        EXPECT_EQ(defaults.string(QStringLiteral("folder")), c.read) << c.stored.size();
    }
}

TEST_F(UserDefaultsTest, WithoutKnownKeysAHugeFileIsReadWhole)
{
    QByteArray huge = "[General]\nkept=1\n";
    // The padding value alone equals the limit, so the lines around it push the file past it.
    huge += "padding=\"" + QByteArray(UserDefaults::largestReadWhole, 'x') + "\"\n";
    environment.writeSettingsFile(huge);
    EXPECT_EQ(environment.reopenDefaults().integer(QStringLiteral("kept")), 1);
    EXPECT_EQ(environment.settingsFileContent(), huge);
}
