/*
 * Builds a pane of three groups and keeps its controls in step with the settings and the login
 * item. User input goes straight to the settings, whose change signals lead back to one method
 * that refreshes all the controls they feed. The login item is instead read again when the pane is
 * shown and after each attempt to change it. The groups must be built before the first refresh,
 * which uses their controls.
 */
#include "settings/GeneralSettingsView.h"

#include "platform/login/LoginItem.h"
#include "settings/ColorSwatchPicker.h"
#include "settings/FormStyle.h"
#include "settings/LaunchAtLogin.h"
#include "settings/OpacitySlider.h"
#include "shell/AppSettings.h"
#include "shell/TextColor.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int opacityTextWidth = 44;

} // namespace

GeneralSettingsView::GeneralSettingsView(AppSettings &settings, LoginItem &loginItem, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_loginItem(loginItem)
{
    setObjectName(QStringLiteral("GeneralSettingsView"));
    // Installed as the pane's layout by its parent argument; the build methods reach it through
    // layout() and append their groups in the order they are called.
    new QVBoxLayout(this);
    buildLoginSection();
    buildNewNotesSection();
    buildMovingSection();
    // layout() returns the base type, which has no addStretch(). The stretch comes last to keep
    // the groups at the top.
    static_cast<QVBoxLayout *>(layout())->addStretch();

    readLoginItem();
    showNewNoteSettings();
    // Any of the four signals refreshes everything, so showNewNoteSettings() must be harmless to
    // repeat.
    for (const auto changed : {&AppSettings::randomNewNoteColorsChanged, &AppSettings::defaultColorChanged,
             &AppSettings::defaultOpacityChanged, &AppSettings::snappingEnabledChanged})
        connect(&m_settings, changed, this, &GeneralSettingsView::showNewNoteSettings);
}

void GeneralSettingsView::buildLoginSection()
{
    auto *section = new QGroupBox(this);
    auto *layout = new QVBoxLayout(section);
    m_launchAtLogin = new QCheckBox(tr("Launch Lumivane at login"), section);
    m_launchAtLogin->setObjectName(QStringLiteral("launchAtLogin"));
    // clicked() comes from the user alone, not from setChecked(), so readLoginItem() can set the
    // box without asking for another login-item change.
    connect(m_launchAtLogin, &QCheckBox::clicked, this, &GeneralSettingsView::launchAtLoginToggled);
    layout->addWidget(m_launchAtLogin);
    m_loginError = captionLabel(QString(), section);
    m_loginError->setObjectName(QStringLiteral("loginError"));
    // Replaces the secondary colour that captionLabel() has just set.
    setTextColor(*m_loginError, errorColor);
    m_loginError->hide();
    layout->addWidget(m_loginError);
    this->layout()->addWidget(section);
}

void GeneralSettingsView::buildNewNotesSection()
{
    auto *section = new QGroupBox(tr("New notes"), this);
    auto *layout = new QVBoxLayout(section);
    m_randomColors = new QCheckBox(tr("A different color for each new note"), section);
    m_randomColors->setObjectName(QStringLiteral("randomNewNoteColors"));
    connect(m_randomColors, &QCheckBox::clicked, &m_settings, &AppSettings::setRandomNewNoteColors);
    layout->addWidget(m_randomColors);

    auto *form = new QFormLayout;
    m_colorLabel = new QLabel(section);
    m_colorLabel->setObjectName(QStringLiteral("colorLabel"));
    // The label column is as wide as the longer of the label's two texts, so the controls stay
    // put when it changes.
    int widest = 0;
    // Measures the label with each text in turn. The text left over from the last round is
    // replaced when showNewNoteSettings() first runs.
    for (const bool random : {true, false}) {
        m_colorLabel->setText(colorLabelText(random));
        widest = std::max(widest, m_colorLabel->sizeHint().width());
    }
    m_colorLabel->setMinimumWidth(widest);
    m_colorPicker = new ColorSwatchPicker(m_settings.defaultColor(), section);
    // The picker only asks: the setting changes first, and its signal then moves the checkmark
    // through showNewNoteSettings().
    connect(m_colorPicker, &ColorSwatchPicker::picked, &m_settings, &AppSettings::setDefaultColor);
    m_colorLabel->setBuddy(m_colorPicker);
    form->addRow(m_colorLabel, m_colorPicker);

    auto *opacityRow = new QHBoxLayout;
    m_opacity = new OpacitySlider(section);
    m_opacity->setObjectName(QStringLiteral("opacity"));
    m_opacity->setAccessibleName(tr("Opacity of new notes"));
    // Unlike clicked(), this signal also follows changes made by code, so showNewNoteSettings()
    // has to silence the slider while it sets it. Otherwise a mere refresh could write the
    // slider's value back into the settings.
    connect(m_opacity, &QSlider::valueChanged, this,
        [this] { m_settings.setDefaultOpacity(m_opacity->opacity()); });
    opacityRow->addWidget(m_opacity, 1);
    m_opacityText = new QLabel(section);
    m_opacityText->setObjectName(QStringLiteral("opacityText"));
    // A fixed width keeps the slider's length steady while the number gains or loses a digit.
    m_opacityText->setFixedWidth(opacityTextWidth);
    m_opacityText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    opacityRow->addWidget(m_opacityText);
    form->addRow(tr("Opacity"), opacityRow);
    layout->addLayout(form);
    this->layout()->addWidget(section);
}

QString GeneralSettingsView::colorLabelText(bool randomNewNoteColors)
{
    return randomNewNoteColors ? tr("Color when that is off") : tr("Color");
}

void GeneralSettingsView::buildMovingSection()
{
    auto *section = new QGroupBox(tr("Moving notes"), this);
    auto *layout = new QVBoxLayout(section);
    m_snapping = new QCheckBox(tr("Snap to screen edges and other notes"), section);
    m_snapping->setObjectName(QStringLiteral("snappingEnabled"));
    connect(m_snapping, &QCheckBox::clicked, &m_settings, &AppSettings::setSnappingEnabled);
    layout->addWidget(m_snapping);
    layout->addWidget(
        captionLabel(tr("Hold Alt while dragging to turn snapping off for that drag."), section));
    this->layout()->addWidget(section);
}

void GeneralSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    readLoginItem();
}

