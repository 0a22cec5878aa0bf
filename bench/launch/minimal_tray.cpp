// The floor of the launch-time benchmark: the least a Qt tray application does before it is
// usable (the application object and a tray icon), reporting like Lumivane's launch line
// once its event loop runs, then quitting.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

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

    QTimer::singleShot(0, &application, [&application] {
        std::fputs("Launch finished\n", stderr);
        std::fflush(stderr);
        application.quit();
    });
    return application.exec();
}
