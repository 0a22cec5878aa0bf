/*
 * Checks the login item that lives as a desktop entry in the XDG autostart folder. The static
 * functions that turn a program path into an Exec value and back are tested on strings alone.
 * Registering, removing and asking for the state run on real files in a temporary folder, where
 * the entry file is the only state: a new item object has to judge whatever the file holds at that
 * moment. The last test covers how the program's own path is found, and puts the environment
 * variable it changes back.
 */
#include "platform/login/XdgAutostartLoginItem.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(XdgAutostartLoginItem, ExecValuesQuoteWhatTheyMustAndReadBackAsWritten)
{
    // Two layers of escaping meet here. Quoting puts a backslash before a quote, dollar sign,
    // backtick or backslash, and the string layer of the file then doubles each backslash. So a"b
    // becomes a\"b and is written a\\"b, while one backslash ends up as four. A line break belongs
    // to the string layer alone and becomes \n; a percent sign is doubled without needing quotes.
    const struct {
        const char *program;
        const char *exec;
    } cases[] = {
        {"/usr/bin/lumivane", "/usr/bin/lumivane"},
        {"/home/ann/My Apps/Lumivane.AppImage", "\"/home/ann/My Apps/Lumivane.AppImage\""},
        {"/opt/a\"b", "\"/opt/a\\\\\"b\""},
        {"/opt/$HOME/`x`", "\"/opt/\\\\$HOME/\\\\`x\\\\`\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/%f", "/opt/100%%/%%f"},
        {"/opt/it's (new) & more;~", "\"/opt/it's (new) & more;~\""},
        {"/opt/line\nbreak", "\"/opt/line\\nbreak\""},
        {"/opt/caf\xc3\xa9", "/opt/caf\xc3\xa9"},
    };
    for (const auto &c : cases) {
        const QString program = QString::fromUtf8(c.program);
        EXPECT_EQ(XdgAutostartLoginItem::execValue({program}), QString::fromUtf8(c.exec)) << c.program;
        EXPECT_EQ(XdgAutostartLoginItem::execArguments(XdgAutostartLoginItem::execValue({program})),
            QStringList {program})
            << c.program;
    }
    // Two spaces in a row separate arguments without making an empty one, and a doubled percent
    // sign reads as a single one.
    EXPECT_EQ(XdgAutostartLoginItem::execArguments(QStringLiteral("a  \"b c\" d%%")),
        (QStringList {QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("d%")}));
    // nullopt tells a value that cannot be parsed from one that holds no arguments.
    EXPECT_EQ(XdgAutostartLoginItem::execArguments(QStringLiteral("\"unclosed")), std::nullopt);
}

class AutostartTest : public ::testing::Test {
protected:
    // Neither level of this path exists at first, so registering has to create both.
    QString folder() const { return home.filePath(QStringLiteral("config/autostart")); }
    // The default program has a space in its path, so every entry written for it needs quoting.
    XdgAutostartLoginItem item(const QString &program = QStringLiteral("/opt/Lumi vane/lumivane")) const
    {
        return XdgAutostartLoginItem(folder(), program);
    }
    QTemporaryDir home;
};

TEST_F(AutostartTest, RegisteringWritesAnEntryThatStartsThisProgramAndUnregisteringRemovesIt)
{
    XdgAutostartLoginItem loginItem = item();
    EXPECT_FALSE(loginItem.isEnabled());
    EXPECT_EQ(loginItem.unregisterItem(), std::nullopt) << "nothing to remove";
    ASSERT_EQ(loginItem.registerItem(), std::nullopt);
    EXPECT_EQ(loginItem.entryPath(), folder() + QStringLiteral("/com.lumivane.app.desktop"));
    EXPECT_TRUE(loginItem.isEnabled());
    const QByteArray entry = readFile(loginItem.entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\nName=Lumivane\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/Lumi vane/lumivane\"\n"));
    EXPECT_TRUE(entry.contains("\nIcon=com.lumivane.app\n"));

    // Both items use the same entry file. An existing file is not enough: its Exec line has to
    // start with this item's program.
    EXPECT_FALSE(item(QStringLiteral("/elsewhere/lumivane")).isEnabled()) << "another copy's entry";
    EXPECT_EQ(loginItem.registerItem(), std::nullopt) << "written again over the old one";
    EXPECT_EQ(loginItem.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(loginItem.entryPath()));
    EXPECT_FALSE(loginItem.isEnabled());
}

