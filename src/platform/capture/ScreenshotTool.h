#pragma once

#include "platform/capture/ScreenCapture.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>

class QProcess;
class QTemporaryDir;

// The desktop's command-line screenshot tool, ImageMagick's `import`, writing one PNG into a
// private temporary folder that is removed after every capture, whatever the tool did. A tool
// that runs past its time limit is killed with everything it started.
class ScreenshotTool : public QObject {
    Q_OBJECT
public:
    static constexpr const char *standardProgram = "import";
    static constexpr std::chrono::milliseconds standardLimit {20000};

    struct Options {
        // Found on $PATH when it holds no slash.
        QString program = QString::fromLatin1(standardProgram);
        // The X display the tool captures; empty keeps $DISPLAY.
        QByteArray displayName;
        std::chrono::milliseconds limit = standardLimit;
    };

    explicit ScreenshotTool(Options options, QObject *parent = nullptr);
    ~ScreenshotTool() override;

    // Starts one capture of `area` (root-window pixels). One at a time: a capture still under
    // way is cancelled first.
    void capture(const QRect &area, ScreenCapture::Completion done);

    // "lumivane-privacy-check-" + an upper-case UUID + ".png".
    static QString fileName();
    static QStringList arguments(const QRect &area, const QString &path);

private:
    void finish(int status);
    void answer(const CaptureAnswer &answer);
    void stopTool();

    Options m_options;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    QTimer m_deadline;
    ScreenCapture::Completion m_done;
};
