#include "editor/NoteTextView.h"

#include "editor/BlockNormalizer.h"
#include "editor/DocumentTextBridge.h"
#include "editor/EditorBlockData.h"
#include "editor/EditorStyle.h"
#include "model/NotePalette.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

namespace {

// Text inset of the note: 7 around the text container plus its 5 of line padding; 6 above and below.
constexpr qreal horizontalTextMargin = 12;
constexpr qreal verticalTextMargin = 6;

} // namespace

NoteTextView::NoteTextView(QWidget *parent)
    : QTextEdit(parent)
{
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_isNormalizing)
            applyTrailingTypingAttributes();
    });
    load(NoteDocument {});
}

NoteTextView *NoteTextView::makeEditor(QWidget *parent)
{
    auto *view = new NoteTextView(parent);
    view->configure();
    return view;
}

void NoteTextView::configure()
{
    setAcceptRichText(true);
    setUndoRedoEnabled(true);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFont(EditorStyle::fontTable()[0]);
    setAccessibleName(tr("Note text"));
    applyAppearance();

    setCurrentCharFormat(EditorStyle::attributes(InlineStyle {}));
}

int NoteTextView::textLength() const
{
    return document()->characterCount() - 1;
}

void NoteTextView::load(const NoteDocument &noteDocument)
{
    const int location = textCursor().selectionStart();
    m_isLoading = true;

    // The text is built in a new document, which has no layout yet, and then handed to the view:
    // Qt lays out a new document lazily (what is visible at once, the rest in the background),
    // where rewriting the current one would be laid out in full before the view is back.
    auto *text = new QTextDocument(this);
    prepareDocument(*text);
    text->setUndoRedoEnabled(false);
    QTextCursor cursor(text);
    cursor.beginEditBlock();
    DocumentTextBridge::insert(cursor, noteDocument.blocks);
    cursor.endEditBlock();
    // Stored documents may repeat ids; the editor needs them unique from the start.
    BlockNormalizer::normalize(*text, 0, text->characterCount(), 1, BlockNormalizer::Writes::standalone);
    text->setUndoRedoEnabled(true);
    const Appearance appearance = appearanceOf(palette());
    for (QTextBlock block = text->firstBlock(); block.isValid(); block = block.next())
        decorate(block, appearance);

    QTextDocument *old = document();
    disconnect(old, nullptr, this, nullptr);
    const bool ownsOld = old->parent() == this;
    setDocument(text);
    if (ownsOld)
        delete old;
    connect(text, &QTextDocument::contentsChange, this, &NoteTextView::noteContentsChange);
    connect(text, &QTextDocument::contentsChanged, this, &NoteTextView::handleContentsChanged);
    m_previousParagraphCount = text->blockCount();
    m_lastUndoSteps = 0;
    m_dirty.reset();

    QTextCursor caret(text);
    caret.setPosition(std::min(location, textLength()));
    setTextCursor(caret);
    m_isLoading = false;
    applyTrailingTypingAttributes();
}

void NoteTextView::prepareDocument(QTextDocument &text) const
{
    text.setDefaultFont(EditorStyle::fontTable()[0]);
    QTextFrameFormat frame = text.rootFrame()->frameFormat();
    frame.setLeftMargin(horizontalTextMargin);
    frame.setRightMargin(horizontalTextMargin);
    frame.setTopMargin(verticalTextMargin);
    frame.setBottomMargin(verticalTextMargin);
    text.rootFrame()->setFrameFormat(frame);
}

