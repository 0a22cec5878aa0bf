/*
 * Runs the real Diagnostics against a temporary data directory and reads the bytes back, to fix
 * how the log is started, appended to, cut and refused. start() names the directory and writes the
 * launch line; each record() after it adds one line. When the old file is larger than 256 KiB,
 * record() leaves a new file holding its last 128 KiB, from the first whole line on, with the new
 * line at the end. Links, folders and unwritable files in the log's place must survive untouched.
 * The closing tests check the time stamp format and the version text that the launch line carries.
 */
#include "BuildInfo.h"
#include "shell/AppVersion.h"
#include "shell/Diagnostics.h"
#include "support/FilePermissionsBindRoot.h"
#include "support/TemporaryEnvironment.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// "line 000042 ....\n", `length` bytes with the line feed.
QByteArray numberedLine(int index, int length)
{
    // The text before the dots takes 12 bytes (5 + 6 + 1), and leftJustified() pads but does not
    // shorten, so `length` must be at least 13 for the result to have exactly that many bytes.
    QByteArray line = QByteArray("line ") + QByteArray::number(index).rightJustified(6, '0') + ' ';
    return line.leftJustified(length - 1, '.') + '\n';
}

// Anchored at both ends and matched against a line without its line feed. The time has whole
// seconds and ends in Z or a numeric offset; a fraction of a second would make the match fail.
const QRegularExpression linePattern(QStringLiteral(
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d) \[(?<category>[a-z]+)\] (?<message>.*)$)"));

// Gives each test its own directory and a Diagnostics that has not been started, so a test can
// still choose what lies at the log's path before start().
class DiagnosticsTest : public ::testing::Test {
protected:
    QString logPath() const { return environment.dataFile(QStringLiteral("Diagnostics.log")); }

    // Starts the log, then puts `content` in place of its launch line.
    void startWith(const QByteArray &content)
    {
        // start() has to come first: it writes the launch line, which would otherwise be added to
        // `content` and shift the byte counts of the trim tests.
        diagnostics.start(environment.dataDirectory());
        writeFile(logPath(), content);
    }

    // Declared before `diagnostics` so that it is destroyed after it, and the directory outlives
    // the object that writes there.
    TemporaryEnvironment environment;
    Diagnostics diagnostics;
};

