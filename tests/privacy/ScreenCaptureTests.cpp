/*
 * Checks that the pixels of a screen area come back right through a frame stream, a screenshot, an
 * external program and a legacy call. The first tests need no display: they feed frames and raw
 * pixmaps in by hand. The tool tests put small shell scripts in place of the external program and
 * look at its arguments and leftovers in temporary directories. The X11 tests start a virtual
 * server, put one coloured window on it and read it back. Where a test needs an asynchronous
 * answer, awaitAnswer runs the event loop until the callback comes and returns what it was given.
 */
#include "XvfbServer.h"
#include "platform/capture/FrameGrabber.h"
#include "platform/capture/ScreenshotTool.h"
#include "platform/capture/X11Display.h"
#include "platform/capture/X11ScreenCapture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Waits return as soon as their condition holds, so this bounds how long a hang lasts, not how
// long a passing run takes.
constexpr int waitMs = 60000;

// Waits for one answer of an asynchronous capture.
CaptureAnswer awaitAnswer(const std::function<void(ScreenCapture::Completion)> &start)
{
    std::optional<CaptureAnswer> answer;
    start([&answer](const CaptureAnswer &given) { answer = given; });
    // qWaitFor keeps the event loop running, which queued answers need in order to arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, waitMs));
    // After a timeout the test has already failed above; the substitute lets the caller go on
    // without reading an empty optional.
    return answer.value_or(CaptureAnswer::failure(CaptureError::noPicture));
}

TEST(FrameGrabberTest, KeepsTheFirstCompleteFrame)
{
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue = red;
    blue.fill(Qt::blue);

    // Of these four deliveries only the third counts: the first image is null, the second is
    // flagged incomplete, and the fourth comes after red was kept. A limit of 0 ms is enough
    // because the frame is already held.
    FrameGrabber early;
    early.receive(QImage(), true);
    early.receive(blue, false);
    early.receive(red, true);
    early.receive(blue, true);
    EXPECT_EQ(early.firstFrame(std::chrono::milliseconds(0)), red);

    FrameGrabber later;
    std::thread stream([&] {
        later.receive(blue, false);
        later.receive(red, true);
    });
    EXPECT_EQ(later.firstFrame(std::chrono::milliseconds(waitMs)), red);
    stream.join();

    // The second wait could last a minute, and cancel is there to end it from another thread. The
    // result is empty whether cancel comes before or during the wait.
    FrameGrabber none;
    EXPECT_EQ(none.firstFrame(std::chrono::milliseconds(1)), std::nullopt);
    std::thread canceller([&] { none.cancel(); });
    EXPECT_EQ(none.firstFrame(std::chrono::milliseconds(waitMs)), std::nullopt);
    canceller.join();
}

TEST(X11DisplayTest, ZPixmapsBecomeOpaquePictures)
{
    using Format = X11Display::PixmapFormat;
    // Two pixels a line, lines padded to 12 bytes: B, G, R, pad in least significant byte first.
    const uint8_t lsb[] = {0x30, 0x20, 0x10, 0x00, 0x03, 0x02, 0x01, 0x00, 0xee, 0xee, 0xee, 0xee, 0xff, 0, 0,
        0, 0, 0xff, 0, 0, 0xee, 0xee, 0xee, 0xee};
    const QImage picture
        = X11Display::convertZPixmap(lsb, sizeof lsb, QSize(2, 2), 24, Format {32, 96, false});
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixel(0, 0), 0xff102030u);
    EXPECT_EQ(picture.pixel(1, 0), 0xff010203u);
    EXPECT_EQ(picture.pixel(0, 1), 0xff0000ffu);
    EXPECT_EQ(picture.pixel(1, 1), 0xff00ff00u);

    // With the most significant byte first the unused byte leads, so 00 10 20 30 gives the same
    // colour as the first pixel above.
    const uint8_t msb[] = {0x00, 0x10, 0x20, 0x30};
    EXPECT_EQ(X11Display::convertZPixmap(msb, sizeof msb, QSize(1, 1), 24, Format {32, 32, true}).pixel(0, 0),
        0xff102030u);

    // Two lines of 8 bytes need 16, so a length of 8 gives a null image instead of a read past the
    // end. The next call has enough bytes, but its depth of 8 is not converted.
    EXPECT_TRUE(X11Display::convertZPixmap(lsb, 8, QSize(2, 2), 24, Format {32, 32, false}).isNull());
    EXPECT_TRUE(X11Display::convertZPixmap(lsb, sizeof lsb, QSize(2, 2), 8, Format {8, 32, false}).isNull());
}