bool NoteTextView::applyExternalDocument(const NoteDocument &noteDocument)
{
    const NoteDocument current = currentDocument();
    if (current.blocks.size() != noteDocument.blocks.size())
        return false;
    QTextBlock block = document()->firstBlock();
    for (qsizetype i = 0; i < current.blocks.size(); ++i, block = block.next()) {
        const Block &mine = current.blocks[i];
        const Block &theirs = noteDocument.blocks[i];
        if (mine.id != theirs.id || mine.kind != theirs.kind || mine.runs != theirs.runs)
            return false;
        if (!EditorStyle::blockAttribute(block.blockFormat()))
            return false;
    }

    // The patch lives beside the block formats, so it adds nothing to the undo history.
    m_isLoading = true;
    block = document()->firstBlock();
    for (const Block &theirs : noteDocument.blocks) {
        const BlockAttribute wanted = BlockAttribute::of(theirs);
        if (DocumentTextBridge::attribute(block) != wanted) {
            const BlockAttribute stored = *EditorStyle::blockAttribute(block.blockFormat());
            EditorBlockData &data = EditorBlockData::ensure(block);
            if (stored == wanted)
                data.overlay.reset();
            else
                data.overlay = EditorBlockData::Overlay {stored, wanted};
            data.cachedBlock.reset();
            if (decorate(block, appearanceOf(palette())))
                document()->markContentsDirty(block.position(), block.length());
        }
        block = block.next();
    }
    m_isLoading = false;
    viewport()->update();
    return true;
}

NoteDocument NoteTextView::currentDocument() const
{
    NoteDocument result;
    result.blocks.reserve(document()->blockCount());
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        EditorBlockData &data = EditorBlockData::ensure(block);
        if (!data.cachedBlock)
            data.cachedBlock = DocumentTextBridge::block(block);
        result.blocks.append(*data.cachedBlock);
    }
    return result;
}

QList<ParagraphInfo> NoteTextView::allParagraphs() const
{
    QList<ParagraphInfo> result;
    const int length = textLength();
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        const int start = block.position();
        const int contentLength = block.length() - 1;
        const BlockAttribute attribute = DocumentTextBridge::attribute(block);
        if (block.next().isValid()) {
            result.append({{start, contentLength + 1}, {start, contentLength}, attribute, true, false});
        } else if (contentLength > 0) {
            result.append({{start, contentLength}, {start, contentLength}, attribute, false, false});
        } else {
            result.append({{length, 0}, {length, 0}, attribute, false, true});
        }
    }
    return result;
}

QList<ParagraphInfo> NoteTextView::paragraphs(TextRange range) const
{
    return ParagraphInfo::touchedBy(allParagraphs(), range, textLength());
}

std::optional<ParagraphInfo> NoteTextView::paragraph(QUuid blockID) const
{
    for (const ParagraphInfo &info : allParagraphs()) {
        if (info.block.id() == blockID)
            return info;
    }
    return std::nullopt;
}

void NoteTextView::normalizeBlocks()
{
    normalizeSpan(0, textLength());
}

void NoteTextView::commitChange()
{
    if (m_dirty)
        normalizeSpan(m_dirty->first, m_dirty->second);
    viewport()->update();
    if (!m_isLoading && onDocumentChange)
        onDocumentChange();
}

void NoteTextView::normalizeSpan(int from, int to)
{
    if (m_isNormalizing)
        return;
    // After an undo or redo the text is a state that was normalised before; writing to it
    // would add an undo step and throw the redo history away.
    const bool isUndoOrRedo = m_undoRedoDepth > 0 || document()->availableUndoSteps() < m_lastUndoSteps;
    m_isNormalizing = true;
    const BlockNormalizer::Result result
        = BlockNormalizer::normalize(*document(), from, to, m_previousParagraphCount,
            isUndoOrRedo ? BlockNormalizer::Writes::none : BlockNormalizer::Writes::joinPrevious);
    m_previousParagraphCount = result.paragraphCount;
    m_isNormalizing = false;
    m_dirty.reset();
    m_lastUndoSteps = document()->availableUndoSteps();
    applyTrailingTypingAttributes();
}

BlockAttribute NoteTextView::trailingBlock() const
{
    return DocumentTextBridge::attribute(document()->lastBlock());
}

void NoteTextView::setTrailingBlock(const BlockAttribute &block)
{
    if (!hasTrailingLine() || trailingBlock() == block)
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.setBlockFormat(EditorStyle::blockFormat(block));
    const QTextCursor caret = textCursor();
    if (!caret.hasSelection() && caret.position() == textLength())
        setCurrentCharFormat(EditorStyle::attributes(InlineStyle {}));
}