TEST_F(AutostartTest, EntriesTurnedOffOrUnreadableAreNotEnabled)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString path = item().entryPath();
    // After two entries that are switched off come four that cannot be used: an unclosed quote, a
    // group with another name, an unquoted space and an empty file. The unquoted path splits into
    // "/opt/Lumi" and "vane/lumivane", so its program is a different one.
    const char *entries[] = {
        "[Desktop Entry]\nType=Application\nExec=\"/opt/Lumi vane/lumivane\"\nHidden=true\n",
        "[Desktop Entry]\nType=Application\nExec=\"/opt/Lumi "
        "vane/lumivane\"\nX-GNOME-Autostart-enabled=false\n",
        "[Desktop Entry]\nType=Application\nExec=\"/opt/Lumi vane/lumivane\n",
        "[Other Group]\nExec=\"/opt/Lumi vane/lumivane\"\n",
        "[Desktop Entry]\nType=Application\nExec=/opt/Lumi vane/lumivane\n",
        "",
    };
    for (const char *content : entries) {
        writeFile(path, content);
        EXPECT_FALSE(item().isEnabled()) << content;
    }
    // A comment, spaces around the equals sign, an extra argument and Hidden=false are all
    // accepted; the program is still the first argument.
    writeFile(path, "# by hand\n[Desktop Entry]\nExec = \"/opt/Lumi vane/lumivane\" --flag\nHidden=false\n");
    EXPECT_TRUE(item().isEnabled());
}

TEST_F(AutostartTest, FailuresSayWhatCouldNotBeDone)
{
    // A relative, an empty and an undecodable path are turned down before the folder is touched.
    // U+FFFD stands in for bytes that could not be decoded, so such a path does not lead back to
    // the file.
    EXPECT_EQ(item(QStringLiteral("relative/lumivane")).registerItem(), LoginItemError::noProgramPath);
    EXPECT_EQ(item(QString()).registerItem(), LoginItemError::noProgramPath);
    EXPECT_EQ(item(QStringLiteral("/opt/bad\uFFFDname")).registerItem(), LoginItemError::noProgramPath);

    // A file where the folder should be.
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    writeFile(folder(), "not a folder");
    EXPECT_EQ(item().registerItem(), LoginItemError::cannotCreateFolder);
    // Clears the way for the next block, which needs a real folder here.
    ASSERT_TRUE(QFile::remove(folder()));

    // A folder where the entry should be: it can be neither replaced nor removed.
    ASSERT_TRUE(QDir().mkpath(item().entryPath() + QStringLiteral("/inside")));
    EXPECT_EQ(item().registerItem(), LoginItemError::cannotWrite);
    EXPECT_FALSE(item().isEnabled());
    EXPECT_EQ(item().unregisterItem(), LoginItemError::cannotRemove);
    for (const LoginItemError error : {LoginItemError::noProgramPath, LoginItemError::cannotCreateFolder,
             LoginItemError::cannotWrite, LoginItemError::cannotRemove})
        EXPECT_FALSE(message(error).isEmpty());
}

TEST(XdgAutostartLoginItemProgram, TheAppImageWhenRunFromOneElseThisExecutable)
{
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("Lumivane.AppImage"));
    writeFile(image, "image");
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing, which the last lines rely on to restore the right state.
    const QByteArray saved = qgetenv("APPIMAGE");
    qputenv("APPIMAGE", QFile::encodeName(image));
    EXPECT_EQ(XdgAutostartLoginItem::runningProgramPath(), image);
    qputenv("APPIMAGE", "Lumivane.AppImage");
    EXPECT_EQ(XdgAutostartLoginItem::runningProgramPath(), QCoreApplication::applicationFilePath())
        << "a relative path is not trusted";
    qunsetenv("APPIMAGE");
    EXPECT_EQ(XdgAutostartLoginItem::runningProgramPath(), QCoreApplication::applicationFilePath());
    // If the variable was unset to begin with, the qunsetenv above has already restored it.
    if (!saved.isNull())
        qputenv("APPIMAGE", saved);
}

} // namespace
