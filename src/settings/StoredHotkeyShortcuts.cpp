/*
 * Reads and writes hotkey combinations as text in the user defaults and signals each change.
 * Refusals live only in memory: they are found when a combination is set, not when it is read.
 */
#include "settings/StoredHotkeyShortcuts.h"

#include "platform/keyboard/KeyGrabProbe.h"
#include "shell/UserDefaults.h"

#include <QKeySequence>

namespace {

constexpr Qt::KeyboardModifiers defaultModifiers = Qt::ControlModifier | Qt::AltModifier;

} // namespace

StoredHotkeyShortcuts::StoredHotkeyShortcuts(UserDefaults &defaults, KeyGrabProbe &probe, QObject *parent)
    : HotkeyShortcuts(parent)
    , m_defaults(defaults)
    , m_probe(probe)
{ }

QKeyCombination StoredHotkeyShortcuts::defaultShortcut(const QString &name)
{
    if (name == newNote)
        return QKeyCombination(defaultModifiers, Qt::Key_N);
    if (name == toggleNotes)
        return QKeyCombination(defaultModifiers, Qt::Key_H);
    if (name == toggleClickThrough)
        return QKeyCombination(defaultModifiers, Qt::Key_T);
    // Every name not matched above shares this default.
    return QKeyCombination(defaultModifiers, Qt::Key_C);
}

std::optional<QKeyCombination> StoredHotkeyShortcuts::shortcut(const QString &name) const
{
    const std::optional<QString> stored = m_defaults.string(name);
    if (!stored)
        return defaultShortcut(name);
    // A missing entry means the default, while an empty one means the user cleared the hotkey, so
    // the two must stay distinct.
    if (stored->isEmpty())
        return std::nullopt;
    const QKeySequence sequence = QKeySequence::fromString(*stored, QKeySequence::PortableText);
    // Text with several chords, such as "Ctrl+K, Ctrl+C", has a count of 2 and falls back to the
    // default.
    if (sequence.count() != 1 || !isAcceptable(sequence[0]))
        return defaultShortcut(name);
    return sequence[0];
}

void StoredHotkeyShortcuts::setShortcut(const QString &name, std::optional<QKeyCombination> combination)
{
    // The refusal is settled before store() signals, so a listener that asks isRefused() gets the
    // answer for the new combination.
    m_refused.remove(name);
    if (combination && m_probe.isGrabbedElsewhere(*combination))
        m_refused.insert(name);
    store(name, combination ? QKeySequence(*combination).toString(QKeySequence::PortableText) : QString());
}

void StoredHotkeyShortcuts::reset(const QStringList &names)
{
    for (const QString &name : names) {
        m_refused.remove(name);
        // Removing the entry, rather than storing an empty text, brings the default back.
        m_defaults.remove(name);
        Q_EMIT shortcutChanged(name);
    }
}

bool StoredHotkeyShortcuts::isRefused(const QString &name) const
{
    return m_refused.contains(name);
}

void StoredHotkeyShortcuts::store(const QString &name, const QString &text)
{
    m_defaults.setString(name, text);
    Q_EMIT shortcutChanged(name);
}
