/*
 * Ties a key field, a clear button and a problem label to one name in GlobalHotkeys. Edits and
 * clears go to setShortcut(), and the widgets are filled again when shortcutChanged comes back, so
 * they show the state kept there and not what was typed.
 */
#include "platform/hotkeys/ShortcutRecorder.h"

#include "platform/hotkeys/GlobalHotkeys.h"

#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

ShortcutRecorder::ShortcutRecorder(GlobalHotkeys &hotkeys, const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_hotkeys(hotkeys)
    , m_name(name)
    , m_field(new QKeySequenceEdit(this))
    , m_clear(new QToolButton(this))
    , m_problem(new QLabel(this))
{
    m_clear->setText(tr("Clear"));
    m_clear->setToolTip(tr("Remove this hotkey"));
    m_clear->setAccessibleName(tr("Remove this hotkey"));
    m_problem->setWordWrap(true);
    m_problem->setForegroundRole(QPalette::PlaceholderText);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_field, 1);
    row->addWidget(m_clear);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row);
    layout->addWidget(m_problem);

    connect(m_field, &QKeySequenceEdit::editingFinished, this, &ShortcutRecorder::record);
    // No refresh is needed here, since a clear that changes the shortcut comes back through the
    // signal below.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_hotkeys.setShortcut(m_name, std::nullopt); });
    connect(&m_hotkeys, &GlobalHotkeys::shortcutChanged, this, [this](const QString &changed) {
        if (changed == m_name)
            refresh();
    });
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    // The field ends its editing as it goes, after this part of the recorder is gone.
    m_field->disconnect(this);
}

void ShortcutRecorder::record()
{
    const QKeySequence typed = m_field->keySequence();
    // A key without Ctrl, Alt or Meta would be taken from every application's typing.
    const bool usable = !typed.isEmpty()
        && (typed[0].keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Only the first chord counts: "Ctrl+K, Ctrl+C" records Ctrl+K. An unchanged combination would
    // bring no signal, so refresh() is called directly to take extra chords or an unusable key out
    // of the field.
    if (usable && typed[0] != m_hotkeys.shortcut(m_name))
        m_hotkeys.setShortcut(m_name, typed[0]);
    else
        refresh();
}

void ShortcutRecorder::refresh()
{
    const std::optional<QKeyCombination> current = m_hotkeys.shortcut(m_name);
    m_field->setKeySequence(current ? QKeySequence(*current) : QKeySequence());
    m_clear->setEnabled(current.has_value());
    const std::optional<HotkeyError> failure = m_hotkeys.failure(m_name);
    m_problem->setText(failure ? message(*failure) : QString());
    // The label is hidden while there is no failure, so it takes no room in the layout.
    m_problem->setVisible(failure.has_value());
}
