#include "NoteTextViewFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

struct LinePlace {
    int start;
    int length;
    QPointF position;
    qreal width;
    qreal height;
    friend bool operator==(const LinePlace &, const LinePlace &) = default;
};

std::ostream &operator<<(std::ostream &out, const LinePlace &line)
{
    return out << line.start << '+' << line.length << " at " << line.position.x() << ',' << line.position.y()
               << " width " << line.width << " height " << line.height;
}

// Where each line of each paragraph lies, the paragraph's own position added.
QList<LinePlace> linesOf(const QTextDocument &text)
{
    QList<LinePlace> lines;
    for (QTextBlock block = text.firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.append({block.position() + line.textStart(), line.textLength(),
                layout->position() + line.position(), line.width(), line.height()});
        }
    }
    return lines;
}

// The same text laid out from scratch by Qt's own document layout.
QList<LinePlace> linesLaidOutByQt(QTextDocument &text)
{
    std::unique_ptr<QTextDocument> reference(text.clone());
    reference->setDefaultTextOption(text.defaultTextOption());
    reference->documentLayout()->setPaintDevice(text.documentLayout()->paintDevice());
    QTextBlock copy = reference->firstBlock();
    for (QTextBlock block = text.firstBlock(); block.isValid(); block = block.next(), copy = copy.next())
        copy.layout()->setFormats(block.layout()->formats());
    reference->setPageSize(text.pageSize());
    reference->documentLayout()->documentSize();
    return linesOf(*reference);
}

TEST_F(NoteTextViewTest, EditsInsideAParagraphAreLaidOutAsQtWouldLayOutTheWholeText)
{
    const QString words = QStringLiteral("some words that wrap over a few lines in a narrow note ");
    const QString hebrew = QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ");
    load({paragraph(words + words),
        block(BlockKind::bullet, {run("a bullet"), run(" link", 0, "https://e.example")}),
        block(BlockKind::checklist, {run(words)}, true, Timestamp(1.7e9)),
        paragraph(hebrew + hebrew + hebrew),
        block(BlockKind::numbered, {run("bold and", 1), run(" italic", 2)}), paragraph("")});
    view->resize(260, 400);
    view->show();
    view->document()->documentLayout()->documentSize();
    ASSERT_EQ(linesOf(*view->document()), linesLaidOutByQt(*view->document()));

    QRandomGenerator random(7);
    const QString typed[]
        = {"x", " ", "wide", "Q", QString::fromUtf16(u"\u05D0"), "averyveryverylongwordthatcannotbreak"};
    for (int step = 0; step < 200; ++step) {
        const QTextBlock block
            = view->document()->findBlockByNumber(int(random.bounded(view->document()->blockCount())));
        const int position = block.position() + int(random.bounded(block.length()));
        select(position, position);
        if (random.bounded(3) == 0 && position > block.position())
            key(Qt::Key_Backspace);
        else
            view->insertText(
                typed[random.bounded(int(std::size(typed)))], NoteTextView::InsertionSource::typing);
        ASSERT_EQ(linesOf(*view->document()), linesLaidOutByQt(*view->document())) << "step " << step;
    }
}

} // namespace
