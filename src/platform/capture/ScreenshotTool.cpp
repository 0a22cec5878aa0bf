/*
 * Runs the external tool for one capture at a time and turns the PNG it writes into an answer. The
 * tool's exit, a failed start and a capture that could not begin lead to `finish`, which reads the
 * file, cleans up and answers; the deadline cleans up and answers without reading. `m_done` marks
 * a capture as open and is emptied before the completion runs, so a late event finds nothing to
 * answer.
 */
#include "platform/capture/ScreenshotTool.h"

#include "foundation/UuidText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <csignal>
#include <unistd.h>

ScreenshotTool::ScreenshotTool(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // Cleaned up before answering, since the completion may destroy this object.
        stopTool();
        answer(CaptureAnswer::failure(CaptureError::timedOut));
    });
}

ScreenshotTool::~ScreenshotTool()
{
    m_done = nullptr;
    stopTool();
}

QString ScreenshotTool::fileName()
{
    return QStringLiteral("lumivane-privacy-check-%1.png").arg(uuidText(QUuid::createUuid()));
}

QStringList ScreenshotTool::arguments(const QRect &area, const QString &path)
{
    // An area of 800 by 600 at (10, 20) gives the crop `800x600+10+20`.
    return {QStringLiteral("-silent"), QStringLiteral("-window"), QStringLiteral("root"),
        QStringLiteral("-crop"),
        QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()), path};
}

void ScreenshotTool::capture(const QRect &area, ScreenCapture::Completion done)
{
    // Dropped before the clean-up, so a capture replaced by this one is never answered.
    m_done = nullptr;
    stopTool();
    m_done = std::move(done);

    const QString program = QStandardPaths::findExecutable(m_options.program);
    m_folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("lumivane-XXXXXX")));
    if (program.isEmpty() || !m_folder->isValid()) {
        // Answered like every other capture: later, on this thread.
        QMetaObject::invokeMethod(
            this, [this] { finish(-1); }, Qt::QueuedConnection);
        return;
    }
    m_path = m_folder->filePath(fileName());

    m_process = std::make_unique<QProcess>();
    if (!m_options.displayName.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(m_options.displayName));
        m_process->setProcessEnvironment(environment);
    }
    // A group of its own, so that a stuck tool is killed together with what it started.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process.get(), &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit ? code : -1);
    });
    // Only a failed start is handled here, because `finished` does not follow it. A crash does
    // arrive through `finished`, where it becomes -1.
    connect(m_process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(-1);
    });
    m_deadline.start(m_options.limit);
    m_process->start(program, arguments(area, m_path));
}

void ScreenshotTool::finish(int status)
{
    if (!m_done)
        return;
    QImage image;
    // The file is read into memory here because `stopTool` deletes it. An exit code of 0 is not
    // enough: a missing or undecodable file leaves the image null and counts as a failed tool.
    if (status == 0) {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            image = QImage::fromData(file.readAll());
    }
    stopTool();
    answer(image.isNull() ? CaptureAnswer::failure(CaptureError::toolFailed) : CaptureAnswer::picture(image));
}

void ScreenshotTool::answer(const CaptureAnswer &answer)
{
    if (!m_done)
        return;
    // The answer may end this object, so nothing touches it afterwards.
    const ScreenCapture::Completion done = std::exchange(m_done, nullptr);
    done(answer);
}

void ScreenshotTool::stopTool()
{
    m_deadline.stop();
    if (m_process) {
        // Without this, the wait below could emit `finished` and enter `finish` again.
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            // A negative pid addresses the process group, whose id is the tool's own pid. The
            // plain `kill` after it still reaches the tool when that group does not exist yet.
            if (const qint64 pid = m_process->processId(); pid > 0)
                ::kill(-pid_t(pid), SIGKILL);
            m_process->kill();
            m_process->waitForFinished();
        }
        // This may run inside the process's own signal, so it goes once that has returned.
        m_process.release()->deleteLater();
    }
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
    // Removes the folder together with anything else the tool left in it.
    m_folder.reset();
}
