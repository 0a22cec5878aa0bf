#include "tray/PopoverWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

PopoverWindow::PopoverWindow(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("LumivanePopover"));
    setWindowTitle(tr("Lumivane"));
    setFixedSize(contentSize);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    auto *title = new QLabel(tr("Lumivane"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addStretch(1);

    auto *settings = new QPushButton(tr("Settings…"), this);
    settings->setObjectName(QStringLiteral("settingsButton"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QPushButton::clicked, this, &PopoverWindow::settingsRequested);
    layout->addWidget(settings, 0, Qt::AlignRight);

    auto *quit = new QPushButton(tr("Quit Lumivane"), this);
    quit->setObjectName(QStringLiteral("quitButton"));
    quit->setToolTip(tr("Quit Lumivane"));
    quit->setAccessibleName(tr("Quit Lumivane"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QPushButton::clicked, this, &PopoverWindow::quitRequested);
    layout->addWidget(quit, 0, Qt::AlignRight);
}

void PopoverWindow::showBelow(const QRect &anchor)
{
    QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint origin(anchor.center().x() - width() / 2, anchor.bottom() + 1);
    if (screen) {
        const QRect area = screen->availableGeometry();
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        // A tray at the bottom edge: hang above the icon instead.
        if (origin.y() + height() > area.bottom() + 1)
            origin.setY(std::max(area.top(), anchor.top() - height()));
    }
    move(origin);
    show();
    raise();
    activateWindow();
}

void PopoverWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT closed();
}
