/*
 * Builds the privacy pane and keeps it in step with the settings and the check model. The
 * constructor lays out three sections inside a scroll area, then connects change signals to two
 * update methods. refresh() sets the state of widgets that stay, while refreshStatus() deletes the
 * status widget and builds the one that fits now. User actions go the other way, to the settings,
 * the host or the model. The screen capture permission is read again when the pane is shown or the
 * application becomes active.
 */
#include "privacy/PrivacySettingsView.h"

#include "platform/session/DisplayPlatform.h"
#include "privacy/PrivacyCheckModel.h"
#include "privacy/PrivacyCheckResultView.h"
#include "privacy/PrivacyHelpView.h"
#include "privacy/PrivacyHost.h"
#include "privacy/SecondaryText.h"
#include "shell/AppSettings.h"
#include "shell/TextColor.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QColor warningColor(0xe6, 0x7e, 0x00);

// A line with a symbol before it, in the callout size.
QWidget *symbolLine(QStyle::StandardPixmap symbol, const QString &text, const QColor &color, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(line);
    icon->setPixmap(line->style()->standardIcon(symbol).pixmap(16, 16));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *label = new SecondaryText(text, SecondaryText::Size::callout, line);
    // An invalid colour, QColor(), leaves the label in SecondaryText's own colour.
    if (color.isValid())
        setTextColor(*label, color);
    layout->addWidget(label, 1);
    line->setAccessibleName(text);
    return line;
}

} // namespace

// The host and its settings are kept as references, so both must outlive the view. m_content and
// its layout come before the build methods, which append their sections to that layout in call
// order.
PrivacySettingsView::PrivacySettingsView(PrivacyHost &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_settings(controller.settings())
{
    setObjectName(QStringLiteral("PrivacySettingsView"));
    // A result is taller than the other states: in a small window the pane scrolls.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from control to control, the area scrolling along; as a stop it would show nothing.
    scroll->setFocusPolicy(Qt::NoFocus);
    m_content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(m_content);
    scroll->setWidget(m_content);
    outer->addWidget(scroll);
    buildSharingSection();
    buildCheckSection();

    auto *helpSection = new QGroupBox(m_content);
    auto *helpLayout = new QHBoxLayout(helpSection);
    auto *helpButton = new QPushButton(tr("How hiding from screen sharing works…"), helpSection);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    connect(helpButton, &QPushButton::clicked, this, [this] { setShowingHelp(true); });
    helpLayout->addWidget(helpButton);
    helpLayout->addStretch(1);
    layout->addWidget(helpSection);
    layout->addStretch(1);

    PrivacyCheckModel &model = m_controller.privacyCheck();
    connect(&m_settings, &AppSettings::hideFromScreenSharingChanged, this, &PrivacySettingsView::refresh);
    connect(&m_settings, &AppSettings::privacyCheckFoundVisibleChanged, this,
        &PrivacySettingsView::refreshStatus);
    connect(
        &model, &PrivacyCheckModel::isCheckedOnThisSystemChanged, this, &PrivacySettingsView::refreshStatus);
    connect(&model, &PrivacyCheckModel::resultChanged, this, &PrivacySettingsView::refreshStatus);
    connect(&model, &PrivacyCheckModel::isRunningChanged, this, &PrivacySettingsView::refresh);
    connect(&model, &PrivacyCheckModel::hasPermissionChanged, this, &PrivacySettingsView::refresh);
    m_controller.observeToggleNotesShortcut(this, [this] { refresh(); });
    // The permission may have changed while another application was in front. A hidden pane skips
    // this, since showEvent() reads it anyway.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible())
            readPermission();
    });
    // The signals report changes only, so the first state is filled in by hand.
    refresh();
    refreshStatus();
}

