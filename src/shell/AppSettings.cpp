/*
 * Holds the preferences in members backed by the user defaults. The constructor registers fallback
 * values and reads the members once; getters then answer from memory, and setters go through
 * assign(), which updates the member, writes the key and emits the signal. The random colour pick
 * is the exception: its last value lives only in the user defaults and is read and written by
 * nextNewNoteColors(). A key changed directly in the user defaults later does not reach the
 * members.
 */
#include "shell/AppSettings.h"

#include "shell/UserDefaults.h"

#include <QMetaProperty>
#include <QRandomGenerator>
#include <algorithm>
#include <limits>

namespace {

// Not a property, so it has no member or signal, and keys() has to add it by hand.
const QString lastNewNoteColorKey = QStringLiteral("lastNewNoteColor");

// A missing value is looked up as an empty string; whatever is not recognised as a colour becomes
// yellow.
NoteColor colorOrYellow(const std::optional<QString> &raw)
{
    return noteColorFromRawValue(raw.value_or(QString())).value_or(NoteColor::yellow);
}

// A uniform integer below `bound` (> 0), by rejection so that no value is favoured.
quint32 uniformBelow(QRandomGenerator &random, quint32 bound)
{
    // The largest multiple of `bound` that fits. For 7 it is 4294967292, so the top four values
    // are drawn again and each remainder from 0 to 6 is equally likely. A plain remainder would
    // favour the low ones.
    const quint32 rejectFrom
        = std::numeric_limits<quint32>::max() - std::numeric_limits<quint32>::max() % bound;
    quint32 value = 0;
    do {
        value = random.generate();
    } while (value >= rejectFrom);
    return value % bound;
}

} // namespace

// The names come from the Q_PROPERTY declarations, while the constructor and setters spell their
// keys out. A property must be renamed in all three places, or this list no longer matches what is
// stored.
QStringList AppSettings::keys()
{
    QStringList keys {lastNewNoteColorKey};
    const QMetaObject &meta = staticMetaObject;
    // Starting at propertyOffset() leaves out what QObject declares, such as objectName.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        keys.append(QString::fromLatin1(meta.property(i).name()));
    return keys;
}

AppSettings::AppSettings(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // Registered before the reads below, which rely on these values for keys not yet stored.
    // remindersDefaultListID and privacyCheckSystemVersion are left out, so that unset reads as
    // nullopt.
    m_defaults.registerDefaults({
        {QStringLiteral("defaultColor"), QStringLiteral("yellow")},
        {QStringLiteral("defaultOpacity"), 1.0},
        {QStringLiteral("snappingEnabled"), true},
        {QStringLiteral("hideFromScreenSharing"), true},
        {QStringLiteral("notesHidden"), false},
        {QStringLiteral("clickThroughAll"), false},
        {QStringLiteral("onboardingCompleted"), false},
        {QStringLiteral("iCloudSyncEnabled"), true},
        {QStringLiteral("appleNotesFolder"), QStringLiteral("Lumivane")},
        {QStringLiteral("captureUsesAccessibility"), false},
        {QStringLiteral("randomNewNoteColors"), true},
        {QStringLiteral("privacyCheckFoundVisible"), false},
    });

    m_defaultColor = colorOrYellow(m_defaults.string(QStringLiteral("defaultColor")));
    // Only the member is clamped; the stored number is not rewritten.
    m_defaultOpacity
        = std::clamp(m_defaults.number(QStringLiteral("defaultOpacity")), minimumOpacity, maximumOpacity);
    m_snappingEnabled = m_defaults.boolean(QStringLiteral("snappingEnabled"));
    m_hideFromScreenSharing = m_defaults.boolean(QStringLiteral("hideFromScreenSharing"));
    m_notesHidden = m_defaults.boolean(QStringLiteral("notesHidden"));
    m_clickThroughAll = m_defaults.boolean(QStringLiteral("clickThroughAll"));
    m_onboardingCompleted = m_defaults.boolean(QStringLiteral("onboardingCompleted"));
    m_iCloudSyncEnabled = m_defaults.boolean(QStringLiteral("iCloudSyncEnabled"));
    m_remindersDefaultListID = m_defaults.string(QStringLiteral("remindersDefaultListID"));
    m_appleNotesFolder
        = m_defaults.string(QStringLiteral("appleNotesFolder")).value_or(QStringLiteral("Lumivane"));
    m_captureUsesAccessibility = m_defaults.boolean(QStringLiteral("captureUsesAccessibility"));
    m_randomNewNoteColors = m_defaults.boolean(QStringLiteral("randomNewNoteColors"));
    m_privacyCheckSystemVersion = m_defaults.string(QStringLiteral("privacyCheckSystemVersion"));
    m_privacyCheckFoundVisible = m_defaults.boolean(QStringLiteral("privacyCheckFoundVisible"));
}

// T is deduced from both the field and the value, so their types must match exactly. The key must
// be the one the constructor reads.
template <typename T>
void AppSettings::assign(T &field, const T &value, void (AppSettings::*changed)(), const char *key)
{
    // Compared before the field is overwritten. The signal comes last, so a slot finds the new
    // value both in the getter and in the user defaults.
    const bool isChange = !(field == value);
    field = value;
    // Written even when unchanged: an assignment always leaves the key stored.
    write(QString::fromLatin1(key), field);
    if (isChange)
        Q_EMIT(this->*changed)();
}

