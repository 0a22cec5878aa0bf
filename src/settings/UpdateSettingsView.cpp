/*
 * Builds the pane's widgets once and afterwards keeps them in step with the update controller. Its
 * signals, the minute timer and the check boxes' handlers lead to refresh(), which reads the state
 * anew instead of keeping a copy. The updater object can appear, go away or be replaced, so it is
 * fetched from the controller at each use and tested for null. Check marks are set only by
 * loadChoices() and the two toggle handlers; refresh() takes the rest of the display from them and
 * the controller.
 */
#include "settings/UpdateSettingsView.h"

#include "BuildInfo.h"
#include "platform/update/SoftwareUpdater.h"
#include "shell/AppVersion.h"
#include "shell/TextColor.h"
#include "shell/UpdateController.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Word-wrapped secondary text at 85 % of the label's own size: a 10 pt font becomes 8.5 pt.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    setSecondaryTextColor(*label);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

} // namespace

UpdateSettingsView::UpdateSettingsView(UpdateController &updates, const QString &feedHost, QWidget *parent)
    : QWidget(parent)
    , m_updates(updates)
{
    setObjectName(QStringLiteral("UpdateSettingsView"));
    // Must come before the connections and the first refresh(), which use widget pointers that are
    // null until then.
    build(feedHost);
    // A change of configuration can bring another updater, so the watch moves to it before the
    // choices are read.
    connect(&m_updates, &UpdateController::isConfiguredChanged, this, [this] {
        watchController();
        loadChoices();
    });
    connect(&m_updates, &UpdateController::updateIsWaitingChanged, this, &UpdateSettingsView::refresh);
    // Only the interval is set here; showEvent() starts the timer.
    m_clock.setInterval(std::chrono::minutes(1));
    connect(&m_clock, &QTimer::timeout, this, &UpdateSettingsView::refresh);
    watchController();
    refresh();
}

QString UpdateSettingsView::standardFeedHost()
{
    // A feed URL without a host gives an empty string, and the privacy caption then names no
    // server.
    return QUrl(QString::fromUtf8(BuildInfo::updateFeedURL)).host();
}

