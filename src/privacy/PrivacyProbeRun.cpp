/*
 * Runs a privacy check as a chain of steps on the event loop. start() shows the panels; their
 * exposure, or the time limit, leads to panelsShown(), and after a settling pause captureNext()
 * takes one method at a time, with record() storing each answer and asking for the next. When no
 * method is left, finish() hands the result over. Without permission or a screen the chain is cut
 * short and each method gets the same inconclusive reason. An object serves one run, since m_next
 * and m_done are not set back.
 */
#include "privacy/PrivacyProbeRun.h"

#include "platform/capture/X11ScreenCapture.h"
#include "privacy/PrivacyCheckModel.h"
#include "privacy/PrivacyProbe.h"
#include "windows/NotePanel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

PrivacyProbeRun::Environment PrivacyProbeRun::Environment::system()
{
    Environment environment;
    environment.makeCapture = [] { return std::make_unique<X11ScreenCapture>(); };
    environment.hasPermission = &PrivacyCheckModel::screenCapturePermissionPreflight;
    environment.systemVersion = &PrivacyCheckModel::currentSystemVersion;
    return environment;
}

PrivacyProbeRun::PrivacyProbeRun(
    bool protection, QList<CaptureMethod> methods, Environment environment, Completion done, QObject *parent)
    : QObject(parent)
    , m_protection(protection)
    , m_methods(std::move(methods))
    , m_environment(std::move(environment))
    , m_done(std::move(done))
{
    // The one timer serves two waits in turn: first for the panels to be exposed, then for them to
    // settle.
    m_wait.setSingleShot(true);
}

PrivacyProbeRun::~PrivacyProbeRun()
{
    // The capture goes first: a capture still under way must not answer into a half-torn run.
    m_capture.reset();
    m_probe.reset();
}

void PrivacyProbeRun::start()
{
    m_result.protectionWasOn = m_protection;
    m_result.systemVersion = m_environment.systemVersion();
    if (!m_environment.hasPermission()) {
        giveEveryMethod(QCoreApplication::translate("PrivacyProbe", "Screen Recording permission is off"));
        return;
    }
    m_probe = PrivacyProbe::make(m_protection);
    if (!m_probe) {
        giveEveryMethod(QCoreApplication::translate("PrivacyProbe", "No display found"));
        return;
    }
    // Must come before the event filters: showing is what gives the panels the window handles used
    // next.
    m_probe->show();
    for (NotePanel *panel : {&m_probe->testWindow(), &m_probe->controlWindow()})
        panel->windowHandle()->installEventFilter(this);
    // The window system maps the panels when it gets to it; a run that cannot see them shown
    // still goes on after a while, and its captures tell what they saw.
    connect(&m_wait, &QTimer::timeout, this, &PrivacyProbeRun::panelsShown);
    m_wait.start(m_environment.showLimit);
    // The panels may have been exposed before the filters were in place, and then no event would
    // tell.
    if (m_probe->isExposed())
        panelsShown();
}

bool PrivacyProbeRun::eventFilter(QObject *watched, QEvent *event)
{
    // Queued, because the filter sees the event before the window does. Both panels may queue a
    // call; panelsShown() ignores the second.
    if (event->type() == QEvent::Expose && m_probe && m_probe->isExposed() && m_next == 0)
        QMetaObject::invokeMethod(this, &PrivacyProbeRun::panelsShown, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void PrivacyProbeRun::panelsShown()
{
    // A capture object marks this step as done, so the time limit, start() and queued calls cannot
    // begin it twice.
    if (!m_probe || m_capture)
        return;
    for (NotePanel *panel : {&m_probe->testWindow(), &m_probe->controlWindow()})
        panel->windowHandle()->removeEventFilter(this);
    m_probe->draw();
    m_capture = m_environment.makeCapture();
    // Without this the next timeout would call panelsShown() as well.
    m_wait.disconnect(this);
    connect(&m_wait, &QTimer::timeout, this, &PrivacyProbeRun::captureNext);
    m_wait.start(m_environment.settleTime);
}

void PrivacyProbeRun::giveEveryMethod(const QString &reason)
{
    for (const CaptureMethod method : std::as_const(m_methods))
        m_result.outcomes.insert(method, CaptureOutcome::inconclusive(reason));
    m_next = m_methods.size();
    // Answered later, like a run that captured: the caller is never called back from start().
    QMetaObject::invokeMethod(this, &PrivacyProbeRun::finish, Qt::QueuedConnection);
}

// m_next moves on before the capture starts, because captureLegacy() answers at once and record()
// then calls back into this method. An empty method list goes straight to finish().
void PrivacyProbeRun::captureNext()
{
    if (m_next >= m_methods.size()) {
        finish();
        return;
    }
    const CaptureMethod method = m_methods.at(m_next++);
    const QRect area = m_probe->capturePixels();
    const auto answered = [this, method](const CaptureAnswer &answer) { record(method, answer); };
    switch (method) {
    case CaptureMethod::stream:
        m_capture->captureStream(area, answered);
        break;
    case CaptureMethod::screenshot:
        m_capture->captureScreenshot(area, answered);
        break;
    case CaptureMethod::systemTool:
        m_capture->systemTool(area, answered);
        break;
    case CaptureMethod::legacy:
        record(method, m_capture->captureLegacy(area));
        break;
    }
}

void PrivacyProbeRun::record(CaptureMethod method, const CaptureAnswer &answer)
{
    m_result.outcomes.insert(method,
        answer.hasPicture() ? PrivacyProbe::classify(answer.image())
                            : CaptureOutcome::inconclusive(answer.failureText()));
    captureNext();
}

// An empty m_done means there is nobody left to answer, so a second call does nothing. The panels
// are gone before the callback runs, and probe() is null inside it.
void PrivacyProbeRun::finish()
{
    if (!m_done)
        return;
    m_result.date = Timestamp::now();
    m_probe.reset();
    // The capture stays until the run is destroyed: this may run inside one of its answers.
    const Completion done = std::exchange(m_done, nullptr);
    done(m_result);
}
