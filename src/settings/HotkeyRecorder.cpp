/*
 * Wires one shortcut's button, clear button and warning row to the shared HotkeyShortcuts object.
 * Clicking the field sets m_recording, and from then on the event filter on the field hands key
 * presses to keyPressed, which cancels, clears, warns or passes the combination to take. The
 * combination itself is not stored here: showShortcut reads it from m_shortcuts each time. Paths
 * that end in a warning must call stopRecording first, because ending a recording erases the
 * warning row.
 */
#include "settings/HotkeyRecorder.h"

#include "platform/hotkeys/GlobalHotkeys.h"
#include "settings/FormStyle.h"
#include "settings/HotkeyShortcuts.h"
#include "windows/RingedToolButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int fieldMinimumWidth = 150;
constexpr Qt::KeyboardModifiers recordedModifiers
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

HotkeyRecorder::HotkeyRecorder(HotkeyShortcuts &shortcuts, const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_shortcuts(shortcuts)
    , m_name(name)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    m_field = new QPushButton(this);
    m_field->setObjectName(QStringLiteral("field"));
    m_field->setMinimumWidth(fieldMinimumWidth);
    // Keeps Enter in a dialog from pressing the field and starting a recording.
    m_field->setAutoDefault(false);
    m_field->installEventFilter(this);
    connect(m_field, &QPushButton::clicked, this, &HotkeyRecorder::startRecording);
    row->addWidget(m_field, 1);
    m_clear = new RingedToolButton(this);
    m_clear->setObjectName(QStringLiteral("clear"));
    m_clear->setText(QStringLiteral("\u00D7"));
    m_clear->setAccessibleName(tr("Clear Shortcut"));
    m_clear->setAutoRaise(true);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // Stopping clears the warning only while a recording runs, so a refusal left from an
        // earlier attempt is cleared separately.
        stopRecording();
        showWarning(QString());
        m_shortcuts.setShortcut(m_name, std::nullopt);
    });
    row->addWidget(m_clear);
    layout->addLayout(row);

    m_warning = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(), warningColor, this);
    m_warning->setObjectName(QStringLiteral("warning"));
    // The row must contain a label named "text", since showWarning and warning use this pointer
    // without a check.
    m_warningText = m_warning->findChild<QLabel *>(QStringLiteral("text"));
    m_warning->hide();
    layout->addWidget(m_warning);

    connect(&m_shortcuts, &HotkeyShortcuts::shortcutChanged, this, [this](const QString &changed) {
        if (changed == m_name)
            showShortcut();
    });
    showShortcut();
}

void HotkeyRecorder::startRecording()
{
    m_recording = true;
    m_field->setText(tr("Type Shortcut"));
    // The filter watches the field alone, so the field needs the focus for key presses to arrive;
    // losing it ends the recording.
    m_field->setFocus(Qt::OtherFocusReason);
}

QString HotkeyRecorder::warning() const
{
    // Asks isHidden, not isVisible, so the answer does not depend on whether the parent window is
    // on screen.
    return m_warning->isHidden() ? QString() : m_warningText->text();
}

bool HotkeyRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || !m_recording)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // While recording, every combination belongs to the recorder, not to a menu.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto *press = static_cast<QKeyEvent *>(event);
        // Other modifiers, such as the keypad flag, are masked off; otherwise Delete on the keypad
        // would not compare equal to NoModifier below.
        keyPressed(press->key(), press->modifiers() & recordedModifiers);
        // Consumes the press, so Space does not press the button and Tab does not move the focus.
        return true;
    }
    case QEvent::FocusOut:
        stopRecording();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void HotkeyRecorder::keyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers == Qt::NoModifier && key == Qt::Key_Escape) {
        stopRecording();
        return;
    }
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        stopRecording();
        showWarning(QString());
        m_shortcuts.setShortcut(m_name, std::nullopt);
        return;
    }
    // Ctrl+N arrives as two presses: Control, which raises no warning when unacceptable, then N
    // with the Ctrl modifier. A rejected key leaves the recording running for another try.
    const QKeyCombination combination(modifiers, Qt::Key(key));
    if (GlobalHotkeys::isAcceptable(combination))
        take(combination);
    else if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
        showWarning(tr("Use Ctrl, Alt or Super with the key."));
}

void HotkeyRecorder::take(QKeyCombination combination)
{
    stopRecording();
    // Read before the new value overwrites it, because a refusal only shows after setShortcut and
    // the old value must then be put back.
    const std::optional<QKeyCombination> previous = m_shortcuts.shortcut(m_name);
    m_shortcuts.setShortcut(m_name, combination);
    if (!m_shortcuts.isRefused(m_name)) {
        showWarning(QString());
        return;
    }
    m_shortcuts.setShortcut(m_name, previous);
    showWarning(tr("%1 is already used by another program.").arg(HotkeyShortcuts::text(combination)));
}

void HotkeyRecorder::hideEvent(QHideEvent *event)
{
    // A refusal warning outlives its recording, so it is cleared here even when stopRecording
    // returns early.
    stopRecording();
    showWarning(QString());
    QWidget::hideEvent(event);
}

void HotkeyRecorder::stopRecording()
{
    if (!m_recording)
        return;
    // Must be reset before showShortcut, which does nothing while recording and would leave the
    // prompt in the field.
    m_recording = false;
    showWarning(QString());
    showShortcut();
}

void HotkeyRecorder::showWarning(const QString &text)
{
    m_warningText->setText(text);
    m_warning->setVisible(!text.isEmpty());
}

void HotkeyRecorder::showShortcut()
{
    // A shortcutChanged signal during recording must not replace the prompt; stopRecording calls
    // this again afterwards.
    if (m_recording)
        return;
    const std::optional<QKeyCombination> combination = m_shortcuts.shortcut(m_name);
    m_field->setText(combination ? HotkeyShortcuts::text(combination) : tr("Record Shortcut"));
    m_field->setAccessibleDescription(m_field->text());
    m_clear->setVisible(combination.has_value());
}
