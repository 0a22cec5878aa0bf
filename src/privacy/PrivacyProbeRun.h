#pragma once

#include "privacy/CaptureMethod.h"
#include "privacy/PrivacyCheckResult.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class CaptureAnswer;
class PrivacyProbe;
class ScreenCapture;

// One run of the privacy check: shows the probe, captures it with each method in turn, judges
// each picture by its colours and answers with the result. It never fails: every problem
// becomes an inconclusive outcome. Destroying it cancels the run: the panels go, captures
// under way are stopped and nothing is answered. Main thread only.
class PrivacyProbeRun : public QObject {
    Q_OBJECT
public:
    // What a run needs of the system; tests hand in their own.
    struct Environment {
        // A capture for one run; destroying it cancels whatever it still has under way.
        std::function<std::unique_ptr<ScreenCapture>()> makeCapture;
        // Whether the application may capture the screen, asked without prompting.
        std::function<bool()> hasPermission;
        std::function<QString()> systemVersion;
        // How long the panels stand on screen before the first capture.
        std::chrono::milliseconds settleTime {350};
        // How long to wait for the window system to show the panels.
        std::chrono::milliseconds showLimit {5000};

        // The X server, with no permission to ask for.
        static Environment system();
    };
    // Called once, when the run has ended; never from inside start().
    using Completion = std::function<void(const PrivacyCheckResult &result)>;

    PrivacyProbeRun(bool protection, QList<CaptureMethod> methods, Environment environment, Completion done,
        QObject *parent = nullptr);
    ~PrivacyProbeRun() override;

    void start();
    // Null before the panels are built and after the run.
    PrivacyProbe *probe() const { return m_probe.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void giveEveryMethod(const QString &reason);
    void panelsShown();
    void captureNext();
    void record(CaptureMethod method, const CaptureAnswer &answer);
    void finish();

    bool m_protection;
    QList<CaptureMethod> m_methods;
    Environment m_environment;
    Completion m_done;
    PrivacyCheckResult m_result;
    std::unique_ptr<PrivacyProbe> m_probe;
    std::unique_ptr<ScreenCapture> m_capture;
    qsizetype m_next = 0;
    QTimer m_wait;
};