void PrivacySettingsView::buildSharingSection()
{
    auto *section = new QGroupBox(m_content);
    auto *layout = new QVBoxLayout(section);
    m_toggle = new QCheckBox(tr("Hide notes from screen sharing"), section);
    m_toggle->setObjectName(QStringLiteral("hideFromScreenSharing"));
    // setChecked() in refresh() does not emit clicked(); with toggled(), each refresh that changes
    // the box would run the setter again.
    connect(m_toggle, &QCheckBox::clicked, this, &PrivacySettingsView::sharingToggled);
    layout->addWidget(m_toggle);
    layout->addWidget(
        new SecondaryText(tr("Asks to leave notes out of screen sharing, recordings and screenshots. "
                             "An X11 desktop has no way to do that: every program can read the whole "
                             "screen, so notes on the screen can be seen whenever it is captured. The "
                             "choice is kept for the notes' windows, and sharing a single window keeps "
                             "notes out in most apps."),
            SecondaryText::Size::callout, section));
    m_hotkey = new SecondaryText(QString(), SecondaryText::Size::callout, section);
    m_hotkey->setObjectName(QStringLiteral("hotkeyHint"));
    layout->addWidget(m_hotkey);
    // The cast holds because the constructor gives m_content a QVBoxLayout before calling this.
    static_cast<QVBoxLayout *>(m_content->layout())->addWidget(section);
}

// The permission line, the button and the progress bar are built once and stay; refresh() shows,
// hides or enables them. m_statusArea is an empty holder that refreshStatus() fills.
void PrivacySettingsView::buildCheckSection()
{
    auto *section = new QGroupBox(tr("Privacy Check"), m_content);
    auto *layout = new QVBoxLayout(section);
    layout->addWidget(
        new SecondaryText(tr("Shows two small colored patches for a second, captures the screen four "
                             "different ways, and reports which ones could see a note. Nothing is "
                             "saved or sent anywhere."),
            SecondaryText::Size::callout, section));
    // Asked once, while the pane is built, so the note is either there for good or not at all.
    if (isWaylandSession()) {
        auto *wayland
            = new SecondaryText(tr("This desktop runs Wayland, and Lumivane runs on it through XWayland. "
                                   "The check sees what X11 programs capture; screen sharing through the "
                                   "desktop's own portal is not tested and may show notes."),
                SecondaryText::Size::caption, section);
        wayland->setObjectName(QStringLiteral("waylandNote"));
        layout->addWidget(wayland);
    }

    // The desktop grants screen capture to every program here, so there is no setting to open:
    // the line only tells that the check cannot run.
    m_permission = symbolLine(QStyle::SP_MessageBoxWarning,
        tr("The check needs permission to capture the screen."), warningColor, section);
    m_permission->setObjectName(QStringLiteral("permission"));
    layout->addWidget(m_permission);

    auto *runRow = new QHBoxLayout;
    m_runButton = new QPushButton(section);
    m_runButton->setObjectName(QStringLiteral("runButton"));
    // The setting is read at the click, so the check tests the choice that holds then.
    connect(m_runButton, &QPushButton::clicked, this,
        [this] { m_controller.privacyCheck().run(m_settings.hideFromScreenSharing()); });
    runRow->addWidget(m_runButton);
    m_progress = new QProgressBar(section);
    m_progress->setObjectName(QStringLiteral("progress"));
    // Equal limits of 0 turn the bar into a busy indicator: the model is asked whether a check
    // runs, not how far it is.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumSize(60, 12);
    runRow->addWidget(m_progress, 0, Qt::AlignVCenter);
    runRow->addStretch(1);
    layout->addLayout(runRow);

    m_statusArea = new QWidget(section);
    auto *statusLayout = new QVBoxLayout(m_statusArea);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_statusArea);
    static_cast<QVBoxLayout *>(m_content->layout())->addWidget(section);
}

