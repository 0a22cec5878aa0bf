#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

// The Tab stops of the active window from the widget with the keyboard, once round (or `limit`
// steps), each named by its object name, else its class and text, and whether it looks any
// different while it has the keyboard: a stop that does not is one the user cannot see.
struct TabStop {
    QString name;
    bool showsFocus = false;
};

inline QList<TabStop> tabStops(int limit = 80)
{
    QList<TabStop> stops;
    QWidget *first = QApplication::focusWidget();
    for (QWidget *current = first; current && stops.size() < limit;) {
        QString name = current->objectName();
        if (name.isEmpty()) {
            const auto *button = qobject_cast<const QAbstractButton *>(current);
            name = QString::fromLatin1(current->metaObject()->className())
                + (button ? QStringLiteral(" ") + button->text() : QString());
        }
        const QImage focused = current->grab().toImage();
        current->clearFocus();
        const QImage unfocused = current->grab().toImage();
        current->setFocus(Qt::TabFocusReason);
        stops.append({name, focused != unfocused});
        QTest::keyClick(current, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        current = next;
        if (current == first)
            break;
    }
    return stops;
}

// The names of the stops that show no focus.
inline QStringList invisibleTabStops(int limit = 80)
{
    QStringList invisible;
    for (const TabStop &stop : tabStops(limit)) {
        if (!stop.showsFocus)
            invisible.append(stop.name);
    }
    return invisible;
}
