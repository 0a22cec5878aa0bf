#include "settings/SettingsView.h"

#include "privacy/PrivacySettingsView.h"
#include "settings/AcknowledgementsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/HotkeySettingsView.h"
#include "settings/NotesAppSettingsSection.h"
#include "settings/RemindersSettingsSection.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigation.h"
#include "settings/SyncSettingsView.h"
#include "settings/UpdateSettingsView.h"
#include "windows/FocusRing.h"
#include "windows/SymbolImage.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

constexpr qreal tabSymbolPointSize = 13;

QIcon tintedTabIcon(SettingsTab tab, const QColor &tint)
{
    return QIcon(QPixmap::fromImage(
        tintedSymbolImage(symbolImage(systemImage(tab), tabSymbolPointSize, QFont::Normal), tint)));
}

// The tab row, with the focus ring round the current tab while the row has the keyboard.
class RingedTabBar final : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTabBar::paintEvent(event);
        if (hasFocus() && currentIndex() >= 0)
            FocusRing::paint(*this, tabRect(currentIndex()));
    }
};

} // namespace

SettingsView::SettingsView(SettingsHost &controller, SettingsNavigation &navigation, QWidget *parent)
    : QTabWidget(parent)
    , m_controller(controller)
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("SettingsView"));
    setTabBar(new RingedTabBar(this));
    setFixedSize(contentSize);
    const qreal iconSide = symbolImageSide(tabSymbolPointSize);
    setIconSize(QSize(qCeil(iconSide), qCeil(iconSide)));
    for (const SettingsTab tab : allSettingsTabs)
        addPane(tab);
    tintIcons();
    fitTabs();
    setCurrentIndex(static_cast<int>(m_navigation.tab()));

    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_navigation.setTab(allSettingsTabs[static_cast<size_t>(index)]);
    });
    connect(&m_navigation, &SettingsNavigation::tabChanged, this,
        [this](SettingsTab tab) { setCurrentIndex(static_cast<int>(tab)); });
}

QWidget *SettingsView::pane(SettingsTab tab) const
{
    const auto *scroll = qobject_cast<QScrollArea *>(widget(static_cast<int>(tab)));
    return scroll ? scroll->widget() : nullptr;
}

void SettingsView::changeEvent(QEvent *event)
{
    QTabWidget::changeEvent(event);
    // Symbols are tinted with the text colour: they follow a change between light and dark.
    if (event->type() == QEvent::PaletteChange)
        tintIcons();
}

void SettingsView::fitTabs()
{
    // Six tabs with their symbols are a little wider than the fixed window in many styles: a
    // slightly smaller text keeps every pane one click away, without scrolling the tab row.
    constexpr qreal smallestPointSize = 7;
    QFont font = tabBar()->font();
    while (tabBar()->sizeHint().width() > contentSize.width() && font.pointSizeF() > smallestPointSize) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        tabBar()->setFont(font);
    }
}

void SettingsView::tintIcons()
{
    const QColor tint = palette().color(QPalette::WindowText);
    for (const SettingsTab tab : allSettingsTabs)
        setTabIcon(static_cast<int>(tab), tintedTabIcon(tab, tint));
}

void SettingsView::addPane(SettingsTab tab)
{
    // Panes are grouped forms: one taller than the window scrolls, none scrolls sideways.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(rawValue(tab));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from the tabs to the pane's first control: the area itself shows no focus. It
    // still scrolls to the control that takes the keyboard.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(makePane(tab));
    addTab(scroll, title(tab));
}

QWidget *SettingsView::syncPane()
{
    auto *view = new SyncSettingsView(
        m_controller.cloudSync(), m_controller.settings(), m_controller.diagnosticsLogURL());
    view->integrationsLayout()->addWidget(
        new RemindersSettingsSection(m_controller, m_controller.settings(), view));
    view->integrationsLayout()->addWidget(
        new NotesAppSettingsSection(m_controller, m_controller.settings(), view));
    return view;
}

QWidget *SettingsView::makePane(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return new GeneralSettingsView(m_controller.settings(), m_controller.loginItem());
    case SettingsTab::hotkeys:
        return new HotkeySettingsView(
            m_controller.settings(), m_controller.hotkeys(), m_controller.accessibilityTrust());
    case SettingsTab::privacy:
        return new PrivacySettingsView(m_controller.privacyHost());
    case SettingsTab::updates:
        return new UpdateSettingsView(m_controller.updates());
    case SettingsTab::acknowledgements:
        return new AcknowledgementsView;
    case SettingsTab::sync:
        return syncPane();
    }
    return new QWidget;
}