// Can run as often as wanted, as it only sets values on existing widgets and creates none.
void PrivacySettingsView::refresh()
{
    const PrivacyCheckModel &model = m_controller.privacyCheck();
    m_toggle->setChecked(m_settings.hideFromScreenSharing());
    const std::optional<QString> shortcut = m_controller.toggleNotesShortcutText();
    m_hotkey->setVisible(shortcut.has_value());
    if (shortcut)
        m_hotkey->setText(
            tr("When you need to be certain, press %1 to hide every note before you share.").arg(*shortcut));
    m_permission->setVisible(!model.hasPermission());
    m_runButton->setText(model.isRunning() ? tr("Checking…") : tr("Run Privacy Check"));
    // Off during a run, so a second one cannot be started from here, and off without permission.
    m_runButton->setEnabled(!model.isRunning() && model.hasPermission());
    m_progress->setVisible(model.isRunning());
}

// Shows the first case that fits: the result the model holds; a warning, if hiding is on and the
// check on this system version found notes visible; or a line saying that this version is
// unchecked. With a check made, no result held and no warning due, the area stays empty.
void PrivacySettingsView::refreshStatus()
{
    // The old widget goes at once and leaves the layout with it, so two are never shown together;
    // deleting null on the first call does nothing.
    delete m_status.data();
    const PrivacyCheckModel &model = m_controller.privacyCheck();
    if (const auto &result = model.result()) {
        m_status = new PrivacyCheckResultView(*result, m_statusArea);
    } else if (m_settings.hideFromScreenSharing() && model.isCheckedOnThisSystem()
        && m_settings.privacyCheckFoundVisible()) {
        m_status = symbolLine(QStyle::SP_MessageBoxWarning,
            tr("The last check on this system version found that notes can be seen in some screen captures. "
               "Hide "
               "them before you share your whole screen."),
            warningColor, m_statusArea);
    } else if (!model.isCheckedOnThisSystem()) {
        m_status = symbolLine(QStyle::SP_MessageBoxInformation,
            tr("Not checked on this system version yet. What screen captures can see may change with an "
               "update, "
               "so run the check once after each one."),
            QColor(), m_statusArea);
    }
    if (m_status) {
        // Lines from symbolLine() have no name and become "status"; a view that brought its own
        // name keeps it.
        m_status->setObjectName(
            m_status->objectName().isEmpty() ? QStringLiteral("status") : m_status->objectName());
        m_statusArea->layout()->addWidget(m_status);
        m_status->show();
    }
}

// The setting is stored first, because applySharingType() gives the windows what the setting asks
// for.
void PrivacySettingsView::sharingToggled(bool value)
{
    m_settings.setHideFromScreenSharing(value);
    m_controller.applySharingType();
}

// Hands the answer to the model rather than to the widgets; the line and the button follow through
// hasPermissionChanged.
void PrivacySettingsView::readPermission()
{
    m_controller.privacyCheck().setHasPermission(PrivacyCheckModel::screenCapturePermissionPreflight());
}

// Opens or ends the help sheet. Opening while one is there does nothing, and so does closing when
// there is none.
void PrivacySettingsView::setShowingHelp(bool value)
{
    if (!value) {
        if (m_help)
            m_help->reject();
        return;
    }
    if (m_help)
        return;
    auto *sheet = new QDialog(window());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(tr("Notes and screen sharing"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback belongs to a child of the sheet, so the captured pointer does not outlive the
    // sheet.
    layout->addWidget(new PrivacyHelpView([sheet] { sheet->accept(); }, sheet));
    sheet->resize(PrivacyHelpView::size);
    // Done, Escape and the window's close button all end the sheet.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    m_help = sheet;
    sheet->show();
}

bool PrivacySettingsView::isWaylandSession()
{
    return DisplayPlatform::isWaylandSession(QProcessEnvironment::systemEnvironment());
}

void PrivacySettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    readPermission();
    // window() is the real top-level window only once the pane sits in it, so the filter is set
    // here and not in the constructor. If the pane was moved, the old window is let go first.
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

// Only listens for the close: the event goes on to the base class, so the window closes as usual.
bool PrivacySettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // A check whose window the user closed is not wanted any more: its panels go at once.
    if (watched == m_watchedWindow && event->type() == QEvent::Close)
        m_controller.privacyCheck().cancel();
    return QWidget::eventFilter(watched, event);
}