void NoteTextView::applyTrailingTypingAttributes()
{
    const QTextCursor caret = textCursor();
    if (caret.hasSelection() || caret.position() != textLength() || !hasTrailingLine())
        return;
    const QTextCharFormat current = currentCharFormat();
    if (!current.isAnchor())
        return;
    setCurrentCharFormat(EditorStyle::attributes(EditorStyle::inlineStyle(current)));
}

bool NoteTextView::hasTrailingLine() const
{
    return document()->lastBlock().length() == 1;
}

void NoteTextView::breakUndoGroup()
{
    m_breakUndoGroup = true;
}

template <typename Action> void NoteTextView::asUndoRedo(Action action)
{
    ++m_undoRedoDepth;
    action();
    --m_undoRedoDepth;
}

void NoteTextView::undo()
{
    asUndoRedo([this] { QTextEdit::undo(); });
}

void NoteTextView::redo()
{
    asUndoRedo([this] { QTextEdit::redo(); });
}

void NoteTextView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        asUndoRedo([&] { QTextEdit::keyPressEvent(event); });
        return;
    }
    if (m_breakUndoGroup) {
        // Changes made inside an edit block never merge with the typing before them.
        m_breakUndoGroup = false;
        QTextCursor group(document());
        group.beginEditBlock();
        QTextEdit::keyPressEvent(event);
        group.endEditBlock();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void NoteTextView::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_isApplyingAppearance) {
        applyAppearance();
        decorateAll();
    }
}

void NoteTextView::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    // Links are not followed while editing, but the pointer still shows where they are.
    viewport()->setCursor(
        anchorAt(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

void NoteTextView::noteContentsChange(int position, int, int added)
{
    const int end = position + added;
    m_dirty = m_dirty ? std::pair {std::min(m_dirty->first, position), std::max(m_dirty->second, end)}
                      : std::pair {position, end};
    // Qt lays out the changed blocks right after this signal, so their decorations are set here.
    const Appearance appearance = appearanceOf(palette());
    for (QTextBlock block = document()->findBlock(position); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (EditorBlockData *data = EditorBlockData::of(block))
            data->cachedBlock.reset();
        decorate(block, appearance);
    }
}

void NoteTextView::handleContentsChanged()
{
    if (m_isNormalizing || m_isLoading)
        return;
    commitChange();
}

// Dimmed checked items and link colours are layout formats of the block, drawn over the text
// rather than stored in it: they follow the desktop's appearance and never enter the undo history.
bool NoteTextView::decorate(const QTextBlock &block, Appearance appearance)
{
    QList<QTextLayout::FormatRange> ranges;
    const BlockAttribute attribute = DocumentTextBridge::attribute(block);
    if (attribute.kind() == BlockKind::checklist && attribute.isChecked() && block.length() > 1) {
        QTextLayout::FormatRange range;
        range.start = 0;
        range.length = block.length() - 1;
        range.format.setForeground(EditorStyle::dimmedTextColor().resolved(appearance));
        ranges.append(range);
    }
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.charFormat().isAnchor())
            continue;
        QTextLayout::FormatRange range;
        range.start = fragment.position() - block.position();
        range.length = fragment.length();
        range.format.setForeground(EditorStyle::linkColor().resolved(appearance));
        range.format.setFontUnderline(true);
        ranges.append(range);
    }
    QTextLayout *layout = block.layout();
    if (layout->formats() == ranges)
        return false;
    layout->setFormats(ranges);
    return true;
}

void NoteTextView::decorateAll()
{
    const Appearance appearance = appearanceOf(palette());
    bool changed = false;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        changed = decorate(block, appearance) || changed;
    if (changed)
        document()->markContentsDirty(0, document()->characterCount());
}

void NoteTextView::applyAppearance()
{
    const Appearance appearance = appearanceOf(palette());
    QPalette colours = palette();
    const QColor text = EditorStyle::textColor().resolved(appearance);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::Base, Qt::transparent);
    // A selection only gets a background; the text keeps its colours.
    colours.setColor(QPalette::HighlightedText, text);
    m_isApplyingAppearance = true;
    setPalette(colours);
    m_isApplyingAppearance = false;
}
