// A note's editor in a window of its own, for the end-to-end tests of the editor, which type and
// click into it from outside. It reports on standard output, one line each: "shown <window id>"
// once, and after each change "document <JSON>", "checkbox <x> <y>" (the screen position of the
// first checklist item's box, when there is one) and "misspelled <word>|<word>...", and
// "refused <message>" for a paste that was refused.
//
// Usage: editor_probe [--document FILE] [--dark]

#include "editor/NoteTextView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void reportState(NoteTextView &editor)
{
    report(QStringLiteral("document ") + QString::fromUtf8(editor.currentDocument().encodedData()));
    for (const ParagraphInfo &paragraph : editor.allParagraphs()) {
        if (paragraph.block.kind() != BlockKind::checklist)
            continue;
        if (const std::optional<QRectF> line = editor.lineFragmentRect(paragraph)) {
            const QPoint box = editor.viewport()->mapToGlobal(line->topLeft().toPoint() + QPoint(13, 8));
            report(QStringLiteral("checkbox %1 %2").arg(box.x()).arg(box.y()));
        }
        break;
    }
    QStringList misspelled;
    for (int position = 0; position < editor.textLength(); ++position) {
        if (const std::optional<TextRange> word = editor.misspelledWord(position)) {
            misspelled.append(editor.document()->toPlainText().mid(word->location, word->length));
            position = word->end();
        }
    }
    report(QStringLiteral("misspelled ") + misspelled.join(u'|'));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption documentOption(QStringLiteral("document"),
        QStringLiteral("A note document (JSON) to show."), QStringLiteral("file"));
    const QCommandLineOption darkOption(QStringLiteral("dark"), QStringLiteral("A dark desktop theme."));
    parser.addOptions({documentOption, darkOption});
    parser.process(app);
    if (parser.isSet(darkOption)) {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(40, 40, 40));
        dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        QApplication::setPalette(dark);
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Editor probe"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    NoteTextView *editor = NoteTextView::makeEditor();
    layout->addWidget(editor);
    if (parser.isSet(documentOption)) {
        QFile file(parser.value(documentOption));
        if (file.open(QIODevice::ReadOnly))
            editor->load(NoteDocument::decode(file.readAll()));
    }
    editor->onPasteRefused = [](PasteError error) { report(QStringLiteral("refused ") + message(error)); };
    // The state is read once the change has been laid out and checked.
    editor->onDocumentChange
        = [editor] { QTimer::singleShot(0, editor, [editor] { reportState(*editor); }); };
    window.setGeometry(100, 100, 380, 260);
    window.show();
    editor->setFocus();
    report(QStringLiteral("shown %1").arg(window.winId()));
    return app.exec();
}