void GeneralSettingsView::launchAtLoginToggled(bool wanted)
{
    // No value means the change went through. The message's text is set only on failure, and its
    // visibility follows either way, so a success hides an earlier problem.
    const std::optional<LoginItemError> error = applyLaunchAtLogin(m_loginItem, wanted);
    if (error)
        m_loginError->setText(tr("Could not change the login item: %1").arg(message(*error)));
    m_loginError->setVisible(error.has_value());
    // The click has already flipped the box; reading the item again puts it back when the change
    // did not take effect.
    readLoginItem();
}

void GeneralSettingsView::readLoginItem()
{
    m_launchAtLogin->setChecked(m_loginItem.isEnabled());
}

void GeneralSettingsView::showNewNoteSettings()
{
    const bool random = m_settings.randomNewNoteColors();
    m_randomColors->setChecked(random);
    m_colorLabel->setText(colorLabelText(random));
    // With random colours on, the picker is disabled but goes on showing the stored colour, which
    // applies again once they are off.
    m_colorPicker->setEnabled(!random);
    m_colorPicker->setSelection(m_settings.defaultColor());
    {
        // Showing the stored value is no change of it.
        const QSignalBlocker quiet(m_opacity);
        m_opacity->setOpacity(m_settings.defaultOpacity());
    }
    // The number comes from the stored setting, not from the slider's position. Only "%1" is a
    // placeholder and the last percent sign stays, so 85 gives "85%".
    m_opacityText->setText(tr("%1%").arg(OpacitySlider::percent(m_settings.defaultOpacity())));
    m_snapping->setChecked(m_settings.snappingEnabled());
}