// The field's type selects the overload. A property of a new type needs its own: an int, for
// example, would be ambiguous between bool and double and not compile.
void AppSettings::write(const QString &key, bool value)
{
    m_defaults.setBool(key, value);
}

void AppSettings::write(const QString &key, double value)
{
    m_defaults.setDouble(key, value);
}

// Stored as the text that colorOrYellow() reads back at the next start.
void AppSettings::write(const QString &key, NoteColor value)
{
    m_defaults.setString(key, rawValue(value));
}

void AppSettings::write(const QString &key, const QString &value)
{
    m_defaults.setString(key, value);
}

// An empty string is still written as a value; only nullopt removes the key.
void AppSettings::write(const QString &key, const std::optional<QString> &value)
{
    if (value)
        m_defaults.setString(key, *value);
    else
        m_defaults.remove(key);
}

void AppSettings::setDefaultColor(NoteColor value)
{
    assign(m_defaultColor, value, &AppSettings::defaultColorChanged, "defaultColor");
}

void AppSettings::setRandomNewNoteColors(bool value)
{
    assign(m_randomNewNoteColors, value, &AppSettings::randomNewNoteColorsChanged, "randomNewNoteColors");
}

void AppSettings::setDefaultOpacity(double value)
{
    // Not clamped here: 0.2 is held and written as 0.2, and becomes 0.4 when the settings are next
    // built.
    assign(m_defaultOpacity, value, &AppSettings::defaultOpacityChanged, "defaultOpacity");
}

void AppSettings::setPrivacyCheckSystemVersion(const std::optional<QString> &value)
{
    assign(m_privacyCheckSystemVersion, value, &AppSettings::privacyCheckSystemVersionChanged,
        "privacyCheckSystemVersion");
}

void AppSettings::setPrivacyCheckFoundVisible(bool value)
{
    assign(m_privacyCheckFoundVisible, value, &AppSettings::privacyCheckFoundVisibleChanged,
        "privacyCheckFoundVisible");
}

void AppSettings::setSnappingEnabled(bool value)
{
    assign(m_snappingEnabled, value, &AppSettings::snappingEnabledChanged, "snappingEnabled");
}

void AppSettings::setHideFromScreenSharing(bool value)
{
    assign(
        m_hideFromScreenSharing, value, &AppSettings::hideFromScreenSharingChanged, "hideFromScreenSharing");
}

void AppSettings::setNotesHidden(bool value)
{
    assign(m_notesHidden, value, &AppSettings::notesHiddenChanged, "notesHidden");
}

void AppSettings::setClickThroughAll(bool value)
{
    assign(m_clickThroughAll, value, &AppSettings::clickThroughAllChanged, "clickThroughAll");
}

void AppSettings::setOnboardingCompleted(bool value)
{
    assign(m_onboardingCompleted, value, &AppSettings::onboardingCompletedChanged, "onboardingCompleted");
}

void AppSettings::setICloudSyncEnabled(bool value)
{
    assign(m_iCloudSyncEnabled, value, &AppSettings::iCloudSyncEnabledChanged, "iCloudSyncEnabled");
}

void AppSettings::setRemindersDefaultListID(const std::optional<QString> &value)
{
    assign(m_remindersDefaultListID, value, &AppSettings::remindersDefaultListIDChanged,
        "remindersDefaultListID");
}

void AppSettings::setAppleNotesFolder(const QString &value)
{
    assign(m_appleNotesFolder, value, &AppSettings::appleNotesFolderChanged, "appleNotesFolder");
}

void AppSettings::setCaptureUsesAccessibility(bool value)
{
    assign(m_captureUsesAccessibility, value, &AppSettings::captureUsesAccessibilityChanged,
        "captureUsesAccessibility");
}

NoteColor AppSettings::nextNewNoteColor(QRandomGenerator &random)
{
    // A count of 1 gives a list of one, which constFirst() needs, and the pick is remembered as in
    // a larger batch.
    return nextNewNoteColors(random, 1).constFirst();
}

QList<NoteColor> AppSettings::nextNewNoteColors(QRandomGenerator &random, qsizetype count)
{
    // Nothing is drawn and the remembered pick stays, so random colours continue from it when
    // turned on again.
    if (!m_randomNewNoteColors)
        return QList<NoteColor>(count, m_defaultColor);
    std::optional<NoteColor> last
        = noteColorFromRawValue(m_defaults.string(lastNewNoteColorKey).value_or(QString()));
    QList<NoteColor> chosen;
    chosen.reserve(count);
    while (chosen.size() < count) {
        QList<NoteColor> candidates;
        for (NoteColor color : allNoteColors) {
            // An empty `last` differs from every colour, so a first pick has the full choice.
            // After a yellow pick yellow is left out once, then returns.
            if (color != last)
                candidates.append(color);
        }
        // uniformBelow() needs a bound above 0, so allNoteColors must hold at least two colours.
        last = candidates.at(uniformBelow(random, quint32(candidates.size())));
        chosen.append(*last);
    }
    // Only the final pick matters to the next call. A count of 0 writes the remembered colour back
    // unchanged.
    if (last)
        m_defaults.setString(lastNewNoteColorKey, rawValue(*last));
    return chosen;
}
