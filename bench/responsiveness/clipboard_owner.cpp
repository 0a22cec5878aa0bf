// Owns the clipboard with generated content of one flavour and a size, for
// bench/bench_responsiveness.sh: "ready" on standard output once it owns it, then it serves the
// clipboard until it is ended.
//
// Usage: bench_clipboard_owner FLAVOUR BYTES [primary]
//   FLAVOUR: plain (text lines), rtf (paragraphs with bold words), html (paragraphs with bold
//   words), blocks (the editor's own flavour, short list items), nested-html (BYTES nested
//   elements around a word), deep-html (the paragraphs of html inside 250 nested elements);
//   primary: owns the X primary selection, which a middle click pastes, not the clipboard
#include "editor/EditorPasteboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <cstdio>

namespace {

// Lines of words with a bold word now and then, about `bytes` in the flavour's own form.
QList<Block> lines(qsizetype count)
{
    QList<Block> blocks;
    for (qsizetype i = 0; i < count; ++i) {
        Block block;
        block.id = QUuid::createUuid();
        block.kind = i % 4 == 0 ? BlockKind::bullet : BlockKind::paragraph;
        block.runs.append(
            TextRun {QStringLiteral("Line %1 with a few words of text ").arg(i), {}, std::nullopt});
        block.runs.append(TextRun {QStringLiteral("bold"), InlineStyle::bold(), std::nullopt});
        blocks.append(block);
    }
    return blocks;
}

// About as many lines as make `bytes` of the flavour that `make` makes, not more.
template <typename Make> QByteArray sized(qsizetype bytes, Make make)
{
    qsizetype count = 100;
    QByteArray made = make(lines(count));
    // Lines grow longer with their numbers: two guesses from the size made come close.
    for (int guess = 0; guess < 2; ++guess) {
        count = std::max<qsizetype>(1, count * bytes / made.size());
        made = make(lines(count));
    }
    while (made.size() > bytes && count > 1) {
        count = count * 99 / 100;
        made = make(lines(count));
    }
    return made;
}

QByteArray html(const QList<Block> &blocks)
{
    QByteArray html = "<html><body>";
    for (const Block &block : blocks)
        html += "<p>" + block.runs[0].text.toUtf8() + "<b>" + block.runs[1].text.toUtf8() + "</b></p>";
    return html + "</body></html>";
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
            "usage: bench_clipboard_owner plain|rtf|html|blocks|nested-html|deep-html BYTES [primary]\n");
        return 2;
    }
    const QByteArray flavour = argv[1];
    const qsizetype bytes = QByteArray(argv[2]).toLongLong();
    auto *data = new QMimeData;
    if (flavour == "plain") {
        data->setText(QString::fromUtf8(sized(bytes, [](const QList<Block> &blocks) {
            return NoteDocument {1, blocks}.markdown().toUtf8();
        })));
    } else if (flavour == "rtf") {
        data->setData(QStringLiteral("text/rtf"), sized(bytes, EditorPasteboard::rtf));
    } else if (flavour == "html") {
        data->setHtml(QString::fromUtf8(sized(bytes, html)));
    } else if (flavour == "blocks") {
        data->setData(
            QString::fromLatin1(EditorPasteboard::blocksType), sized(bytes, EditorPasteboard::encodedBlocks));
    } else if (flavour == "deep-html") {
        const QByteArray open = QByteArray("<div>").repeated(250);
        const QByteArray close = QByteArray("</div>").repeated(250);
        data->setHtml(QString::fromUtf8(open + sized(bytes - open.size() - close.size(), html) + close));
    } else if (flavour == "nested-html") {
        data->setHtml(QStringLiteral("<div>").repeated(bytes) + QStringLiteral("deep"));
    } else {
        std::fprintf(stderr, "unknown flavour %s\n", flavour.constData());
        return 2;
    }
    const bool primary = argc > 3 && QByteArray(argv[3]) == "primary";
    QApplication::clipboard()->setMimeData(data, primary ? QClipboard::Selection : QClipboard::Clipboard);
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
