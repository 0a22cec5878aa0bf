/*
 * Checks where the note store and the settings file go and how their folders come into being. A
 * LaunchEnvironment gets either an override folder or std::nullopt for the XDG default; asking it
 * for storeURL() creates the folder with its parents and returns the path of the store, or fills
 * in a StoreError. Each test works below a temporary root, and ScopedVariable points the XDG
 * variables there so that the user's own folders are not used.
 */
#include "model/StoreError.h"
#include "shell/LaunchEnvironment.h"
#include "support/TemporaryEnvironment.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    // Keeps the pointer, not a copy of the name, so `name` must outlive the object; the string
    // literals used here do.
    ScopedVariable(const char *name, const QString &value)
        : m_name(name)
        , m_saved(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedVariable()
    {
        // qgetenv() gives a null array for a variable that was not set. Such a variable is removed
        // again, since setting it to an empty value would leave it defined.
        if (m_saved.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, m_saved);
    }

private:
    const char *m_name;
    QByteArray m_saved;
};

TEST(LaunchEnvironment, OverrideHoldsTheStoreAndIsCreatedWithItsParents)
{
    TemporaryEnvironment temporary;
    const QString folder = QDir(temporary.root()).filePath(QStringLiteral("a/b/c"));
    const LaunchEnvironment environment(folder, temporary.sharedDefaults());
    EXPECT_FALSE(environment.usesDefaultLocation());
    // Compares addresses: the environment must hand out the very object it was given, not a second
    // one with the same content.
    EXPECT_EQ(&environment.defaults(), &temporary.defaults());

    const std::optional<QString> location = environment.storeURL();
    ASSERT_EQ(location, QDir(folder).filePath(QStringLiteral("Notes.store")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // storeURL() prepares the folder alone; the store file itself is not created by asking for its
    // path.
    EXPECT_FALSE(QFileInfo::exists(*location));
}

TEST(LaunchEnvironment, FolderThatCannotBeMadeIsAnError)
{
    TemporaryEnvironment temporary;
    const QString file = QDir(temporary.root()).filePath(QStringLiteral("plain-file"));
    // Opening for writing creates an empty file. A folder below a plain file cannot be made by
    // anyone, root included, so the failure does not depend on permissions.
    QFile(file).open(QIODevice::WriteOnly);
    const QString folder = QDir(file).filePath(QStringLiteral("data"));
    const LaunchEnvironment environment(folder, temporary.sharedDefaults());

    StoreError error;
    EXPECT_EQ(environment.storeURL(&error), std::nullopt);
    EXPECT_EQ(error.kind, StoreError::Kind::locationUnavailable);
    EXPECT_EQ(error.detail, QDir::toNativeSeparators(folder));
}

TEST(LaunchEnvironment, DefaultLocationsFollowTheXdgDirectories)
{
    TemporaryEnvironment temporary;
    // Both variables are set before the first call that looks them up, and are put back when the
    // test ends.
    const ScopedVariable data("XDG_DATA_HOME", temporary.root() + QStringLiteral("/share"));
    const ScopedVariable config("XDG_CONFIG_HOME", temporary.root() + QStringLiteral("/config"));

    EXPECT_EQ(UserDefaults::standardFilePath(),
        temporary.root() + QStringLiteral("/config/Lumivane/Lumivane.conf"));
    const LaunchEnvironment environment(std::nullopt, temporary.sharedDefaults());
    EXPECT_TRUE(environment.usesDefaultLocation());
    EXPECT_EQ(environment.storeURL(), temporary.root() + QStringLiteral("/share/Lumivane/Notes.store"));
    EXPECT_TRUE(QFileInfo(temporary.root() + QStringLiteral("/share/Lumivane")).isDir());
}

TEST(LaunchEnvironment, FoldersAndSettingsFileAreOwnerOnlyWhateverTheUmask)
{
    TemporaryEnvironment temporary;
    const PermissiveUmask umask;
    const ScopedVariable data("XDG_DATA_HOME", temporary.root() + QStringLiteral("/share"));
    const QString override = temporary.root() + QStringLiteral("/override/data");
    // Called for its effect: storeURL() makes the folders whose modes are checked below, once for
    // the default location and once for an override.
    ASSERT_TRUE(LaunchEnvironment(std::nullopt, temporary.sharedDefaults()).storeURL());
    ASSERT_TRUE(LaunchEnvironment(override, temporary.sharedDefaults()).storeURL());
    // The parents count as well: /share and /override did not exist before, so they too must be
    // created with 0700.
    for (const QString &folder : {QStringLiteral("/share"), QStringLiteral("/share/Lumivane"),
             QStringLiteral("/override"), QStringLiteral("/override/data")})
        EXPECT_EQ(permissionsOf(temporary.root() + folder), 0700u) << folder.toStdString();

    const QString settings = temporary.root() + QStringLiteral("/config/Lumivane/Lumivane.conf");
    UserDefaults defaults(settings);
    defaults.setBool(QStringLiteral("notesHidden"), true);
    // A second write to a file that already exists, so the mode below is checked after an update
    // and not just after creation.
    defaults.setInteger(QStringLiteral("unfinishedLaunches"), 2);
    EXPECT_EQ(permissionsOf(QFileInfo(settings).path()), 0700u);
    EXPECT_EQ(permissionsOf(settings), 0600u);
    EXPECT_EQ(UserDefaults(settings).integer(QStringLiteral("unfinishedLaunches")), 2);
}

} // namespace
