#pragma once

#include "platform/capture/ScreenCapture.h"
#include "privacy/PrivacyProbe.h"
#include "privacy/PrivacyProbeRun.h"

#include <QColor>
#include <QCoreApplication>
#include <QList>
#include <QPainter>
#include <memory>

// A picture of the probe area as a capture would give it: both panels, only the control panel
// (the test panel left out), or nothing of the screen.
enum class Scene { bothPanels, controlOnly, black };

inline QImage sceneImage(Scene scene, QSize size = QSize(240, 60))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    if (scene == Scene::black)
        return image;
    QPainter painter(&image);
    const int quarter = size.width() / 4;
    const auto fill = [&](int index, PrivacyProbe::Components rgb) {
        painter.fillRect(QRect(index * quarter, 0, quarter, size.height()), QColor(rgb[0], rgb[1], rgb[2]));
    };
    if (scene == Scene::bothPanels) {
        fill(0, PrivacyProbe::magenta);
        fill(1, PrivacyProbe::green);
    } else {
        // The desktop behind a panel that capture left out.
        painter.fillRect(QRect(0, 0, 2 * quarter, size.height()), QColor(40, 60, 80));
    }
    fill(2, PrivacyProbe::blue);
    fill(3, PrivacyProbe::orange);
    return image;
}

// Captures that answer when the test says so. It records what was asked and tells when it is
// destroyed (a cancelled run destroys its capture).
class FakeScreenCapture : public ScreenCapture {
public:
    struct Log {
        QList<QString> calls;
        QList<QRect> areas;
        QList<Completion> pending;
        bool destroyed = false;
        // Answers every asynchronous capture at once (queued) with this answer when set.
        std::optional<CaptureAnswer> automatic;
        CaptureAnswer legacyAnswer = CaptureAnswer::picture(sceneImage(Scene::bothPanels));
    };

    explicit FakeScreenCapture(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    { }
    ~FakeScreenCapture() override { m_log->destroyed = true; }

    void captureStream(const QRect &area, Completion done) override
    {
        ask(QStringLiteral("stream"), area, done);
    }
    void captureScreenshot(const QRect &area, Completion done) override
    {
        ask(QStringLiteral("screenshot"), area, done);
    }
    void systemTool(const QRect &area, Completion done) override
    {
        ask(QStringLiteral("systemTool"), area, done);
    }
    CaptureAnswer captureLegacy(const QRect &area) override
    {
        m_log->calls.append(QStringLiteral("legacy"));
        m_log->areas.append(area);
        return m_log->legacyAnswer;
    }

private:
    void ask(const QString &name, const QRect &area, Completion done)
    {
        m_log->calls.append(name);
        m_log->areas.append(area);
        if (m_log->automatic) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [done, answer = *m_log->automatic] { done(answer); },
                Qt::QueuedConnection);
            return;
        }
        m_log->pending.append(std::move(done));
    }

    std::shared_ptr<Log> m_log;
};

// A run's environment over a fake capture, with no wait before the first capture.
inline PrivacyProbeRun::Environment fakeEnvironment(const std::shared_ptr<FakeScreenCapture::Log> &log,
    std::shared_ptr<QString> systemVersion, bool permission = true)
{
    PrivacyProbeRun::Environment environment;
    environment.makeCapture = [log] { return std::make_unique<FakeScreenCapture>(log); };
    environment.hasPermission = [permission] { return permission; };
    environment.systemVersion = [systemVersion] { return *systemVersion; };
    environment.settleTime = std::chrono::milliseconds(0);
    return environment;
}
