/*
 * Builds the pane from three group boxes and keeps the capture switch and its two status rows in
 * step with the setting and the trust. The builders append to one vertical layout, so their call
 * order is the order on screen. A click on the switch goes through captureToggled to the settings
 * and then to readTrust, which refreshes m_hasAccessibility and calls showCaptureState. That
 * method alone sets the switch and the visibility of the status rows, from the stored setting and
 * the cached trust. The recorders work directly on the shared HotkeyShortcuts object and need
 * nothing from the pane afterwards.
 */
#include "settings/HotkeySettingsView.h"

#include "platform/hotkeys/AccessibilityTrust.h"
#include "platform/services/ServicesProvider.h"
#include "settings/FormStyle.h"
#include "settings/HotkeyRecorder.h"
#include "settings/HotkeyShortcuts.h"
#include "shell/AppSettings.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HotkeySettingsView::HotkeySettingsView(
    AppSettings &settings, HotkeyShortcuts &shortcuts, AccessibilityTrust &trust, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_shortcuts(shortcuts)
    , m_trust(trust)
{
    setObjectName(QStringLiteral("HotkeySettingsView"));
    // Installs itself as the widget's layout; the builders add to it through layout(), so it has
    // to exist before they run.
    new QVBoxLayout(this);
    buildRecorderSection();
    buildCaptureSection();
    buildRestoreSection();
    // The cast is needed because layout() returns a QLayout, which has no addStretch. The stretch
    // keeps the sections at the top.
    static_cast<QVBoxLayout *>(layout())->addStretch();

    // Follows the builders because showCaptureState uses the checkbox and both status rows that
    // buildCaptureSection creates.
    m_hasAccessibility = m_trust.isTrusted(false);
    showCaptureState();
    connect(&m_settings, &AppSettings::captureUsesAccessibilityChanged, this,
        &HotkeySettingsView::showCaptureState);
    // Coming back from granting the permission elsewhere shows it without a click.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible())
            readTrust();
    });
}

void HotkeySettingsView::buildRecorderSection()
{
    auto *section = new QGroupBox(this);
    auto *layout = new QVBoxLayout(section);
    auto *form = new QFormLayout;
    // This is the order on screen. It differs from HotkeyShortcuts::allNames, which puts
    // captureSelection before toggleClickThrough.
    const std::pair<QString, QString> rows[] = {
        {tr("New note at the pointer"), HotkeyShortcuts::newNote},
        {tr("Show or hide all notes"), HotkeyShortcuts::toggleNotes},
        {tr("Click-through on or off"), HotkeyShortcuts::toggleClickThrough},
        {tr("New note from selected text"), HotkeyShortcuts::captureSelection},
    };
    for (const auto &[label, name] : rows)
        form->addRow(label, new HotkeyRecorder(m_shortcuts, name, section));
    layout->addLayout(form);
    layout->addWidget(
        captionLabel(tr("These work from any app. \u201CShow or hide all notes\u201D is the one to press "
                        "before you share your screen."),
            section));
    // The local variable named layout hides the member function, hence the explicit this.
    this->layout()->addWidget(section);
}

void HotkeySettingsView::buildCaptureSection()
{
    auto *section = new QGroupBox(tr("Capturing selected text"), this);
    auto *layout = new QVBoxLayout(section);
    layout->addWidget(calloutLabel(
        tr("With the switch below on, the hotkey presses Ctrl+C in the app you are in to copy its "
           "selection; apps running natively on Wayland do not take such key presses. With it off, the "
           "hotkey makes a note from what you last copied: press Ctrl+C, then the hotkey."),
        section));
    layout->addWidget(calloutLabel(
        tr("Scripts and other programs can hand text to Lumivane for a new note, with no key presses, "
           "by running this command:"),
        section));
    // A command to copy, not a sentence to read: in the monospaced design, selectable.
    QLabel *command = captionLabel(ServicesProvider::commandLine(tr("the text")), section);
    command->setObjectName(QStringLiteral("newNoteCommand"));
    QFont monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size, so the caption's size is copied to match the
    // surrounding text.
    monospace.setPointSizeF(command->font().pointSizeF());
    command->setFont(monospace);
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(command);
    m_capture = new QCheckBox(tr("Copy the selection for me (presses Ctrl+C)"), section);
    m_capture->setObjectName(QStringLiteral("captureUsesAccessibility"));
    // Uses clicked, not toggled: setChecked in showCaptureState emits toggled but not clicked, so
    // showing the setting never writes it back.
    connect(m_capture, &QCheckBox::clicked, this, &HotkeySettingsView::captureToggled);
    layout->addWidget(m_capture);
    m_allowed = symbolLabel(QStringLiteral("checkmark.circle.fill"),
        tr("Lumivane can press keys in other apps"), allowedColor, section);
    m_allowed->setObjectName(QStringLiteral("accessibilityAllowed"));
    layout->addWidget(m_allowed);
    m_notAllowed = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
        tr("This display does not let Lumivane press keys in other apps"), warningColor, section);
    m_notAllowed->setObjectName(QStringLiteral("accessibilityNotAllowed"));
    layout->addWidget(m_notAllowed);
    this->layout()->addWidget(section);
}

void HotkeySettingsView::buildRestoreSection()
{
    auto *section = new QGroupBox(this);
    auto *layout = new QVBoxLayout(section);
    auto *restore = new QPushButton(tr("Restore Default Hotkeys"), section);
    restore->setObjectName(QStringLiteral("restoreDefaultHotkeys"));
    restore->setAutoDefault(false);
    // Updates no recorder here; each one listens to shortcutChanged for its own name.
    connect(restore, &QPushButton::clicked, this, [this] { m_shortcuts.reset(HotkeyShortcuts::allNames()); });
    layout->addWidget(restore, 0, Qt::AlignLeft);
    this->layout()->addWidget(section);
}

void HotkeySettingsView::captureToggled(bool wanted)
{
    // The wish is stored whatever the trust turns out to be, so the switch can be on while the
    // "not allowed" row shows.
    m_settings.setCaptureUsesAccessibility(wanted);
    if (wanted && !m_trust.isTrusted(false))
        (void)m_trust.isTrusted(true);
    readTrust();
}

void HotkeySettingsView::readTrust()
{
    m_hasAccessibility = m_trust.isTrusted(false);
    showCaptureState();
}

void HotkeySettingsView::showCaptureState()
{
    // With the setting off both rows are hidden; with it on exactly one shows, chosen by
    // m_hasAccessibility. The cached value is used, so callers wanting a fresh answer go through
    // readTrust.
    const bool on = m_settings.captureUsesAccessibility();
    m_capture->setChecked(on);
    m_allowed->setVisible(on && m_hasAccessibility);
    m_notAllowed->setVisible(on && !m_hasAccessibility);
}