TEST_F(DiagnosticsTest, FirstLineCreatesTheFileWithTheLaunchLine)
{
    EXPECT_TRUE(diagnostics.logURL().isEmpty());
    // A line recorded before start() has nowhere to go. It is dropped, not queued: the directory
    // stays empty, and the count of lines further down leaves no room for it.
    diagnostics.record(QStringLiteral("app"), QStringLiteral("before start"));
    EXPECT_TRUE(QDir(environment.dataDirectory()).isEmpty());

    diagnostics.start(environment.dataDirectory());
    EXPECT_EQ(diagnostics.logURL().toLocalFile(), logPath());
    diagnostics.record(QStringLiteral("reminders"), QStringLiteral("pass ünïcode"));

    // Splitting "launch\npass\n" at the line feeds gives three parts, the last one empty, so 3
    // means two complete lines.
    const QStringList lines = QString::fromUtf8(readFile(logPath())).split(u'\n');
    ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.last().isEmpty()) << "every line ends with a line feed";
    const auto launch = linePattern.match(lines[0]);
    ASSERT_TRUE(launch.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(launch.captured(u"category"), u"app");
    EXPECT_TRUE(launch.captured(u"message")
                    .startsWith(QStringLiteral("launch version=%1 Linux=").arg(appVersionString())))
        << lines[0].toStdString();
    const auto pass = linePattern.match(lines[1]);
    ASSERT_TRUE(pass.hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(pass.captured(u"category"), u"reminders");
    EXPECT_EQ(pass.captured(u"message"), u"pass ünïcode");
}

// One old log and the cut expected of it. The content is `prefix` followed by `lineCount` numbered
// lines of `lineLength` bytes each; `name` becomes part of the test's name, so it has to be unique
// and made of letters and digits.
struct TrimCase {
    const char *name;
    QByteArray prefix;
    int lineLength;
    int lineCount;
    int firstKept; // index of the first old line left in the file
};

// Adds the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class DiagnosticsTrim : public DiagnosticsTest, public ::testing::WithParamInterface<TrimCase> { };

TEST_P(DiagnosticsTrim, CutsOnlyPast256KiBAndKeepsWholeLines)
{
    const TrimCase &testCase = GetParam();
    QByteArray content = testCase.prefix;
    for (int i = 0; i < testCase.lineCount; ++i)
        content += numberedLine(i, testCase.lineLength);
    startWith(content);

    diagnostics.record(QStringLiteral("app"), QStringLiteral("new"));

    const QByteArray after = readFile(logPath());
    // The search starts at size - 2 to step over the line feed that ends the file. It finds the
    // one before it, and the new line begins right after that.
    const QByteArray newLine = after.mid(after.lastIndexOf('\n', after.size() - 2) + 1);
    EXPECT_TRUE(newLine.endsWith(" [app] new\n")) << newLine.toStdString();
    QByteArray expected = testCase.firstKept == 0 ? testCase.prefix : QByteArray();
    for (int i = testCase.firstKept; i < testCase.lineCount; ++i)
        expected += numberedLine(i, testCase.lineLength);
    EXPECT_EQ(after.size(), expected.size() + newLine.size());
    // Compares a short piece first: 40 bytes include the line number, so a failure shows which
    // line the file starts with instead of 128 KiB of text.
    EXPECT_TRUE(after.startsWith(expected.left(40))) << after.left(40).toStdString();
    EXPECT_EQ(after.chopped(newLine.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, DiagnosticsTrim,
    ::testing::Values(
        // Exactly 262,144 bytes: appended without a cut.
        TrimCase {"Exactly256KiB", {}, 64, 4096, 0},
        // 262,145 bytes: the last 128 KiB start at a line, which is dropped with the bytes
        // before the first line feed.
        TrimCase {"OneBytePast", "#", 64, 4096, 2049},
        // The last 128 KiB start inside a line: the file then begins with the next one.
        TrimCase {"TailStartsMidLine", {}, 100, 2622, 1312}),
    [](const auto &info) { return std::string(info.param.name); });

// With no line feed in the last 128 KiB there is no whole line to start from. Dropping up to the
// first line feed would then lose everything, so the tail stays as it is and the new line follows
// directly, with no line feed put between them.
TEST_F(DiagnosticsTest, TailWithoutLineFeedIsKeptWhole)
{
    startWith(QByteArray(262145, 'x'));
    diagnostics.record(QStringLiteral("app"), QStringLiteral("new"));
    const QByteArray after = readFile(logPath());
    EXPECT_EQ(after.left(131072), QByteArray(131072, 'x'));
    const QByteArray newLine = after.mid(131072);
    EXPECT_TRUE(newLine.endsWith(" [app] new\n")) << newLine.left(80).toStdString();
    EXPECT_EQ(newLine.count('\n'), 1);
}

TEST_F(DiagnosticsTest, LogThatCannotBeOpenedIsNeverReplaced)
{
    // A folder in the log's place: nothing is written and nothing in it is touched.
    ASSERT_TRUE(QDir().mkpath(logPath()));
    // Makes the folder non-empty, so the test would notice the folder being emptied or swapped for
    // a file.
    writeFile(QDir(logPath()).filePath(QStringLiteral("inside")), "kept");
    diagnostics.start(environment.dataDirectory());
    diagnostics.record(QStringLiteral("app"), QStringLiteral("new"));
    EXPECT_TRUE(QFileInfo(logPath()).isDir());
    EXPECT_EQ(readFile(QDir(logPath()).filePath(QStringLiteral("inside"))), "kept");
}

// Collects the messages logged while it lives.
class LoggedMessages {
public:
    // The list is static and outlives each object, so it is cleared before the handler goes in.
    // Two objects alive at once would share it, and the second would wipe what the first had
    // collected.
    LoggedMessages()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&collect);
    }
    // The handler is process-wide; putting the old one back keeps later tests from logging into
    // this list.
    ~LoggedMessages() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    // Static because qInstallMessageHandler() takes a plain function pointer, which cannot carry
    // an object.
    static void collect(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        s_messages << message;
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(DiagnosticsTest, LinkInPlaceOfTheLogIsNeverFollowedAndIsLoggedOnce)
{
    QTemporaryDir elsewhere;
    const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("precious"));
    // Past the cut size, so both the append and the cut would reach it through the link.
    const QByteArray precious(360000, 'p');
    writeFile(target, precious);
    ASSERT_TRUE(QFile::link(target, logPath()));

    const LoggedMessages logged;
    diagnostics.start(environment.dataDirectory());
    diagnostics.record(QStringLiteral("app"), QStringLiteral("new"));

    EXPECT_EQ(readFile(target), precious);
    EXPECT_TRUE(QFileInfo(logPath()).isSymLink());
    // Filters by the log's name so that unrelated Qt messages do not count. start() and record()
    // both meet the link, yet one message is expected between them.
    const QStringList refusals = logged.messages().filter(QStringLiteral("Diagnostics.log"));
    ASSERT_EQ(refusals.size(), 1) << logged.messages().join(u'\n').toStdString();
    EXPECT_TRUE(refusals.front().contains(PrivateFile::message(PrivateFile::Error::symbolicLink)));

    // A dangling link is not created through either.
    ASSERT_TRUE(QFile::remove(logPath()));
    ASSERT_TRUE(QFile::link(QDir(elsewhere.path()).filePath(QStringLiteral("created")), logPath()));
    // Opening a dangling link for writing with plain create flags would make the file it points
    // to, so the missing target shows that the link was not followed.
    diagnostics.record(QStringLiteral("app"), QStringLiteral("new"));
    EXPECT_FALSE(QFileInfo::exists(QDir(elsewhere.path()).filePath(QStringLiteral("created"))));
}

TEST_F(DiagnosticsTest, CutWritesANewOwnerOnlyFileInPlaceOfTheOld)
{
    const PermissiveUmask umask;
    diagnostics.start(environment.dataDirectory());
    // start() alone has created the file by now. Its mode is checked under PermissiveUmask so that
    // 0600 has to come from the code that creates the log, not from the umask.
    EXPECT_EQ(permissionsOf(logPath()), 0600u) << "a new log is the owner's only";

    const QByteArray old = QByteArray(262145, 'x');
    // One byte past the limit, so the next record() cuts. The mode is then loosened to 0644, which
    // a cut that copied the old mode or reused the old file would carry over.
    writeFile(logPath(), old);
    ::chmod(QFile::encodeName(logPath()).constData(), 0644);
    const QString otherName = environment.dataFile(QStringLiteral("other name"));
    // The second hard link keeps the old file reachable after its first name goes to a new one.
    // Had the cut been made in place, both names would show the shortened content.
    ASSERT_EQ(::link(QFile::encodeName(logPath()).constData(), QFile::encodeName(otherName).constData()), 0);

    diagnostics.record(QStringLiteral("app"), QStringLiteral("new"));
    EXPECT_EQ(readFile(otherName), old) << "the old file is never rewritten";
    const QByteArray after = readFile(logPath());
    EXPECT_TRUE(after.startsWith(QByteArray(131072, 'x')));
    EXPECT_TRUE(after.endsWith(" [app] new\n"));
    EXPECT_EQ(after.count('\n'), 1);
    EXPECT_EQ(permissionsOf(logPath()), 0600u);
}

TEST_F(DiagnosticsTest, UnwritableLogKeepsItsEarlierLines)
{
    startWith("earlier diagnostics\n");
    ASSERT_TRUE(QFile::setPermissions(logPath(), QFile::ReadOwner));
    {
        // Lives just for the attempt to write, so the content is read back after it has ended.
        const FilePermissionsBindRoot asEveryone;
        // Root can normally open a file whatever its mode. Without this check the test could run
        // with a writable log and say nothing about the refusal.
        ASSERT_FALSE(QFile(logPath()).open(QIODevice::Append)) << "the log cannot be written";
        diagnostics.record(QStringLiteral("app"), QStringLiteral("new"));
    }
    EXPECT_EQ(readFile(logPath()), "earlier diagnostics\n");
}

TEST_F(DiagnosticsTest, MissingDataDirectoryIsNotCreated)
{
    diagnostics.start(environment.dataFile(QStringLiteral("missing")));
    diagnostics.record(QStringLiteral("app"), QStringLiteral("new"));
    // The parent exists, so creating the folder would have been possible; record() has to give up
    // instead.
    EXPECT_FALSE(QFileInfo::exists(environment.dataFile(QStringLiteral("missing"))));
}

TEST(DiagnosticsTimestamp, InternetDateTimeInTheGivenZone)
{
    struct Case {
        QDateTime instant;
        QTimeZone zone;
        const char *expected;
    };
    const QDateTime instant
        = QDateTime::fromString(QStringLiteral("2024-05-01T12:03:22.999Z"), Qt::ISODateWithMs);
    // The .999 is cut off, not rounded up to :23. The offset of -12,600 s gives 12:03 - 3:30 =
    // 08:33. London is an hour ahead in May, while four months earlier its offset is zero and is
    // written as Z, not +00:00.
    const Case cases[] = {
        {instant, QTimeZone::utc(), "2024-05-01T12:03:22Z"},
        {instant, QTimeZone(7200), "2024-05-01T14:03:22+02:00"},
        {instant, QTimeZone(-(3 * 3600 + 30 * 60)), "2024-05-01T08:33:22-03:30"},
        {instant, QTimeZone("Europe/London"), "2024-05-01T13:03:22+01:00"},
        {instant.addMonths(-4), QTimeZone("Europe/London"), "2024-01-01T12:03:22Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Diagnostics::timestamp(c.instant, c.zone), QLatin1String(c.expected)) << c.expected;
}

TEST(AppVersion, ShortVersionAndBuildWithQuestionMarksForMissingParts)
{
    // A null string stands for a missing part, and each part is replaced by its own question mark.
    EXPECT_EQ(appVersionString(QStringLiteral("2.0"), QStringLiteral("15")), u"2.0 (15)");
    EXPECT_EQ(appVersionString(QStringLiteral("2.0"), QString()), u"2.0 (?)");
    EXPECT_EQ(appVersionString(QString(), QString()), u"? (?)");
    EXPECT_EQ(appVersionString(),
        QStringLiteral("%1 (%2)").arg(
            QLatin1String(BuildInfo::shortVersion), QLatin1String(BuildInfo::buildNumber)));
}

} // namespace
