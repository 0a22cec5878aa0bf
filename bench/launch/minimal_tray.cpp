// The floor of the start-up benchmarks: the least a Qt tray application does before it is
// usable (the application object and a tray icon). It runs until it is ended.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(3.5, 3.5, 15, 15), 2, 2);
    painter.end();

    QSystemTrayIcon icon {QIcon(pixmap)};
    icon.setToolTip(QStringLiteral("Minimal"));
    icon.show();
    return application.exec();
}
