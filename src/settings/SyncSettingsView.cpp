/*
 * Builds the Sync pane and keeps it in step with the sync status and the settings. Signals, edits
 * in the account fields and a timer all lead to refresh(), which recomputes the status line, the
 * explanation and which controls are enabled. Two flags mark the pane's own running requests, and
 * each is set before its request starts and cleared in the callback. Those callbacks may come
 * after the pane is gone, so they hold a QPointer to it and check that before touching a widget.
 */
#include "settings/SyncSettingsView.h"

#include "settings/FormStyle.h"
#include "settings/RemindersSettingsSection.h"
#include "shell/AppSettings.h"
#include "shell/TextColor.h"
#include "sync/CloudSync.h"
#include "windows/SymbolImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Kind = SyncStatus::Kind;

// The file manager shows the file selected; without one that answers, its folder opens.
void revealInFileManager(const QUrl &file)
{
    // ShowItems takes a list of URIs and a startup ID; the ID is left empty here.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList {file.toString()} << QString();
    // Waits for the answer, at most 3000 ms. A timeout comes back as an error message too, so it
    // takes the same fallback as a missing service.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
}

// The green and red tones are adjusted to stay readable on the window's background. Kinds that are
// neither success nor failure, such as off or syncing, get the secondary text colour.
QColor statusColor(Kind kind, const QPalette &palette)
{
    switch (kind) {
    case Kind::synced:
        return TextContrast::readableOn(allowedColor, palette.color(QPalette::Window));
    case Kind::failed:
    case Kind::accountUnavailable:
        return TextContrast::readableOn(warningColor, palette.color(QPalette::Window));
    default:
        return TextContrast::secondary(palette);
    }
}

// Only signedOut uses the given colour; the other kinds take the theme's icon, or the style's
// standard icon when the theme has none.
QPixmap statusPixmap(Kind kind, const QStyle *style, const QColor &color, int size)
{
    QIcon icon;
    switch (kind) {
    case Kind::synced:
        icon = QIcon::fromTheme(
            QStringLiteral("emblem-ok-symbolic"), style->standardIcon(QStyle::SP_DialogApplyButton));
        break;
    case Kind::failed:
    case Kind::accountUnavailable:
    case Kind::unavailable:
        icon = QIcon::fromTheme(
            QStringLiteral("dialog-warning-symbolic"), style->standardIcon(QStyle::SP_MessageBoxWarning));
        break;
    // Dividing by the side of a one-point symbol turns pixels into a point size: if that side were
    // 1.25, a 16 pixel icon would need 12.8 points.
    case Kind::signedOut:
        // Styles have no person symbol: ours, in the status colour, whatever the theme offers.
        return QPixmap::fromImage(
            tintedSymbolImage(symbolImage(SyncSettingsView::symbolName(static_cast<int>(kind)),
                                  size / symbolImageSide(1), QFont::Normal),
                color));
    case Kind::syncing:
        icon = QIcon::fromTheme(
            QStringLiteral("view-refresh-symbolic"), style->standardIcon(QStyle::SP_BrowserReload));
        break;
    case Kind::off:
    case Kind::offline:
        icon = QIcon::fromTheme(
            QStringLiteral("network-offline-symbolic"), style->standardIcon(QStyle::SP_DialogNoButton));
        break;
    }
    // A kind that no case lists leaves the icon null, which gives an empty pixmap.
    return icon.pixmap(size, size);
}

} // namespace

// The header does not declare SyncStatus, so callers cast the kind to int and it is cast back
// here. The result names the symbol drawn for signedOut and is also set as a property on the
// status icon for every kind.
QString SyncSettingsView::symbolName(int statusKind)
{
    switch (static_cast<Kind>(statusKind)) {
    case Kind::synced:
        return QStringLiteral("checkmark.icloud");
    case Kind::failed:
    case Kind::unavailable:
    case Kind::accountUnavailable:
        return QStringLiteral("exclamationmark.icloud");
    case Kind::off:
    case Kind::offline:
        return QStringLiteral("icloud.slash");
    case Kind::signedOut:
        return QStringLiteral("person.icloud");
    case Kind::syncing:
        return QStringLiteral("arrow.triangle.2.circlepath.icloud");
    }
    return {};
}

