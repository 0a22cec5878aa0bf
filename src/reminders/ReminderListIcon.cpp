/*
 * Draws a list's colour as a 10-pixel disc centred in a transparent 16-pixel square, and prepares
 * list titles for menus.
 */
#include "reminders/ReminderListIcon.h"

#include <QPainter>
#include <QPixmap>

QIcon reminderListIcon(const ReminderListInfo &list)
{
    const QColor color = QColor::fromString(list.color);
    if (!color.isValid())
        return {};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(3, 3, 10, 10));
    return QIcon(pixmap);
}

QString reminderListMenuTitle(const ReminderListInfo &list)
{
    // Qt shows a doubled ampersand as one, so "R&D" is passed as "R&&D".
    return QString(list.title).replace(u'&', QStringLiteral("&&"));
}
