/*
 * Checks how application settings are read from, kept in and written to a settings file. Values
 * pass from the file through the defaults into an AppSettings object, which clamps or replaces bad
 * ones as it reads; assignments go back the same way. Several tests walk the properties through
 * Qt's meta-object, so a newly declared property is covered without being listed. Reopening the
 * defaults and building a second AppSettings plays the part of the next launch.
 */
#include "shell/AppSettings.h"
#include "support/TemporaryEnvironment.h"

#include <QMetaProperty>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QList<QMetaProperty> settingProperties()
{
    QList<QMetaProperty> properties;
    const QMetaObject &meta = AppSettings::staticMetaObject;
    // Starts at propertyOffset() to leave out what is inherited from QObject, such as objectName,
    // which is not a setting.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        properties.append(meta.property(i));
    return properties;
}

// A value of the property's type that differs from `current`.
QVariant otherValue(const QMetaProperty &property, const QVariant &current)
{
    const QMetaType type = property.metaType();
    if (type == QMetaType::fromType<bool>())
        return !current.toBool();
    // Both numbers lie within the 0.4 to 1.0 that reading allows, so the value comes back the same
    // after a relaunch.
    if (type == QMetaType::fromType<double>())
        return current.toDouble() == 0.5 ? 0.6 : 0.5;
    if (type == QMetaType::fromType<QString>())
        return current.toString() + QStringLiteral(" other");
    if (type == QMetaType::fromType<NoteColor>())
        return QVariant::fromValue(
            current.value<NoteColor>() == NoteColor::blue ? NoteColor::green : NoteColor::blue);
    // An empty optional is treated as an empty string here, so the result always holds a value.
    // The test that uses it relies on that when it expects the key to be stored.
    if (type == QMetaType::fromType<std::optional<QString>>())
        return QVariant::fromValue(std::optional<QString>(
            current.value<std::optional<QString>>().value_or(QString()) + QStringLiteral("other")));
    // Reached when a setting has a type without a branch above. The test then fails by name, and a
    // branch for the type has to be added.
    ADD_FAILURE() << "no other value for " << property.name();
    return current;
}

class AppSettingsTest : public ::testing::Test {
protected:
    TemporaryEnvironment environment;
};

TEST_F(AppSettingsTest, EmptyDefaultsReadAsRegisteredDefaultsAndStayUnwritten)
{
    AppSettings settings(environment.defaults());
    EXPECT_EQ(settings.defaultColor(), NoteColor::yellow);
    EXPECT_EQ(settings.defaultOpacity(), 1.0);
    EXPECT_TRUE(settings.snappingEnabled());
    EXPECT_TRUE(settings.hideFromScreenSharing());
    EXPECT_FALSE(settings.notesHidden());
    EXPECT_FALSE(settings.clickThroughAll());
    EXPECT_FALSE(settings.onboardingCompleted());
    EXPECT_TRUE(settings.iCloudSyncEnabled());
    EXPECT_EQ(settings.appleNotesFolder(), u"Lumivane");
    EXPECT_FALSE(settings.captureUsesAccessibility());
    EXPECT_TRUE(settings.randomNewNoteColors());
    EXPECT_FALSE(settings.privacyCheckFoundVisible());
    EXPECT_EQ(settings.privacyCheckSystemVersion(), std::nullopt);
    EXPECT_EQ(settings.remindersDefaultListID(), std::nullopt);

    // The getters above have all run by now, so this also shows that reading a default does not
    // write it.
    for (const QMetaProperty &property : settingProperties())
        EXPECT_FALSE(environment.defaults().hasStoredValue(QLatin1String(property.name())))
            << property.name();
    EXPECT_TRUE(environment.settingsFileContent().trimmed().isEmpty());
}

// The text of a settings file, the property to read and the value it must give. The type inside
// expected matters too: an optional string has to be wrapped as an optional, even when it is none.
struct StoredCase {
    const char *file;
    const char *property;
    QVariant expected;
};

class AppSettingsStored : public AppSettingsTest, public ::testing::WithParamInterface<StoredCase> { };

TEST_P(AppSettingsStored, ReadsClampedOrFallsBackToTheDefault)
{
    const StoredCase &testCase = GetParam();
    // The file is written before AppSettings is built, so the object meets the bad value in its
    // first read.
    AppSettings settings(environment.writeSettingsFile(testCase.file));
    EXPECT_EQ(settings.property(testCase.property), testCase.expected) << testCase.file;
}

