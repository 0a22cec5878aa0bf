// The floor that bench/bench_windows_open.sh measures Lumivane's note windows against: a bare Qt
// program that opens one frameless QTextEdit window per text, each 250 x 230 and cascaded, titled
// as a note window is.
//
// Usage: bench_bare_notes <file of texts, separated by NUL characters>

#include <QApplication>
#include <QFile>
#include <QTextEdit>
#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFile file(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QList<QByteArray> texts = file.readAll().split('\0');
    std::vector<std::unique_ptr<QTextEdit>> windows;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString text = QString::fromUtf8(texts[i]);
        if (text.isEmpty())
            continue;
        auto window = std::make_unique<QTextEdit>();
        window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window->setWindowTitle(QStringLiteral("Note: ") + text.section(u'\n', 0, 0));
        window->setPlainText(text);
        const int k = int(i % 8) * 26;
        window->setGeometry(1000 - k, 24 + k, 250, 230);
        window->show();
        windows.push_back(std::move(window));
    }
    return app.exec();
}
