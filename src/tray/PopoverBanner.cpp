/*
 * Lays out a one-row notice, from left to right a tinted symbol, the wrapping text and a button,
 * and passes the button's click on as its own signal, so the owner decides what it does.
 */
#include "tray/PopoverBanner.h"

#include "tray/PopoverStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr qreal symbolPointSize = 13;

} // namespace

PopoverBanner::PopoverBanner(const QString &symbol, const QColor &color, const QString &text,
    const QString &buttonTitle, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 8);
    row->setSpacing(8);

    auto *icon = new QLabel(this);
    // The side is a whole number of pixels, rounded up, so the pixmap has room for the entire
    // symbol.
    const int side = PopoverStyle::symbolSide(symbolPointSize);
    icon->setPixmap(PopoverStyle::symbolIcon(symbol, symbolPointSize, color).pixmap(side, side));
    // Decorative: the text says it all.
    icon->setAccessibleName(QString());
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto *message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("bannerText"));
    message->setFont(PopoverStyle::calloutFont(message->font()));
    message->setWordWrap(true);
    // Only the text has a stretch factor: it takes the width left over.
    row->addWidget(message, 1, Qt::AlignVCenter);
    row->addSpacing(4);

    m_button = new QPushButton(buttonTitle, this);
    m_button->setFont(PopoverStyle::calloutFont(m_button->font()));
    m_button->setAutoDefault(false);
    connect(m_button, &QPushButton::clicked, this, &PopoverBanner::buttonClicked);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
}
