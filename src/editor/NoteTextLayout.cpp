#include "editor/NoteTextLayout.h"

#include <QPaintDevice>
#include <QStyle>
#include <QTextBlock>
#include <QTextFrame>
#include <QTimerEvent>
#include <QtGui/private/qfixed_p.h>
#include <QtGui/private/qfont_p.h>

namespace {

// How far one line moves the flow on and where its bottom lies, as Qt's document layout counts
// them for paragraphs whose line height is a distance or proportional (what the editor uses).
struct LineAdvance {
    QFixed height;
    QFixed bottom;
};

LineAdvance advanceOf(const QTextLine &line, const QTextBlockFormat &format, qreal scaling)
{
    const qreal scriptHeight = qCeil(line.ascent() + line.descent() + line.leading());
    return {QFixed::fromReal(format.lineHeight(scriptHeight, scaling)),
        QFixed::fromReal(format.lineHeight(line.height(), scaling))};
}

// Where the flow goes on below a paragraph's lines.
QFixed endOf(const QTextLayout &layout, const QTextBlockFormat &format, qreal scaling)
{
    QFixed y = QFixed::fromReal(layout.position().y());
    QFixed bottom;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const LineAdvance advance = advanceOf(layout.lineAt(i), format, scaling);
        bottom = y + advance.bottom;
        y += advance.height;
    }
    return qMax(y, bottom);
}

// Paragraph features the in-place layout does not follow; Qt lays such paragraphs out itself.
bool isPlain(const QTextBlock &block, const QTextBlockFormat &format)
{
    const int heightType = format.lineHeightType();
    return block.isVisible() && !block.textList() && heightType != QTextBlockFormat::FixedHeight
        && heightType != QTextBlockFormat::MinimumHeight && format.indent() == 0
        && qIsNull(format.textIndent()) && qIsNull(format.topMargin()) && !format.nonBreakableLines()
        && format.tabPositions().isEmpty() && format.pageBreakPolicy() == QTextFormat::PageBreak_Auto;
}

} // namespace

NoteTextLayout::NoteTextLayout(QTextDocument *document)
    : QTextDocumentLayout(document)
{ }

void NoteTextLayout::draw(QPainter *painter, const PaintContext &context)
{
    PaintContext plain = context;
    for (Selection &selection : plain.selections) {
        if (selection.format.hasProperty(QTextFormat::BackgroundBrush))
            selection.format.clearForeground();
    }
    QTextDocumentLayout::draw(painter, plain);
}

void NoteTextLayout::documentChanged(int from, int oldLength, int length)
{
    m_laidOutTo = std::min(m_laidOutTo, from);
    // A text without a width has not reached its view yet, which lays it out in full as it
    // gives it one: laying it out now, unwrapped, would be thrown away.
    if (document()->pageSize().width() < 0) {
        m_blockCount = document()->blockCount();
        return;
    }
    if (!relayoutInPlace(from, length))
        QTextDocumentLayout::documentChanged(from, oldLength, length);
    m_blockCount = document()->blockCount();
}

void NoteTextLayout::timerEvent(QTimerEvent *event)
{
    // While a layout goes on in the background, each of its timers lays out the paragraphs up to
    // one step further; the size so far goes to the view at once, as Qt's own timer would send it.
    const QTextDocument &text = *document();
    if (layoutStatus() == 100 || text.pageSize().isNull() || m_laidOutTo >= text.characterCount()) {
        QTextDocumentLayout::timerEvent(event);
        return;
    }
    const QTextBlock from = text.findBlock(m_laidOutTo);
    QTextBlock to = text.findBlock(std::min(m_laidOutTo + stepLength, text.characterCount() - 1));
    if (to.blockNumber() - from.blockNumber() > stepParagraphs)
        to = text.findBlockByNumber(from.blockNumber() + stepParagraphs);
    // Laying out a paragraph's place lays out everything before it that was not yet.
    blockBoundingRect(to);
    m_laidOutTo = to.position() + to.length();
    Q_EMIT documentSizeChanged(dynamicDocumentSize());
}

// The steps of Qt's own layout of one paragraph, for what the editor's paragraphs use; false
// (and Qt's full layout) when anything else is involved or the paragraph's height changed.
bool NoteTextLayout::relayoutInPlace(int from, int length)
{
    QTextDocument *text = document();
    const QTextOption defaults = text->defaultTextOption();
    if (layoutStatus() != 100 || text->blockCount() != m_blockCount || text->pageSize().width() <= 0
        || !text->rootFrame()->childFrames().isEmpty()
        || (defaults.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators))
        return false;
    const QTextBlock block = text->findBlock(from);
    if (!block.isValid() || from + length > block.position() + block.length())
        return false;
    QTextLayout *layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const QTextBlock next = block.next();
    // Qt drops the lines of a paragraph whose text changed, but not its place. Where it ended
    // before is then unknown, which matters only for the last paragraph: the others must end
    // where the next one starts.
    if ((layout->lineCount() == 0 && !next.isValid()) || !isPlain(block, format))
        return false;

    QPaintDevice *device = paintDevice();
    const qreal deviceScale = device ? qreal(device->logicalDpiY()) / qreal(qt_defaultDpi()) : 1;
    const auto toDevice = [&](qreal value) { return QFixed::fromReal(value * deviceScale).round(); };
    const QTextFrameFormat frame = text->rootFrame()->frameFormat();
    const QFixed inset = toDevice(frame.border()) + toDevice(frame.padding());
    const QFixed frameLeft = toDevice(frame.leftMargin()) + inset;
    const QFixed frameRight
        = QFixed::fromReal(text->pageSize().width()) - toDevice(frame.rightMargin()) - inset;
    if (frameLeft != QFixed::fromReal(layout->position().x()))
        return false;
    const QFixed oldEnd = endOf(*layout, format, deviceScale);

    const Qt::LayoutDirection direction = block.textDirection();
    QTextOption option = defaults;
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    option.setAlignment(QStyle::visualAlignment(direction,
        format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment() : defaults.alignment()));
    layout->setTextOption(option);

    const QFixed left = frameLeft + QFixed::fromReal(format.leftMargin());
    const QFixed right = frameRight - QFixed::fromReal(format.rightMargin());
    const QFixed top = QFixed::fromReal(layout->position().y());
    QFixed y = top;
    QFixed bottom;
    bool fits = true;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid() && fits; line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth((right - left).toReal());
        // Qt breaks a word longer than the line in a way of its own.
        fits = QFixed::fromReal(line.naturalTextWidth()) <= right - left;
        const LineAdvance advance = advanceOf(line, format, deviceScale);
        line.setPosition(QPointF((left - frameLeft).toReal(), (y - top).toReal()));
        bottom = y + advance.bottom;
        y += advance.height;
    }
    layout->endLayout();
    const QFixed end = qMax(y, bottom);

    // The paragraphs below stay where they are only when this one ends where it did.
    if (next.isValid()) {
        qreal margin = qMax(next.blockFormat().topMargin(), format.bottomMargin());
        if (margin > 0 && device)
            margin *= deviceScale;
        if (!fits || end + QFixed::fromReal(margin) != QFixed::fromReal(next.layout()->position().y()))
            return false;
    } else if (!fits || end != oldEnd) {
        return false;
    }
    Q_EMIT update(QRectF(0, top.toReal(), qreal(INT_MAX), (end - top).toReal()));
    return true;
}