void UpdateSettingsView::build(const QString &feedHost)
{
    auto *layout = new QVBoxLayout(this);

    auto *section = new QGroupBox(this);
    auto *form = new QVBoxLayout(section);
    auto *versionRow = new QFormLayout;
    auto *version = new QLabel(appVersionString(), section);
    version->setObjectName(QStringLiteral("version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versionRow->addRow(tr("Version"), version);
    form->addLayout(versionRow);

    m_notConfigured = new QLabel(section);
    m_notConfigured->setObjectName(QStringLiteral("notConfigured"));
    m_notConfigured->setWordWrap(true);
    setSecondaryTextColor(*m_notConfigured);
    form->addWidget(m_notConfigured);

    // One container for everything that needs an updater, so refresh() can show or hide it in a
    // single call.
    m_choices = new QWidget(section);
    auto *choices = new QVBoxLayout(m_choices);
    choices->setContentsMargins(0, 0, 0, 0);
    m_automatic = new QCheckBox(tr("Check for updates automatically"), m_choices);
    m_automatic->setObjectName(QStringLiteral("automatic"));
    // clicked is emitted for the user's action but not for setChecked(), so code can set the boxes
    // without writing back to the updater or calling the handlers again. The same holds for the
    // second box.
    connect(m_automatic, &QCheckBox::clicked, this, &UpdateSettingsView::automaticToggled);
    choices->addWidget(m_automatic);

    m_installs = new QCheckBox(tr("Install updates automatically"), m_choices);
    m_installs->setObjectName(QStringLiteral("installs"));
    connect(m_installs, &QCheckBox::clicked, this, &UpdateSettingsView::installsToggled);
    auto *installsColumn = new QVBoxLayout;
    // The box and its explanation get a column of their own, so they sit closer together than the
    // other rows.
    installsColumn->setSpacing(2);
    installsColumn->addWidget(m_installs);
    installsColumn->addWidget(caption(tr("Installed while you're away from this computer, or when Lumivane "
                                         "quits. Your notes come back right where they were."),
        m_choices));
    choices->addLayout(installsColumn);

    auto *checkRow = new QHBoxLayout;
    m_checkButton = new QPushButton(tr("Check for Updates…"), m_choices);
    m_checkButton->setObjectName(QStringLiteral("checkForUpdates"));
    connect(m_checkButton, &QPushButton::clicked, this, &UpdateSettingsView::checkForUpdates);
    checkRow->addWidget(m_checkButton, 0, Qt::AlignVCenter);
    checkRow->addStretch();
    m_lastChecked = caption(QString(), m_choices);
    m_lastChecked->setObjectName(QStringLiteral("lastChecked"));
    // caption() turned wrapping on; this text stays on one line beside the button.
    m_lastChecked->setWordWrap(false);
    checkRow->addWidget(m_lastChecked, 0, Qt::AlignVCenter);
    choices->addLayout(checkRow);

    m_waitingNotice = new QWidget(m_choices);
    m_waitingNotice->setObjectName(QStringLiteral("waitingNotice"));
    auto *notice = new QHBoxLayout(m_waitingNotice);
    notice->setContentsMargins(0, 0, 0, 0);
    auto *symbol = new QLabel(m_waitingNotice);
    const QIcon icon = QIcon::fromTheme(
        QStringLiteral("software-update-available"), style()->standardIcon(QStyle::SP_ArrowDown));
    symbol->setPixmap(icon.pixmap(16, 16));
    auto *noticeText = new QLabel(tr("A new version is ready to install."), m_waitingNotice);
    setTextColor(*noticeText, QColor(0x0a, 0x84, 0xff));
    notice->addWidget(symbol);
    notice->addWidget(noticeText);
    notice->addStretch();
    choices->addWidget(m_waitingNotice);
    form->addWidget(m_choices);
    layout->addWidget(section);

    // What a check sends matters only where checks happen.
    m_privacy = new QGroupBox(this);
    auto *privacyLayout = new QVBoxLayout(m_privacy);
    auto *sends = caption(privacyCaptionText(feedHost), m_privacy);
    sends->setObjectName(QStringLiteral("privacyCaption"));
    privacyLayout->addWidget(sends);
    layout->addWidget(m_privacy);
    layout->addStretch();
}

QString UpdateSettingsView::privacyCaptionText(const QString &feedHost)
{
    const QString rest = tr("No information about you or this computer is sent. Each download is verified "
                            "with a signature before it is installed.");
    // A build may leave the feed's address out; the sentence then names no server.
    const QString fetch = feedHost.isEmpty()
        ? tr("Update checks fetch a small file that lists the newest version.")
        : tr("Update checks fetch a small file from %1 that lists the newest version.").arg(feedHost);
    return fetch + u' ' + rest;
}

// Moves the settingsChanged connection to the current updater. Returning early for the same one
// avoids a second connection, which would run refresh() twice for each signal.
void UpdateSettingsView::watchController()
{
    SoftwareUpdater *updater = m_updates.controller();
    if (updater == m_watched)
        return;
    // The QPointer turns null when the old updater is destroyed, so a dead object is not touched
    // here; Qt has then already dropped its connections.
    if (m_watched)
        m_watched->disconnect(this);
    m_watched = updater;
    if (updater)
        connect(updater, &SoftwareUpdater::settingsChanged, this, &UpdateSettingsView::refresh);
}

// The choices are read at each show because refresh() leaves the check marks alone. The clock
// starts last, since refresh() stops it whenever the pane is not visible.
void UpdateSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadChoices();
    m_clock.start();
}

// Without an updater both boxes are unchecked. They are set before refresh(), which enables the
// second box according to the first.
void UpdateSettingsView::loadChoices()
{
    const SoftwareUpdater *updater = m_updates.controller();
    m_automatic->setChecked(updater && updater->automaticallyChecksForUpdates());
    m_installs->setChecked(updater && updater->automaticallyDownloadsUpdates());
    refresh();
}

void UpdateSettingsView::refresh()
{
    const bool configured = m_updates.isConfigured();
    m_notConfigured->setVisible(!configured);
    m_notConfigured->setText(m_updates.updatesComeFromPackageManager()
            ? tr("Updates for this copy of Lumivane come from the package manager that installed it.")
            : tr("Updates are not set up in this build."));
    m_choices->setVisible(configured);
    m_privacy->setVisible(configured);
    // Automatic installs depend on automatic checks: the box is greyed out while the first is
    // unchecked, but keeps its mark.
    m_installs->setEnabled(m_automatic->isChecked());
    const SoftwareUpdater *updater = m_updates.controller();
    // Empty without an updater or before a first check is recorded; the label is then hidden.
    const auto last = updater ? updater->lastUpdateCheckDate() : std::nullopt;
    m_lastChecked->setVisible(last.has_value());
    if (last)
        m_lastChecked->setText(tr("Last checked ") + relativeDate(*last, QDateTime::currentDateTimeUtc()));
    m_waitingNotice->setVisible(m_updates.updateIsWaiting());
    // Hiding the pane does not stop the clock itself; the next tick arrives here and does, and
    // showEvent() starts it again.
    if (!isVisible())
        m_clock.stop();
}

void UpdateSettingsView::automaticToggled(bool value)
{
    m_automatic->setChecked(value);
    SoftwareUpdater *updater = m_updates.controller();
    if (updater)
        updater->setAutomaticallyChecksForUpdates(value);
    // Read back after the write, so the box shows what the updater reports now that automatic
    // checks have changed.
    m_installs->setChecked(updater && updater->automaticallyDownloadsUpdates());
    refresh();
}

void UpdateSettingsView::installsToggled(bool value)
{
    SoftwareUpdater *updater = m_updates.controller();
    if (updater)
        updater->setAutomaticallyDownloadsUpdates(value);
    // The updater's answer replaces the click: if it still reports false, or there is no updater,
    // the box goes back to unchecked.
    m_installs->setChecked(updater && updater->automaticallyDownloadsUpdates());
    refresh();
}

void UpdateSettingsView::checkForUpdates()
{
    // window() is the top-level window holding the pane, or the pane itself when it has no parent.
    if (QWidget *top = window()) {
        top->raise();
        top->activateWindow();
    }
    if (SoftwareUpdater *updater = m_updates.controller())
        updater->checkForUpdates();
}

// Units are cut off by whole division and the first range that fits decides: 13 days give 13 / 7 =
// 1, "last week"; 29 days give "4 weeks ago"; 30 days give "last month"; 364 days give "12 months
// ago".
QString UpdateSettingsView::relativeDate(const QDateTime &date, const QDateTime &now)
{
    // The count is at least 1 at each call below, because every range starts at one full unit of
    // its own.
    const auto ago = [](qint64 count, const char *one, const char *many) {
        return count == 1 ? tr(one) : tr(many).arg(count);
    };
    const qint64 seconds = date.secsTo(now);
    // A check "in the future" is a clock that was turned back.
    if (seconds < 60)
        return tr("now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return ago(minutes, "1 minute ago", "%1 minutes ago");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return ago(hours, "1 hour ago", "%1 hours ago");
    // Counts elapsed time, not calendar days: anything from 24 to just under 48 hours is
    // "yesterday".
    const qint64 days = hours / 24;
    if (days < 7)
        return ago(days, "yesterday", "%1 days ago");
    if (days < 30)
        return ago(days / 7, "last week", "%1 weeks ago");
    if (days < 365)
        return ago(days / 30, "last month", "%1 months ago");
    return ago(days / 365, "last year", "%1 years ago");
}
