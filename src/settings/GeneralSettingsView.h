#pragma once

#include <QWidget>

class AppSettings;
class ColorSwatchPicker;
class LoginItem;
class OpacitySlider;
class QCheckBox;
class QLabel;

// The General pane: starting at login, how new notes look (a different colour each time or
// one chosen colour, and their opacity), and whether dragged notes snap. The switches show
// the settings and the login item as they are; the only state of its own is the problem of
// the last failed login-item change.
class GeneralSettingsView final : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsView(AppSettings &settings, LoginItem &loginItem, QWidget *parent = nullptr);

protected:
    // The login item may have been changed elsewhere meanwhile.
    void showEvent(QShowEvent *event) override;

private:
    void buildLoginSection();
    void buildNewNotesSection();
    void buildMovingSection();
    void launchAtLoginToggled(bool wanted);
    void readLoginItem();
    void showNewNoteSettings();
    // The colour row's label, by whether new notes get colours of their own.
    static QString colorLabelText(bool randomNewNoteColors);

    AppSettings &m_settings;
    LoginItem &m_loginItem;
    QCheckBox *m_launchAtLogin = nullptr;
    QLabel *m_loginError = nullptr;
    QCheckBox *m_randomColors = nullptr;
    QLabel *m_colorLabel = nullptr;
    ColorSwatchPicker *m_colorPicker = nullptr;
    OpacitySlider *m_opacity = nullptr;
    QLabel *m_opacityText = nullptr;
    QCheckBox *m_snapping = nullptr;
};