SyncSettingsView::SyncSettingsView(
    CloudSync &cloudSync, AppSettings &settings, std::optional<QUrl> diagnosticsLogURL, QWidget *parent)
    : QWidget(parent)
    , m_cloudSync(cloudSync)
    , m_settings(settings)
    , m_diagnosticsLogURL(std::move(diagnosticsLogURL))
    , m_revealFile(&revealInFileManager)
{
    setObjectName(QStringLiteral("SyncSettingsView"));
    auto *layout = new QVBoxLayout(this);

    auto *cloud = new QGroupBox(tr("Cloud"), this);
    auto *cloudLayout = new QVBoxLayout(cloud);
    m_switch = new QCheckBox(tr("Sync notes between my computers with the cloud"), cloud);
    m_switch->setObjectName(QStringLiteral("syncSwitch"));
    cloudLayout->addWidget(m_switch);
    auto *statusRow = new QHBoxLayout;
    m_statusIcon = new QLabel(cloud);
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    m_statusLabel = new QLabel(cloud);
    m_statusLabel->setObjectName(QStringLiteral("statusLine"));
    m_statusLabel->setWordWrap(true);
    m_progress = new QProgressBar(cloud);
    m_progress->setObjectName(QStringLiteral("progress"));
    // Equal minimum and maximum make the bar a busy indicator, as the pane has no measure of
    // progress to show.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(60);
    m_progress->setMaximumHeight(10);
    m_progress->setTextVisible(false);
    m_syncNow = new QPushButton(tr("Sync Now"), cloud);
    m_syncNow->setObjectName(QStringLiteral("syncNow"));
    statusRow->addWidget(m_statusIcon);
    statusRow->addWidget(m_statusLabel, 1);
    statusRow->addWidget(m_progress);
    statusRow->addWidget(m_syncNow);
    cloudLayout->addLayout(statusRow);
    m_explanation = RemindersSettingsSection::calloutLabel(QString(), cloud);
    m_explanation->setObjectName(QStringLiteral("explanation"));
    cloudLayout->addWidget(m_explanation);

    auto *account = new QGroupBox(tr("Account"), this);
    auto *form = new QFormLayout(account);
    // The account is read once, to fill the fields. refresh() never writes to them, so a status
    // change or the timer cannot overwrite what the user is typing.
    const CloudAccount stored = m_cloudSync.account();
    m_serverAddress = new QLineEdit(stored.serverAddress, account);
    m_serverAddress->setPlaceholderText(QStringLiteral("https://cloud.example.com/remote.php/dav/files/me/"));
    m_serverAddress->setObjectName(QStringLiteral("serverAddress"));
    m_userName = new QLineEdit(stored.userName, account);
    m_userName->setObjectName(QStringLiteral("userName"));
    m_password = new QLineEdit(account);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    // The field itself stays empty even when an account is stored. The placeholder tells the user
    // that a password exists, but testing again requires typing it.
    if (stored.isComplete())
        m_password->setPlaceholderText(tr("Kept in the keyring"));
    m_testConnection = new QPushButton(tr("Test Connection"), account);
    m_testConnection->setObjectName(QStringLiteral("testConnection"));
    m_accountMessage = new QLabel(account);
    m_accountMessage->setObjectName(QStringLiteral("accountMessage"));
    m_accountMessage->setWordWrap(true);
    form->addRow(tr("Server address:"), m_serverAddress);
    form->addRow(tr("User name:"), m_userName);
    form->addRow(tr("Password:"), m_password);
    form->addRow(QString(), m_testConnection);
    form->addRow(QString(), m_accountMessage);
    form->addRow(RemindersSettingsSection::calloutLabel(
        tr("Any WebDAV folder works, such as one on your own server or a NAS. The "
           "account is kept only after the server has accepted it; the password is "
           "kept in the desktop's keyring."),
        account));
    // Without an account there is nothing to switch on yet: what it needs comes first.
    if (stored.isComplete()) {
        // The order is chosen once, while the pane is built; saving an account later does not move
        // the groups.
        layout->addWidget(cloud);
        layout->addWidget(account);
    } else {
        layout->addWidget(account);
        layout->addWidget(cloud);
    }

    // SyncIntegrationsSection: the Reminders and notes-app settings are composed in here.
    m_integrations = new QVBoxLayout;
    // The layout starts empty. SettingsView::syncPane() adds its sections afterwards, and this
    // position keeps them above the help group.
    m_integrations->setObjectName(QStringLiteral("SyncIntegrationsSection"));
    layout->addLayout(m_integrations);

    auto *help = new QGroupBox(tr("If something looks wrong"), this);
    auto *helpLayout = new QVBoxLayout(help);
    auto *showLog = new QPushButton(tr("Show Diagnostics Log in File Manager"), help);
    showLog->setObjectName(QStringLiteral("showDiagnosticsLog"));
    helpLayout->addWidget(showLog, 0, Qt::AlignLeft);
    helpLayout->addWidget(RemindersSettingsSection::calloutLabel(
        tr("A small file that records what syncing did: counts and statuses "
           "only, never the text of your notes or tasks. It stays on this "
           "computer unless you choose to send it to someone."),
        help));
    layout->addWidget(help);
    layout->addStretch(1);

    // The setting is written before refreshAccount() runs, so whatever reads it during that call
    // finds the new value.
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.setICloudSyncEnabled(on);
        m_cloudSync.refreshAccount();
    });
    connect(m_syncNow, &QPushButton::clicked, this, &SyncSettingsView::syncNow);
    connect(m_testConnection, &QPushButton::clicked, this, &SyncSettingsView::testConnection);
    // Without all three there is nothing to test: an empty password would only be refused.
    for (QLineEdit *field : {m_serverAddress, m_userName, m_password})
        connect(field, &QLineEdit::textChanged, this, &SyncSettingsView::refresh);
    // The function is looked up at the click, so one given to setRevealFile() after construction
    // is used. Without a log URL the click does nothing.
    connect(showLog, &QPushButton::clicked, this, [this] {
        if (m_diagnosticsLogURL && m_revealFile)
            m_revealFile(*m_diagnosticsLogURL);
    });
    connect(&m_cloudSync, &CloudSync::statusChanged, this, &SyncSettingsView::refresh);
    connect(&m_settings, &AppSettings::iCloudSyncEnabledChanged, this, &SyncSettingsView::refresh);
    // "Synced 5 minutes ago" has to keep up with the clock.
    m_relativeDateTimer = new QTimer(this);
    // A relative time in the status line is therefore at most about half a minute behind, even
    // when no status signal arrives.
    m_relativeDateTimer->setInterval(std::chrono::seconds(30));
    connect(m_relativeDateTimer, &QTimer::timeout, this, &SyncSettingsView::refresh);
    m_relativeDateTimer->start();
    // Must come after all widgets exist, since refresh() touches the switch, the status row, the
    // explanation and the account fields.
    refresh();
}

