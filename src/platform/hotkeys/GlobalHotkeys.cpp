/*
 * Keeps a table of named shortcuts in step with the stored preferences and the key grabber. A
 * change is written to the preferences first and read back through shortcut(); when the effective
 * combination differs, the grab is renewed and shortcutChanged is emitted. Key events come back
 * from the grabber as ids, which index m_namesByID to reach the entry and its handler. A name has
 * to be defined before a shortcut or handler is set for it, since calls for unknown names do
 * nothing.
 */
#include "platform/hotkeys/GlobalHotkeys.h"

#include "foundation/Log.h"
#include "platform/hotkeys/HotkeyPreferences.h"
#include "platform/hotkeys/KeyGrabber.h"

#include <QKeySequence>

GlobalHotkeys::GlobalHotkeys(HotkeyPreferences &preferences, KeyGrabber &grabber, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_grabber(grabber)
{
    connect(&m_grabber, &KeyGrabber::keyDown, this, [this](int id) { dispatch(id, true); });
    connect(&m_grabber, &KeyGrabber::keyUp, this, [this](int id) { dispatch(id, false); });
}

GlobalHotkeys::~GlobalHotkeys()
{
    // The grabber has to outlive this object, which still calls it here.
    for (const Entry &entry : std::as_const(m_entries))
        m_grabber.ungrab(entry.id);
}

QString GlobalHotkeys::text(QKeyCombination combination)
{
    return QKeySequence(combination).toString(QKeySequence::PortableText);
}

bool GlobalHotkeys::isAcceptable(QKeyCombination combination)
{
    switch (combination.key()) {
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return false;
    default:
        // Shift alone is not enough: Shift+A is refused, while Ctrl+Shift+A passes.
        return bool(
            combination.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }
}

std::optional<QKeyCombination> GlobalHotkeys::combination(const QString &text)
{
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    // A text of two chords, such as "Ctrl+K, Ctrl+C", has a count of 2 and is refused.
    if (sequence.count() != 1 || !isAcceptable(sequence[0]))
        return std::nullopt;
    return sequence[0];
}

void GlobalHotkeys::define(const QString &name, QKeyCombination defaultCombination)
{
    // A second definition is ignored, so the first default, the id and the handlers stay.
    if (m_entries.contains(name))
        return;
    Entry entry;
    // The id is the index at which the name is appended below: 0 for the first, 1 for the second.
    // Nothing is removed from either container, so ids stay valid.
    entry.id = int(m_namesByID.size());
    entry.defaultCombination = defaultCombination;
    m_entries.insert(name, entry);
    m_namesByID.append(name);
}

std::optional<QKeyCombination> GlobalHotkeys::shortcut(const QString &name) const
{
    const auto found = m_entries.constFind(name);
    if (found == m_entries.cend())
        return std::nullopt;
    const std::optional<QString> stored = m_preferences.text(name);
    if (!stored)
        return found->defaultCombination;
    if (stored->isEmpty())
        return std::nullopt;
    // A hand-edited value that means nothing reads as the default.
    return combination(*stored).value_or(found->defaultCombination);
}

std::optional<QKeyCombination> GlobalHotkeys::defaultShortcut(const QString &name) const
{
    const auto found = m_entries.constFind(name);
    return found == m_entries.cend() ? std::nullopt : std::optional(found->defaultCombination);
}

void GlobalHotkeys::setShortcut(const QString &name, std::optional<QKeyCombination> combination)
{
    if (!m_entries.contains(name))
        return;
    const auto before = shortcut(name);
    // Clearing stores an empty text, because a removed key would read as the default again.
    m_preferences.setText(name, combination ? text(*combination) : QString());
    // Effective values are compared: recording the default where nothing was stored changes the
    // preferences but not the grab, so nobody is told.
    if (shortcut(name) == before)
        return;
    // The grab comes before the signal, so a listener that asks failure() gets the new outcome.
    apply(name);
    Q_EMIT shortcutChanged(name);
}

void GlobalHotkeys::reset(const QStringList &names)
{
    for (const QString &name : names) {
        if (!m_entries.contains(name))
            continue;
        const auto before = shortcut(name);
        m_preferences.remove(name);
        if (shortcut(name) == before)
            continue;
        apply(name);
        Q_EMIT shortcutChanged(name);
    }
}

void GlobalHotkeys::onKeyDown(const QString &name, Handler handler)
{
    setHandler(name, &Entry::keyDown, std::move(handler));
}

void GlobalHotkeys::onKeyUp(const QString &name, Handler handler)
{
    setHandler(name, &Entry::keyUp, std::move(handler));
}

void GlobalHotkeys::setHandler(const QString &name, Handler Entry::*slot, Handler handler)
{
    const auto found = m_entries.find(name);
    if (found == m_entries.end())
        return;
    // Read before the slot is overwritten: a second handler finds the combination already applied
    // and does not grab it again.
    const bool wasHandled = found->keyDown || found->keyUp;
    (*found).*slot = std::move(handler);
    if (!wasHandled)
        apply(name);
}

std::optional<HotkeyError> GlobalHotkeys::failure(const QString &name) const
{
    const auto found = m_entries.constFind(name);
    return found == m_entries.cend() ? std::nullopt : found->failure;
}

void GlobalHotkeys::apply(const QString &name)
{
    // The name must be defined, or operator[] would insert a blank entry with id 0.
    Entry &entry = m_entries[name];
    entry.failure.reset();
    if (!entry.keyDown && !entry.keyUp)
        return;
    const auto current = shortcut(name);
    if (!current) {
        m_grabber.ungrab(entry.id);
        return;
    }
    // grab() replaces what the id held, so the old combination needs no ungrab first.
    entry.failure = m_grabber.grab(entry.id, *current);
    if (entry.failure)
        Log::hotkeyNotRegistered(name, text(*current), message(*entry.failure));
}

void GlobalHotkeys::dispatch(int id, bool down)
{
    if (id < 0 || id >= m_namesByID.size())
        return;
    // Copied: a handler may replace itself.
    const Handler handler = down ? m_entries[m_namesByID[id]].keyDown : m_entries[m_namesByID[id]].keyUp;
    if (handler)
        handler();
}