// Numbers out of range are clamped: 0.2 and -3 give 0.4, and 1.7 gives 1.0. Text and nan are not
// clamped but give the default, 1.0. QSettings reads an unquoted comma as a list, so "0.3, 0.5" or
// "a, b" is no single value and also falls back. Colour names must match exactly, which is why
// "Blue" gives yellow. In the last row a valid line between broken ones still counts.
INSTANTIATE_TEST_SUITE_P(AppSettings, AppSettingsStored,
    ::testing::Values(StoredCase {"[General]\ndefaultOpacity=0.2\n", "defaultOpacity", 0.4},
        StoredCase {"[General]\ndefaultOpacity=1.7\n", "defaultOpacity", 1.0},
        StoredCase {"[General]\ndefaultOpacity=0.55\n", "defaultOpacity", 0.55},
        StoredCase {"[General]\ndefaultOpacity=-3\n", "defaultOpacity", 0.4},
        StoredCase {"[General]\ndefaultOpacity=opaque\n", "defaultOpacity", 1.0},
        StoredCase {"[General]\ndefaultOpacity=nan\n", "defaultOpacity", 1.0},
        StoredCase {"[General]\ndefaultOpacity=0.3, 0.5\n", "defaultOpacity", 1.0},
        StoredCase {
            "[General]\ndefaultColor=purple\n", "defaultColor", QVariant::fromValue(NoteColor::purple)},
        StoredCase {
            "[General]\ndefaultColor=orange\n", "defaultColor", QVariant::fromValue(NoteColor::yellow)},
        StoredCase {"[General]\ndefaultColor=Blue\n", "defaultColor", QVariant::fromValue(NoteColor::yellow)},
        StoredCase {"[General]\ndefaultColor=\n", "defaultColor", QVariant::fromValue(NoteColor::yellow)},
        StoredCase {"[General]\nsnappingEnabled=false\n", "snappingEnabled", false},
        StoredCase {"[General]\nsnappingEnabled=maybe\n", "snappingEnabled", true},
        StoredCase {"[General]\nnotesHidden=true\n", "notesHidden", true},
        StoredCase {"[General]\nnotesHidden=yes please\n", "notesHidden", false},
        StoredCase {"[General]\niCloudSyncEnabled=0\n", "iCloudSyncEnabled", false},
        StoredCase {"[General]\nappleNotesFolder=Work\n", "appleNotesFolder", QStringLiteral("Work")},
        StoredCase {"[General]\nappleNotesFolder=a, b\n", "appleNotesFolder", QStringLiteral("Lumivane")},
        StoredCase {"[General]\nremindersDefaultListID=ABC\n", "remindersDefaultListID",
            QVariant::fromValue(std::optional<QString>(QStringLiteral("ABC")))},
        StoredCase {"[General]\nremindersDefaultListID=1, 2\n", "remindersDefaultListID",
            QVariant::fromValue(std::optional<QString>())},
        // A file that is not an INI file at all.
        StoredCase {"\x01\x02 not = a [settings\nfile\n=\n[General\nnotesHidden\n", "notesHidden", false},
        StoredCase {"garbage line\n[General]\nclickThroughAll=true\n\x7f\x80=\n", "clickThroughAll", true}));

TEST_F(AppSettingsTest, EveryAssignmentIsWrittenButOnlyAChangeNotifies)
{
    AppSettings settings(environment.defaults());
    for (const QMetaProperty &property : settingProperties()) {
        SCOPED_TRACE(property.name());
        const QString key = QLatin1String(property.name());
        // A fresh spy for each property counts only that property's own change signal.
        QSignalSpy spy(&settings, property.notifySignal());
        const QVariant current = property.read(&settings);

        // Assigns the value it already has. No signal may follow, yet the key must be written,
        // which turns an implied default into a stored one.
        ASSERT_TRUE(property.write(&settings, current));
        EXPECT_EQ(spy.count(), 0);
        // An unchanged optional that is none stays absent; every other one is now stored.
        EXPECT_EQ(environment.defaults().hasStoredValue(key),
            current.metaType() != QMetaType::fromType<std::optional<QString>>()
                || current.value<std::optional<QString>>().has_value());

        // Derived from the value just read, so the next write is a real change and must notify
        // exactly once.
        const QVariant changed = otherValue(property, current);
        ASSERT_TRUE(property.write(&settings, changed));
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(property.read(&settings), changed);
        // Repeats the same value, so the count has to stay at 1.
        ASSERT_TRUE(property.write(&settings, changed));
        EXPECT_EQ(spy.count(), 1);
        EXPECT_TRUE(environment.defaults().hasStoredValue(key));
    }

    // The next launch reads every assigned value back.
    AppSettings reread(environment.reopenDefaults());
    for (const QMetaProperty &property : settingProperties())
        EXPECT_EQ(property.read(&reread), property.read(&settings)) << property.name();
}

TEST_F(AppSettingsTest, OpacityIsStoredAsAssignedAndClampedOnTheNextRead)
{
    AppSettings settings(environment.defaults());
    // Assigning does not clamp: the running object keeps 0.2. The limit applies when the file is
    // read again, where 0.2 becomes 0.4.
    settings.setDefaultOpacity(0.2);
    EXPECT_EQ(settings.defaultOpacity(), 0.2);
    EXPECT_EQ(AppSettings(environment.reopenDefaults()).defaultOpacity(), 0.4);
}

