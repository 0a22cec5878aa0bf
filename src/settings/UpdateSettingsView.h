#pragma once

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class SoftwareUpdater;
class UpdateController;

// The Updates pane: the version, the two automatic choices of the update component, the
// check button with the time of the last check, a notice while an update waits, and what a
// check sends. The two check boxes only ever show what the component holds.
class UpdateSettingsView final : public QWidget {
    Q_OBJECT
public:
    // `feedHost` names the server the caption says a check talks to.
    explicit UpdateSettingsView(
        UpdateController &updates, const QString &feedHost = standardFeedHost(), QWidget *parent = nullptr);

    // The host of this build's update feed.
    static QString standardFeedHost();
    // What an update check sends, naming the feed's server when there is one.
    static QString privacyCaptionText(const QString &feedHost);
    // "now", "5 minutes ago", "yesterday", "last week", "3 months ago", ...
    static QString relativeDate(const QDateTime &date, const QDateTime &now);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build(const QString &feedHost);
    void refresh();
    void loadChoices();
    void automaticToggled(bool value);
    void installsToggled(bool value);
    void checkForUpdates();
    void watchController();

    UpdateController &m_updates;
    QPointer<SoftwareUpdater> m_watched;
    QLabel *m_notConfigured = nullptr;
    QWidget *m_choices = nullptr;
    QCheckBox *m_automatic = nullptr;
    QCheckBox *m_installs = nullptr;
    QPushButton *m_checkButton = nullptr;
    QLabel *m_lastChecked = nullptr;
    QWidget *m_waitingNotice = nullptr;
    QWidget *m_privacy = nullptr;
    // The relative time of the last check goes stale while the pane is open.
    QTimer m_clock;
};
