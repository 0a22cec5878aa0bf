#pragma once

#include <QWidget>

class AccessibilityTrust;
class AppSettings;
class HotkeyShortcuts;
class QCheckBox;

// The Hotkeys pane: a recorder for each global hotkey, how the selection capture gets the
// selected text with the switch that lets it press Copy itself, whether it may, and the
// restoring of the default hotkeys. The trust is asked again whenever the application
// becomes active while the pane is shown.
class HotkeySettingsView final : public QWidget {
    Q_OBJECT
public:
    HotkeySettingsView(AppSettings &settings, HotkeyShortcuts &shortcuts, AccessibilityTrust &trust,
        QWidget *parent = nullptr);

    bool hasAccessibility() const { return m_hasAccessibility; }

private:
    void buildRecorderSection();
    void buildCaptureSection();
    void buildRestoreSection();
    void captureToggled(bool wanted);
    void readTrust();
    void showCaptureState();

    AppSettings &m_settings;
    HotkeyShortcuts &m_shortcuts;
    AccessibilityTrust &m_trust;
    bool m_hasAccessibility = false;
    QCheckBox *m_capture = nullptr;
    QWidget *m_allowed = nullptr;
    QWidget *m_notAllowed = nullptr;
};
