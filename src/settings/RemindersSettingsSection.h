#pragma once

#include <QGroupBox>

class AppSettings;
class QComboBox;
class QLabel;
class SettingsHost;

// The "Task Lists" section of the sync settings: the list new checklist links use, whether
// the task lists can be reached, making notes of existing lists, and the last problem.
// Shows the task-list sync's state as it changes and keeps none of its own.
class RemindersSettingsSection : public QGroupBox {
    Q_OBJECT
public:
    RemindersSettingsSection(SettingsHost &controller, AppSettings &settings, QWidget *parent = nullptr);

    // The label that explains a row, in the smaller secondary style of the settings.
    static QLabel *calloutLabel(const QString &text, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void showState();
    void chooseList(int index);

    SettingsHost &m_controller;
    AppSettings &m_settings;
    QLabel *m_pendingText;
    // The list picker and the bring-in menu, shown while the task lists can be reached.
    QWidget *m_listRows;
    QComboBox *m_listPicker;
    QWidget *m_unavailableRow;
    QLabel *m_unavailableText;
    QLabel *m_bringInText;
    QWidget *m_errorRow;
    QLabel *m_errorText;
};
