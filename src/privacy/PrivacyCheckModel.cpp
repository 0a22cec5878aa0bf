/*
 * Drives one probe run at a time and carries its result to the views and, if it tells something,
 * to the settings. run() creates the run, whose callback lands in finishRun(); cancel() and the
 * destructor delete it instead. The two answers about earlier checks are worked out from the
 * settings at each call, so the settings' change signals are passed on as the model's own.
 */
#include "privacy/PrivacyCheckModel.h"

#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"

PrivacyCheckModel::PrivacyCheckModel(
    AppSettings &settings, bool hasPermission, PrivacyProbeRun::Environment environment, QObject *parent)
    : QObject(parent)
    , m_hasPermission(hasPermission)
    , m_settings(settings)
    , m_environment(std::move(environment))
{
    watchSettings();
}

PrivacyCheckModel::~PrivacyCheckModel()
{
    // The run's callback captures this model, so the run must not outlive it. Without a run the
    // pointer is null and the delete does nothing.
    delete m_run.data();
}

QString PrivacyCheckModel::currentSystemVersion()
{
    return Diagnostics::operatingSystemVersion();
}

void PrivacyCheckModel::setHasPermission(bool value)
{
    if (m_hasPermission == value)
        return;
    m_hasPermission = value;
    Q_EMIT hasPermissionChanged();
}

void PrivacyCheckModel::run(bool protection)
{
    if (m_isRunning)
        return;
    setRunning(true);
    m_run = new PrivacyProbeRun(protection, {allCaptureMethods.begin(), allCaptureMethods.end()},
        m_environment, [this](const PrivacyCheckResult &result) { finishRun(result); });
    // Started only once m_run and the running flag are set: a run that finished inside start()
    // would otherwise leave the model marked as running for good.
    m_run->start();
}

void PrivacyCheckModel::cancel()
{
    if (!m_isRunning)
        return;
    // The QPointer becomes null by itself when the run is destroyed.
    delete m_run.data();
    setRunning(false);
}

void PrivacyCheckModel::finishRun(const PrivacyCheckResult &result)
{
    // The run may be inside one of its own captures' answers: it goes once that has returned.
    dropRun();
    // While resultChanged is emitted the model still counts as running, so a handler that calls
    // run() is ignored. The settings are written last: handlers of both signals still see the
    // previous record there.
    m_result = result;
    Q_EMIT resultChanged();
    setRunning(false);
    recordResult(result);
}

void PrivacyCheckModel::dropRun()
{
    if (m_run)
        m_run->deleteLater();
    // Cleared now, since deleteLater() leaves the object alive until the event loop gets to it; a
    // cancel() or destruction before then must not delete it directly.
    m_run = nullptr;
}

void PrivacyCheckModel::recordResult(const PrivacyCheckResult &result)
{
    // Without the protection a visible panel is expected, and without a conclusive outcome nothing
    // was learned; the earlier record stays in both cases.
    if (!result.protectionWasOn || !result.hasConclusiveOutcome())
        return;
    m_settings.setPrivacyCheckSystemVersion(result.systemVersion);
    m_settings.setPrivacyCheckFoundVisible(result.hasVisibleOutcome());
}

bool PrivacyCheckModel::isCheckedOnThisSystem() const
{
    const std::optional<QString> checked = m_settings.privacyCheckSystemVersion();
    // The strings must be equal, so a system update that changes the version text makes the check
    // count as not done.
    return checked && *checked == m_environment.systemVersion();
}

bool PrivacyCheckModel::warnsThatNotesShow() const
{
    return m_settings.hideFromScreenSharing() && isCheckedOnThisSystem()
        && m_settings.privacyCheckFoundVisible() && !m_settings.notesHidden();
}

void PrivacyCheckModel::setRunning(bool value)
{
    if (m_isRunning == value)
        return;
    m_isRunning = value;
    Q_EMIT isRunningChanged();
}

void PrivacyCheckModel::watchSettings()
{
    // Both are read from the settings each time, so a change of what they stand on is told.
    connect(&m_settings, &AppSettings::privacyCheckSystemVersionChanged, this,
        &PrivacyCheckModel::isCheckedOnThisSystemChanged);
    // The warning depends on all four settings, the answer above on the version alone; a new
    // version therefore announces both.
    for (const auto signal :
        {&AppSettings::privacyCheckSystemVersionChanged, &AppSettings::privacyCheckFoundVisibleChanged,
            &AppSettings::hideFromScreenSharingChanged, &AppSettings::notesHiddenChanged})
        connect(&m_settings, signal, this, &PrivacyCheckModel::warnsThatNotesShowChanged);
}
