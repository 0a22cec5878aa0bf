#pragma once

#include "model/NoteColor.h"

#include <QObject>
#include <QString>
#include <optional>

class QRandomGenerator;
class UserDefaults;

// The user's preferences and the few remembered states of the application, one user-defaults
// key per property. Read once when built; every assignment is written at once, also of an
// unchanged value, but only a real change emits the property's signal. Main thread only.
class AppSettings final : public QObject {
    Q_OBJECT
    Q_PROPERTY(NoteColor defaultColor READ defaultColor WRITE setDefaultColor NOTIFY defaultColorChanged)
    Q_PROPERTY(bool randomNewNoteColors READ randomNewNoteColors WRITE setRandomNewNoteColors NOTIFY
            randomNewNoteColorsChanged)
    Q_PROPERTY(double defaultOpacity READ defaultOpacity WRITE setDefaultOpacity NOTIFY defaultOpacityChanged)
    Q_PROPERTY(std::optional<QString> privacyCheckSystemVersion READ privacyCheckSystemVersion WRITE
            setPrivacyCheckSystemVersion NOTIFY privacyCheckSystemVersionChanged)
    Q_PROPERTY(bool privacyCheckFoundVisible READ privacyCheckFoundVisible WRITE setPrivacyCheckFoundVisible
            NOTIFY privacyCheckFoundVisibleChanged)
    Q_PROPERTY(
        bool snappingEnabled READ snappingEnabled WRITE setSnappingEnabled NOTIFY snappingEnabledChanged)
    Q_PROPERTY(bool hideFromScreenSharing READ hideFromScreenSharing WRITE setHideFromScreenSharing NOTIFY
            hideFromScreenSharingChanged)
    Q_PROPERTY(bool notesHidden READ notesHidden WRITE setNotesHidden NOTIFY notesHiddenChanged)
    Q_PROPERTY(
        bool clickThroughAll READ clickThroughAll WRITE setClickThroughAll NOTIFY clickThroughAllChanged)
    Q_PROPERTY(bool onboardingCompleted READ onboardingCompleted WRITE setOnboardingCompleted NOTIFY
            onboardingCompletedChanged)
    Q_PROPERTY(bool iCloudSyncEnabled READ iCloudSyncEnabled WRITE setICloudSyncEnabled NOTIFY
            iCloudSyncEnabledChanged)
    Q_PROPERTY(std::optional<QString> remindersDefaultListID READ remindersDefaultListID WRITE
            setRemindersDefaultListID NOTIFY remindersDefaultListIDChanged)
    Q_PROPERTY(QString appleNotesFolder READ appleNotesFolder WRITE setAppleNotesFolder NOTIFY
            appleNotesFolderChanged)
    Q_PROPERTY(bool captureUsesAccessibility READ captureUsesAccessibility WRITE setCaptureUsesAccessibility
            NOTIFY captureUsesAccessibilityChanged)

public:
    static constexpr double minimumOpacity = 0.4;
    static constexpr double maximumOpacity = 1.0;

    explicit AppSettings(UserDefaults &defaults, QObject *parent = nullptr);

    // The keys these settings keep in the user defaults: one per property, named alike.
    static QStringList keys();

    UserDefaults &defaults() const { return m_defaults; }

    NoteColor defaultColor() const { return m_defaultColor; }
    bool randomNewNoteColors() const { return m_randomNewNoteColors; }
    // Clamped into 0.4 ... 1.0 when read at start; an assigned value is held as given.
    double defaultOpacity() const { return m_defaultOpacity; }
    std::optional<QString> privacyCheckSystemVersion() const { return m_privacyCheckSystemVersion; }
    bool privacyCheckFoundVisible() const { return m_privacyCheckFoundVisible; }
    bool snappingEnabled() const { return m_snappingEnabled; }
    bool hideFromScreenSharing() const { return m_hideFromScreenSharing; }
    bool notesHidden() const { return m_notesHidden; }
    bool clickThroughAll() const { return m_clickThroughAll; }
    bool onboardingCompleted() const { return m_onboardingCompleted; }
    bool iCloudSyncEnabled() const { return m_iCloudSyncEnabled; }
    std::optional<QString> remindersDefaultListID() const { return m_remindersDefaultListID; }
    QString appleNotesFolder() const { return m_appleNotesFolder; }
    bool captureUsesAccessibility() const { return m_captureUsesAccessibility; }

    void setDefaultColor(NoteColor value);
    void setRandomNewNoteColors(bool value);
    void setDefaultOpacity(double value);
    // nullopt removes the key.
    void setPrivacyCheckSystemVersion(const std::optional<QString> &value);
    void setPrivacyCheckFoundVisible(bool value);
    void setSnappingEnabled(bool value);
    void setHideFromScreenSharing(bool value);
    void setNotesHidden(bool value);
    void setClickThroughAll(bool value);
    void setOnboardingCompleted(bool value);
    void setICloudSyncEnabled(bool value);
    // nullopt removes the key.
    void setRemindersDefaultListID(const std::optional<QString> &value);
    void setAppleNotesFolder(const QString &value);
    void setCaptureUsesAccessibility(bool value);

    // The colour of a new note whose colour is left open: the default colour, or with random
    // colours on a random one that differs from the previous random pick (remembered under
    // "lastNewNoteColor", so also across launches).
    NoteColor nextNewNoteColor(QRandomGenerator &random);
    // The colours of `count` new notes made together, each picked as above; the settings are
    // written once.
    QList<NoteColor> nextNewNoteColors(QRandomGenerator &random, qsizetype count);

Q_SIGNALS:
    void defaultColorChanged();
    void randomNewNoteColorsChanged();
    void defaultOpacityChanged();
    void privacyCheckSystemVersionChanged();
    void privacyCheckFoundVisibleChanged();
    void snappingEnabledChanged();
    void hideFromScreenSharingChanged();
    void notesHiddenChanged();
    void clickThroughAllChanged();
    void onboardingCompletedChanged();
    void iCloudSyncEnabledChanged();
    void remindersDefaultListIDChanged();
    void appleNotesFolderChanged();
    void captureUsesAccessibilityChanged();

private:
    template <typename T>
    void assign(T &field, const T &value, void (AppSettings::*changed)(), const char *key);
    void write(const QString &key, bool value);
    void write(const QString &key, double value);
    void write(const QString &key, NoteColor value);
    void write(const QString &key, const QString &value);
    void write(const QString &key, const std::optional<QString> &value);

    UserDefaults &m_defaults;
    NoteColor m_defaultColor = NoteColor::yellow;
    bool m_randomNewNoteColors = true;
    double m_defaultOpacity = 1.0;
    std::optional<QString> m_privacyCheckSystemVersion;
    bool m_privacyCheckFoundVisible = false;
    bool m_snappingEnabled = true;
    bool m_hideFromScreenSharing = true;
    bool m_notesHidden = false;
    bool m_clickThroughAll = false;
    bool m_onboardingCompleted = false;
    bool m_iCloudSyncEnabled = true;
    std::optional<QString> m_remindersDefaultListID;
    QString m_appleNotesFolder;
    bool m_captureUsesAccessibility = false;
};
