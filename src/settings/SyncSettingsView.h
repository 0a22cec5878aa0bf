#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class AppSettings;
class CloudSync;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

// The Sync pane: the switch, the status line with "Sync Now", what syncs, the account the
// notes sync through (kept only once the server has accepted it), the integrations, and the
// way to the diagnostics log. Reads everything from the sync controller and the settings
// each time they change; holds nothing but whether a "Sync Now" of its own runs.
class SyncSettingsView final : public QWidget {
    Q_OBJECT
public:
    using RevealFile = std::function<void(const QUrl &)>;

    SyncSettingsView(CloudSync &cloudSync, AppSettings &settings, std::optional<QUrl> diagnosticsLogURL,
        QWidget *parent = nullptr);

    // How the diagnostics log is shown; the file manager by default.
    void setRevealFile(RevealFile reveal) { m_revealFile = std::move(reveal); }
    // Where the integration settings go.
    QVBoxLayout *integrationsLayout() const { return m_integrations; }
    bool isSyncing() const { return m_isSyncing; }

    // The symbol name of the status, as the icon theme calls it.
    static QString symbolName(int statusKind);

private:
    void refresh();
    void syncNow();
    void testConnection();
    void setAccountMessage(const QString &text, bool isProblem);

    CloudSync &m_cloudSync;
    AppSettings &m_settings;
    std::optional<QUrl> m_diagnosticsLogURL;
    RevealFile m_revealFile;
    bool m_isSyncing = false;
    bool m_isTesting = false;

    QCheckBox *m_switch;
    QLabel *m_statusIcon;
    QLabel *m_statusLabel;
    QProgressBar *m_progress;
    QPushButton *m_syncNow;
    QLabel *m_explanation;
    QLineEdit *m_serverAddress;
    QLineEdit *m_userName;
    QLineEdit *m_password;
    QPushButton *m_testConnection;
    QLabel *m_accountMessage;
    QVBoxLayout *m_integrations;
    QTimer *m_relativeDateTimer;
};
