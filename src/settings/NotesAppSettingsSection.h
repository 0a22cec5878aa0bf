#pragma once

#include <QGroupBox>

class AppSettings;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsHost;

// The desktop notes app's part of the Sync pane: the notebook that copies go to, the way to
// the import, and the last problem of sending or importing. It keeps no state of its own.
class NotesAppSettingsSection : public QGroupBox {
    Q_OBJECT
public:
    NotesAppSettingsSection(SettingsHost &controller, AppSettings &settings, QWidget *parent = nullptr);

    QLineEdit *folderField() const { return m_folderField; }
    QPushButton *importButton() const { return m_importButton; }
    // Hidden while there is no problem to tell.
    QWidget *errorRow() const { return m_errorRow; }
    QLabel *errorLabel() const { return m_errorLabel; }

private:
    void showState();

    SettingsHost &m_controller;
    AppSettings &m_settings;
    QLineEdit *m_folderField = nullptr;
    QPushButton *m_importButton = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorLabel = nullptr;
};