// Recomputes everything from the current state rather than from what changed, so any signal can
// call it, in any order and as often as needed.
void SyncSettingsView::refresh()
{
    const SyncStatus &status = m_cloudSync.status();
    {
        // Without the blocker, setChecked() would emit toggled, and a mere redraw would write the
        // setting and refresh the account again.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(m_settings.iCloudSyncEnabled());
    }
    m_switch->setEnabled(status.kind != Kind::unavailable);

    const QString line = status.label();
    m_statusLabel->setText(line);
    // A screen reader meets the label without the layout around it, so the spoken name says what
    // the line is about.
    m_statusLabel->setAccessibleName(tr("Sync status: %1").arg(line));
    setTextColor(*m_statusLabel, statusColor(status.kind, this->palette()));
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
    m_statusIcon->setPixmap(
        statusPixmap(status.kind, style(), statusColor(status.kind, this->palette()), size));
    m_statusIcon->setProperty("symbol", symbolName(static_cast<int>(status.kind)));

    // The flag covers the pane's own request, even before the status says syncing; the status
    // covers a sync started elsewhere.
    m_progress->setVisible(m_isSyncing || status.kind == Kind::syncing);
    // Failed, offline and accountUnavailable leave the button enabled, so the user can try again
    // once the cause has gone.
    m_syncNow->setEnabled(!m_isSyncing && status.kind != Kind::off && status.kind != Kind::unavailable
        && status.kind != Kind::signedOut);

    switch (status.kind) {
    case Kind::unavailable:
        m_explanation->setText(
            tr("This copy of Lumivane was built without the cloud, so notes stay on this computer."));
        break;
    case Kind::signedOut:
        m_explanation->setText(
            tr("Enter your server address, user name and password under Account, then choose Test "
               "Connection to sync. Until then your notes stay on this computer and keep working."));
        break;
    default:
        m_explanation->setText(
            tr("Notes, their colors, text and checklists sync through your own cloud account. "
               "Where a note sits on screen stays on each computer. If the same note is edited "
               "on two computers at once, the latest edit wins and the other version is kept in "
               "Recently Deleted for 30 days."));
        break;
    }
    // The address is judged after trimming, as testConnection() sends it: an address of two spaces
    // counts as empty. The user name and password are taken as typed, so a space there counts as
    // text.
    m_testConnection->setEnabled(!m_isTesting && !m_serverAddress->text().trimmed().isEmpty()
        && !m_userName->text().isEmpty() && !m_password->text().isEmpty());
}

