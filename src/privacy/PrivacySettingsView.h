#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

class AppSettings;
class PrivacyCheckResultView;
class PrivacyHost;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The Privacy pane of the settings window: the switch that asks to keep notes out of screen
// sharing, the privacy check with its run button and findings, and the help sheet. It keeps
// nothing of its own but the sheet; everything it shows is read from the settings and the
// check model. Closing the window it sits in ends a check under way.
class PrivacySettingsView : public QWidget {
    Q_OBJECT
public:
    explicit PrivacySettingsView(PrivacyHost &controller, QWidget *parent = nullptr);

    bool showingHelp() const { return m_help != nullptr; }
    void setShowingHelp(bool value);
    QDialog *helpSheet() const { return m_help; }

    // Shown in place of the result while the session is Wayland.
    static bool isWaylandSession();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSharingSection();
    void buildCheckSection();
    void refresh();
    void refreshStatus();
    void readPermission();
    void sharingToggled(bool value);

    PrivacyHost &m_controller;
    AppSettings &m_settings;
    QWidget *m_content = nullptr;
    QCheckBox *m_toggle = nullptr;
    QLabel *m_hotkey = nullptr;
    QWidget *m_permission = nullptr;
    QPushButton *m_runButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_statusArea = nullptr;
    QPointer<QWidget> m_status;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QDialog> m_help;
};