// A stand-in for `import` that writes what the test says and records how it was called.
class ScreenshotToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment belongs to the whole process, so the old value is kept for TearDown to
        // put back.
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // A null value means the variable was not set before, so it is removed rather than left
        // behind empty.
        if (m_oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }

    // A tool that runs `body` with the output path in $out.
    QString tool(const QByteArray &body)
    {
        const QString path = m_tools.filePath(QStringLiteral("import-%1").arg(++m_count));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The empty loop walks the arguments and leaves the last one in $out. The arguments and
        // the shell's process id are written before the body runs, so they are on record even when
        // the body fails or never ends.
        file.write("#!/bin/sh\nfor out; do :; done\necho \"$@\" > '"
            + m_tools.filePath("arguments").toLocal8Bit() + "'\necho $$ > '"
            + m_tools.filePath("pid").toLocal8Bit() + "'\n" + body + "\n");
        // Closing writes out the buffered script before anything runs it; the execute bit is
        // needed to start it as a program.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The copy is made before the exit, so a non-zero status stands for a tool that wrote a
    // readable picture and still failed.
    QString writesPng(int status)
    {
        const QString png = m_tools.filePath(QStringLiteral("picture.png"));
        QImage picture(240, 60, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(png);
        return tool("cp '" + png.toLocal8Bit() + "' \"$out\"\nexit " + QByteArray::number(status));
    }

    CaptureAnswer capture(
        const QString &program, std::chrono::milliseconds limit = ScreenshotTool::standardLimit)
    {
        ScreenshotTool::Options options;
        options.program = program;
        options.limit = limit;
        ScreenshotTool screenshot(options);
        return awaitAnswer([&](ScreenCapture::Completion done) {
            screenshot.capture(QRect(293, 510, 240, 60), std::move(done));
        });
    }

    QByteArray recorded(const char *name) const
    {
        // An absent file reads as empty. Trimming drops the newline that echo adds, so the text
        // can be split or turned into a number.
        QFile file(m_tools.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

    QStringList leftInTemp() const
    {
        return QDir(m_temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }

    // Scripts and their records go to m_tools, so they do not show up in leftInTemp.
    QTemporaryDir m_temp;
    QTemporaryDir m_tools;
    QByteArray m_oldTemp;
    int m_count = 0;
};

TEST_F(ScreenshotToolTest, CropsTheRootWindowIntoAPrivatePngThatIsRemoved)
{
    const CaptureAnswer answer = capture(writesPng(0));
    ASSERT_TRUE(answer.hasPicture()) << answer.failureText().toStdString();
    EXPECT_EQ(answer.image().pixelColor(10, 10), QColor(Qt::blue));
    // echo joins the arguments with spaces, so the split gives six parts only while the output
    // path has no space in it.
    const QList<QByteArray> arguments = recorded("arguments").split(' ');
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_EQ(
        arguments.mid(0, 5), (QList<QByteArray> {"-silent", "-window", "root", "-crop", "240x60+293+510"}));
    const QFileInfo output(QString::fromLocal8Bit(arguments[5]));
    EXPECT_TRUE(output.fileName().startsWith(QLatin1String("lumivane-privacy-check-")));
    EXPECT_TRUE(output.fileName().endsWith(QLatin1String(".png")));
    // The prefix is 23 characters and the suffix 4, which leaves 36 between them; mid(23, 36) cuts
    // out that part, and it must hold no lower-case letters.
    EXPECT_EQ(output.fileName().size(), 23 + 36 + 4);
    EXPECT_EQ(output.fileName().mid(23, 36), output.fileName().mid(23, 36).toUpper());
    // Ending the section at -2 drops the last directory, so the file lies in a directory of its
    // own right under the temporary one. That directory has to be gone afterwards as well.
    EXPECT_EQ(output.absolutePath().section(QLatin1Char('/'), 0, -2), QDir(m_temp.path()).canonicalPath());
    EXPECT_TRUE(leftInTemp().isEmpty());
}

TEST_F(ScreenshotToolTest, EveryFailureIsTheToolsTextAndLeavesNothingBehind)
{
    const QString toolFailed = QStringLiteral("The screenshot tool did not produce a picture");
    // A picture written by a tool that then failed is not read.
    EXPECT_EQ(capture(writesPng(1)).failureText(), toolFailed);
    // An exit status of 0 is not enough: the file must also be there and decode as a picture.
    EXPECT_EQ(capture(tool("echo 'not a picture' > \"$out\"")).failureText(), toolFailed);
    EXPECT_EQ(capture(tool("exit 0")).failureText(), toolFailed);
    EXPECT_EQ(capture(tool("kill -9 $$")).failureText(), toolFailed);
    EXPECT_EQ(capture(m_tools.filePath(QStringLiteral("no-such-import"))).failureText(), toolFailed);
    EXPECT_TRUE(leftInTemp().isEmpty());
}

// The script creates its output and then waits for a 600 second sleep, so the 10 second limit has
// to end it, and there is a file to clean up.
TEST_F(ScreenshotToolTest, StuckToolIsKilledWithWhatItStarted)
{
    // A limit that even a loaded machine starts the tool and its child within.
    const CaptureAnswer answer = capture(tool("touch \"$out\"\nsleep 600 &\necho $! > '"
                                             + m_tools.filePath("child").toLocal8Bit() + "'\nwait"),
        std::chrono::seconds(10));
    EXPECT_EQ(answer.failureText(), QStringLiteral("The capture did not finish in time"));
    for (const char *name : {"pid", "child"}) {
        const pid_t pid = pid_t(recorded(name).toInt());
        ASSERT_GT(pid, 0) << name;
        // Signal 0 sends nothing and only asks whether the process exists. Waiting covers the time
        // until a killed process has been reaped.
        EXPECT_TRUE(QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, waitMs)) << name;
    }
    EXPECT_TRUE(leftInTemp().isEmpty());
}

class X11ScreenCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so showWindow is not reached without a connection, and
        // the test body does not run.
        if (!server.isRunning())
            GTEST_SKIP() << "Xvfb is not installed";
        server.showWindow(QRect(100, 100, 240, 60), 0x3366cc);
    }

    X11ScreenCapture::Options options(const QByteArray &display)
    {
        X11ScreenCapture::Options options;
        options.displayName = display;
        return options;
    }

    XvfbServer server;
    // Covers x 120 to 159 and y 110 to 129, inside the window's 100 to 339 and 100 to 159, so each
    // captured pixel should have the window's colour.
    const QRect area {120, 110, 40, 20};
};

TEST_F(X11ScreenCaptureTest, EveryMethodSeesAWindowOnTheScreen)
{
    X11ScreenCapture capture(options(server.name()));
    std::vector<CaptureAnswer> answers;
    answers.push_back(awaitAnswer([&](auto done) { capture.captureStream(area, std::move(done)); }));
    answers.push_back(awaitAnswer([&](auto done) { capture.captureScreenshot(area, std::move(done)); }));
    if (!QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        answers.push_back(awaitAnswer([&](auto done) { capture.systemTool(area, std::move(done)); }));
    answers.push_back(capture.captureLegacy(area));
    for (const CaptureAnswer &answer : answers) {
        ASSERT_TRUE(answer.hasPicture()) << answer.failureText().toStdString();
        EXPECT_EQ(answer.image().size(), area.size());
        EXPECT_EQ(answer.image().pixelColor(5, 5), QColor(0x33, 0x66, 0xcc));
    }
}

TEST_F(X11ScreenCaptureTest, AreaOffTheScreenIsRefusedWithoutEndingTheProcess)
{
    X11ScreenCapture::Options limited = options(server.name());
    limited.frameWait = std::chrono::milliseconds(300);
    X11ScreenCapture capture(limited);
    // The virtual screen is 640 by 480 and this area reaches x 840 and y 510, so lying partly
    // outside is already enough to be refused.
    const QRect outside(600, 450, 240, 60);
    EXPECT_EQ(
        awaitAnswer([&](auto done) { capture.captureScreenshot(outside, std::move(done)); }).failureText(),
        message(CaptureError::refused));
    EXPECT_EQ(awaitAnswer([&](auto done) { capture.captureStream(outside, std::move(done)); }).failureText(),
        message(CaptureError::noPicture));
    // Xlib's default handler exits the process on an X error, so getting past this call is part of
    // the check.
    EXPECT_EQ(capture.captureLegacy(outside).failureText(), message(CaptureError::noPicture));
}

TEST_F(X11ScreenCaptureTest, MissingDisplayOrXlibIsTold)
{
    // XvfbServer picks display numbers from 300 to 899, so 4999 is not one of its own.
    X11ScreenCapture::Options missing = options(":4999");
    missing.xlib = "libX11-that-is-not-there.so";
    X11ScreenCapture nowhere(missing);
    EXPECT_EQ(awaitAnswer([&](auto done) { nowhere.captureStream(area, std::move(done)); }).failureText(),
        message(CaptureError::noDisplay));
    EXPECT_EQ(awaitAnswer([&](auto done) { nowhere.captureScreenshot(area, std::move(done)); }).failureText(),
        message(CaptureError::noDisplay));
    // Library and display are both missing here, and the library is what gets reported. With the
    // default library name the next call gets as far as the missing display.
    EXPECT_EQ(nowhere.captureLegacy(area).failureText(), QStringLiteral("Not available on this system"));
    EXPECT_EQ(X11ScreenCapture(options(":4999")).captureLegacy(area).failureText(),
        message(CaptureError::noDisplay));
}

TEST_F(X11ScreenCaptureTest, DestroyingTheCaptureDropsItsAnswers)
{
    bool answered = false;
    {
        X11ScreenCapture capture(options(server.name()));
        capture.captureStream(area, [&](const CaptureAnswer &) { answered = true; });
        capture.captureScreenshot(area, [&](const CaptureAnswer &) { answered = true; });
    }
    // Runs the event loop for a while, so that an answer still queued would have the chance to
    // arrive and be noticed.
    QTest::qWait(200);
    EXPECT_FALSE(answered);
}

} // namespace