void SyncSettingsView::syncNow()
{
    // Set before the request, so that a callback that ran at once would still leave the flag false
    // at the end.
    m_isSyncing = true;
    refresh();
    const QPointer<SyncSettingsView> self(this);
    m_cloudSync.syncNow([self] {
        if (!self)
            return;
        self->m_isSyncing = false;
        self->refresh();
    });
}

// Runs in two steps: the server is asked to accept the account, and only then is it saved. Both
// failures and the success end in finish(), which clears the testing flag; a path that skipped it
// would leave the button disabled.
void SyncSettingsView::testConnection()
{
    // A copy of the fields, carried through both callbacks: edits made during the test change
    // neither what is tested nor what is saved.
    const CloudAccount account {m_serverAddress->text().trimmed(), m_userName->text(), m_password->text()};
    m_isTesting = true;
    setAccountMessage(tr("Testing\u2026"), false);
    refresh();
    const QPointer<SyncSettingsView> self(this);
    const auto finish = [self](const QString &text, bool isProblem) {
        if (!self)
            return;
        self->m_isTesting = false;
        self->setAccountMessage(text, isProblem);
        self->refresh();
    };
    // The check on self comes first because the next step reaches the sync controller through the
    // pane. If the pane is destroyed before the server answers, the account is not saved.
    m_cloudSync.testAccount(account, [self, account, finish](std::optional<CloudError> error) {
        if (!self)
            return;
        // What happened to this one request, not what the sync would do about it.
        if (error)
            return finish(error->message(), true);
        self->m_cloudSync.saveAccount(account, [self, finish](std::optional<SecretStore::Failure> failure) {
            if (failure)
                return finish(
                    tr("No keyring is available to keep the password safely, so the account was not "
                       "saved."),
                    true);
            // Clearing the field emits textChanged and so calls refresh() once while the test
            // still counts as running. The refresh in finish() then finds an empty password, and
            // the button stays disabled until one is typed.
            if (self)
                self->m_password->clear();
            finish(tr("Connected. The account is saved."), false);
        });
    });
}

void SyncSettingsView::setAccountMessage(const QString &text, bool isProblem)
{
    m_accountMessage->setText(text);
    // The colour is read from the palette when the message is set; refresh() does not update it.
    setTextColor(*m_accountMessage, isProblem ? warningColor : palette().color(QPalette::WindowText));
}
