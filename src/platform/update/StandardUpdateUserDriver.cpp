/*
 * Turns the updater's events into message boxes and one progress dialog. Questions and outcomes go
 * through the AlertPresenter, whose returned button index becomes the user's choice. The progress
 * dialog lives from downloadStarted to downloadFinished, and its Cancel button runs the callback
 * given by the updater.
 */
#include "platform/update/StandardUpdateUserDriver.h"

#include "platform/alerts/AlertPresenter.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace {

// The driver is not a QObject and has no tr of its own; this supplies the class name as the
// translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("StandardUpdateUserDriver", text);
}

} // namespace

StandardUpdateUserDriver::StandardUpdateUserDriver(AlertPresenter &alerts)
    : m_alerts(alerts)
{ }

// Defined here, where QProgressDialog is a complete type, as the unique_ptr needs to delete it.
StandardUpdateUserDriver::~StandardUpdateUserDriver() = default;

UpdateUserDriver::Choice StandardUpdateUserDriver::showUpdateFound(const FoundUpdate &update)
{
    Alert alert;
    alert.style = Alert::Style::informational;
    if (update.downloaded) {
        alert.messageText = tr("A new version of Lumivane is ready to install");
        alert.informativeText = tr("Lumivane %1 has been downloaded and verified. Install it and relaunch "
                                   "Lumivane now? Your notes come back right where they were.")
                                    .arg(update.version);
        // The installing button must stay first in both lists: index 0 is read as consent below.
        alert.buttons = {tr("Install and Relaunch"), tr("Later")};
    } else {
        alert.messageText = tr("A new version of Lumivane is available");
        // Both values go in with one call, so a percent sign inside the first is not taken for a
        // placeholder.
        alert.informativeText = tr("Lumivane %1 is available; you have %2. Download and install it now?")
                                    .arg(update.version, update.currentVersion);
        alert.buttons = {tr("Install Update"), tr("Remind Me Later")};
    }
    // Trimmed first, so notes of blanks alone add no empty paragraph. Notes of 2000 characters
    // become the first 1500 and an ellipsis.
    const QString notes = update.releaseNotes.trimmed();
    if (!notes.isEmpty()) {
        alert.informativeText += QStringLiteral("\n\n")
            + (notes.size() > releaseNotesLimit ? notes.left(releaseNotesLimit) + QStringLiteral("…")
                                                : notes);
    }
    // Any result other than the first button counts as later.
    return m_alerts.present(alert) == 0 ? Choice::install : Choice::later;
}

void StandardUpdateUserDriver::showUpToDate(const QString &currentVersion)
{
    Alert alert;
    alert.style = Alert::Style::informational;
    alert.messageText = tr("You're up to date");
    alert.informativeText = tr("Lumivane %1 is the newest version available.").arg(currentVersion);
    alert.buttons = {tr("OK")};
    m_alerts.present(alert);
}

void StandardUpdateUserDriver::showError(UpdateError error)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("Lumivane could not update itself");
    alert.informativeText = message(error);
    alert.buttons = {tr("OK")};
    m_alerts.present(alert);
}

void StandardUpdateUserDriver::downloadStarted(std::function<void()> cancel)
{
    // A range of 0 to 0 shows a busy indicator until the first progress report sets a maximum.
    m_progress = std::make_unique<QProgressDialog>(tr("Downloading the update…"), tr("Cancel"), 0, 0);
    m_progress->setWindowTitle(tr("Lumivane Update"));
    m_progress->setMinimumDuration(0);
    // Otherwise the dialog would reset and hide on reaching its maximum, while the file is still
    // being checked.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    // With the dialog as context, the connection ends when the dialog is destroyed.
    QObject::connect(m_progress.get(), &QProgressDialog::canceled, m_progress.get(), std::move(cancel));
    m_progress->show();
    m_progress->raise();
    m_progress->activateWindow();
}

void StandardUpdateUserDriver::downloadProgress(qint64 received, qint64 total)
{
    if (!m_progress)
        return;
    // The dialog counts in int; kibibytes keep any real file in range.
    m_progress->setMaximum(static_cast<int>(total / 1024));
    // A build of 104857600 bytes counts to 102400.
    m_progress->setValue(static_cast<int>(received / 1024));
}

// Releasing the pointer leaves it null, so a second call or late progress does nothing.
void StandardUpdateUserDriver::downloadFinished()
{
    // May run inside the dialog's own Cancel signal.
    if (m_progress)
        m_progress.release()->deleteLater();
}