TEST_F(AppSettingsTest, NoneRemovesTheKey)
{
    AppSettings settings(environment.defaults());
    // Both keys get a value first, so that there is something for nullopt to remove.
    settings.setRemindersDefaultListID(QStringLiteral("LIST-1"));
    settings.setPrivacyCheckSystemVersion(QStringLiteral("Debian 12"));
    settings.setRemindersDefaultListID(std::nullopt);
    settings.setPrivacyCheckSystemVersion(std::nullopt);
    // Looks at the reopened defaults, so the keys must be gone from the file and not only from
    // memory.
    UserDefaults &reopened = environment.reopenDefaults();
    EXPECT_FALSE(reopened.hasStoredValue(QStringLiteral("remindersDefaultListID")));
    EXPECT_FALSE(reopened.hasStoredValue(QStringLiteral("privacyCheckSystemVersion")));
    EXPECT_EQ(AppSettings(reopened).remindersDefaultListID(), std::nullopt);
}

TEST_F(AppSettingsTest, NextNewNoteColorNeverRepeatsTheLastOne)
{
    // The remembered colour, null when the key is absent, and the colours that may follow it.
    struct Case {
        const char *last;
        QSet<NoteColor> reachable;
    };
    const QSet<NoteColor> all(allNoteColors.begin(), allNoteColors.end());
    QSet<NoteColor> allButBlue = all;
    allButBlue.remove(NoteColor::blue);
    // "orange" is not a known colour, so it rules nothing out and must act like an absent key.
    const Case cases[] = {{"blue", allButBlue}, {nullptr, all}, {"orange", all}};
    const QString key = QStringLiteral("lastNewNoteColor");

    for (const Case &c : cases) {
        SCOPED_TRACE(c.last ? c.last : "absent");
        QSet<NoteColor> seen;
        // Fixed seeds give the same picks on every run. 120 of them leave ample room for each
        // reachable colour to come up at least once.
        for (quint32 seed = 1; seed <= 120; ++seed) {
            // The key is reset for each seed, because nextNewNoteColor() overwrites it with its
            // own pick.
            if (c.last)
                environment.defaults().setString(key, QLatin1String(c.last));
            else
                environment.defaults().remove(key);
            AppSettings settings(environment.defaults());
            QRandomGenerator random(seed);
            const NoteColor color = settings.nextNewNoteColor(random);
            EXPECT_TRUE(c.reachable.contains(color)) << rawValue(color).toStdString();
            // The pick has to be stored under the key at once, as the next call depends on it.
            EXPECT_EQ(environment.defaults().string(key), rawValue(color));
            seen.insert(color);
        }
        // Compares whole sets: a forbidden colour would be an extra member, and one that never
        // comes up would be missing.
        EXPECT_EQ(seen, c.reachable);
    }

    // A run of new notes: each differs from the one before, also across a relaunch.
    QRandomGenerator random(7);
    auto settings = std::make_unique<AppSettings>(environment.defaults());
    NoteColor previous = settings->nextNewNoteColor(random);
    for (int i = 0; i < 200; ++i) {
        // Halfway through, the settings are rebuilt from the file while previous is kept, so the
        // pick at 100 must still avoid the colour chosen at 99.
        if (i == 100)
            settings = std::make_unique<AppSettings>(environment.reopenDefaults());
        const NoteColor next = settings->nextNewNoteColor(random);
        ASSERT_NE(next, previous) << i;
        previous = next;
    }
    // The same for notes made together, and the last is remembered.
    const QList<NoteColor> together = settings->nextNewNoteColors(random, 50);
    ASSERT_EQ(together.size(), 50);
    // The first of the batch is compared with the last single pick, and every later one with its
    // neighbour before it.
    for (qsizetype i = 0; i < together.size(); ++i)
        ASSERT_NE(together[i], i == 0 ? previous : together[i - 1]) << i;
    // After another relaunch the next pick has to avoid the end of the batch, which shows that its
    // last colour was the one stored.
    settings = std::make_unique<AppSettings>(environment.reopenDefaults());
    EXPECT_NE(settings->nextNewNoteColor(random), together.last());
}

TEST_F(AppSettingsTest, NextNewNoteColorWithoutRandomColorsIsTheDefaultColor)
{
    // The remembered colour and the default are both pink on purpose. If the rule against repeats
    // still applied with random colours off, pink could not be returned.
    environment.defaults().setString(QStringLiteral("lastNewNoteColor"), QStringLiteral("pink"));
    AppSettings settings(environment.defaults());
    settings.setRandomNewNoteColors(false);
    settings.setDefaultColor(NoteColor::pink);
    QRandomGenerator random(3);
    EXPECT_EQ(settings.nextNewNoteColor(random), NoteColor::pink);
    // Asked twice, since the same colour must also be given for consecutive notes.
    EXPECT_EQ(settings.nextNewNoteColor(random), NoteColor::pink);
    EXPECT_EQ(environment.defaults().string(QStringLiteral("lastNewNoteColor")), u"pink");
}

} // namespace
