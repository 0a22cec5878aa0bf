#include "editor/NoteTextView.h"

#include "editor/BlockNormalizer.h"
#include "editor/DocumentTextBridge.h"
#include "editor/EditorPasteboard.h"
#include "editor/EditorStyle.h"
#include "editor/LinkDetector.h"
#include "editor/LongParagraphs.h"
#include "editor/NoteTextLayout.h"
#include "editor/OverlayScroller.h"
#include "editor/SmartInsertDelete.h"
#include "editor/UndoFreeBlockFormat.h"
#include "model/NotePalette.h"
#include "platform/spelling/EnchantSpellChecker.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextFrame>
#include <QTextLayout>

namespace {

// Return and Enter break the paragraph, on the keypad too, and so do the keys for a line break
// within it (Shift+Return), where Qt would insert U+2028: the note has no such breaks to keep.
bool breaksParagraph(const QKeyEvent *event)
{
    return event->matches(QKeySequence::InsertParagraphSeparator)
        || event->matches(QKeySequence::InsertLineSeparator);
}

// Qt's own test for a key whose text its text control inserts, so that such text takes the
// view's insertion path instead.
bool insertsText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse
        || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()) || c == u'\t';
}

bool isSingleGrapheme(const QString &text)
{
    if (text.isEmpty())
        return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    return graphemes.toNextBoundary() == text.size();
}

// A key that changes the text, or the selection that what follows changes (Select All); moving,
// selecting and copying change nothing.
bool editsText(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        return false;
    const int key = event->key();
    return insertsText(event) || breaksParagraph(event) || NoteTextView::isKeyEquivalent(*event)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)
        || key == Qt::Key_Backspace || key == Qt::Key_Delete;
}

// Adds the runs of a paragraph that follow its first `skipped` characters, joining the last run
// where style and link match.
void appendRunsAfter(QList<TextRun> &runs, const QList<TextRun> &paragraph, qsizetype skipped)
{
    for (const TextRun &run : paragraph) {
        const qsizetype from = std::min(skipped, run.text.size());
        skipped -= from;
        if (from == run.text.size())
            continue;
        const QString rest = run.text.sliced(from);
        if (!runs.isEmpty() && runs.last().style == run.style && runs.last().link == run.link)
            runs.last().text += rest;
        else
            runs.append(TextRun {rest, run.style, run.link});
    }
}

// The runs of a paragraph's characters [from, to).
QList<TextRun> runsWithin(const QList<TextRun> &paragraph, qsizetype from, qsizetype to)
{
    QList<TextRun> runs;
    for (const TextRun &run : paragraph) {
        const qsizetype start = std::clamp<qsizetype>(from, 0, run.text.size());
        const qsizetype end = std::clamp<qsizetype>(to, 0, run.text.size());
        if (end > start)
            runs.append(TextRun {run.text.sliced(start, end - start), run.style, run.link});
        from -= run.text.size();
        to -= run.text.size();
    }
    return runs;
}

// Where a part of a paragraph from its character `from` ends: about `length` characters on,
// after a space in the last few thousand where there is one, never inside a surrogate pair.
qsizetype partEnd(const QList<TextRun> &paragraph, qsizetype from, qsizetype length)
{
    constexpr qsizetype spaceSearch = 4 * 1024;
    qsizetype total = 0;
    for (const TextRun &run : paragraph)
        total += run.text.size();
    const qsizetype end = from + length;
    if (end >= total)
        return total;
    // Only the end of the part is looked at: a paragraph may have many thousands of runs.
    const qsizetype searchFrom = std::max(from, end - spaceSearch);
    QString searched;
    for (const TextRun &run : runsWithin(paragraph, searchFrom, end))
        searched += run.text;
    for (qsizetype cut = searched.size(); cut > 0; --cut) {
        if (searched[cut - 1].isSpace())
            return searchFrom + cut;
    }
    return searched.back().isHighSurrogate() ? end + 1 : end;
}

// A word goes on after this character while it is typed.
bool continuesWord(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'\'' || c == u'\u2019';
}

// Decorations are layout formats in the coordinates of the block's layout, which holds the
// input method's preedit text as well: ranges after it move along, a range across it is split.
QList<QTextLayout::FormatRange> aroundPreedit(
    const QList<QTextLayout::FormatRange> &ranges, int preeditStart, int preeditLength)
{
    if (preeditLength == 0)
        return ranges;
    QList<QTextLayout::FormatRange> result;
    for (QTextLayout::FormatRange range : ranges) {
        const int end = range.start + range.length;
        if (end <= preeditStart) {
            result.append(range);
        } else if (range.start >= preeditStart) {
            range.start += preeditLength;
            result.append(range);
        } else {
            QTextLayout::FormatRange after = range;
            range.length = preeditStart - range.start;
            result.append(range);
            after.start = preeditStart + preeditLength;
            after.length = end - preeditStart;
            result.append(after);
        }
    }
    return result;
}

} // namespace

NoteTextView::NoteTextView(QWidget *parent, Initially initially)
    : QTextEdit(parent)
{
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_isNormalizing)
            applyTrailingTypingAttributes();
        noteCaretMoved();
    });
    m_spellingPass.setSingleShot(true);
    m_spellingPass.setInterval(0);
    connect(&m_spellingPass, &QTimer::timeout, this, &NoteTextView::checkVisibleSpelling);
    m_buildingStep.setInterval(0);
    connect(&m_buildingStep, &QTimer::timeout, this, &NoteTextView::buildMore);
    m_pastingStep.setInterval(0);
    connect(&m_pastingStep, &QTimer::timeout, this, &NoteTextView::pasteMore);
    // Markers, badges and links show the pointer they take as it passes over them.
    viewport()->setMouseTracking(true);
    if (initially == Initially::empty)
        load(NoteDocument {});
}

NoteTextView::~NoteTextView() = default;

NoteTextView *NoteTextView::makeEditor(QWidget *parent, Initially initially)
{
    auto *view = new NoteTextView(parent, initially);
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
    new OverlayScroller(*this);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFont(EditorStyle::fontTable()[0]);
    setAccessibleName(tr("Note text"));
    setSpellChecker(&EnchantSpellChecker::shared());
    applyAppearance();

    setCurrentCharFormat(EditorStyle::attributes(InlineStyle {}));
}

int NoteTextView::textLength() const
{
    return document()->characterCount() - 1;
}

// Loading ------------------------------------------------------------------------------------

void NoteTextView::load(const NoteDocument &noteDocument)
{
    const QList<Block> blocks = DocumentTextBridge::editorBlocks(noteDocument.blocks);
    m_longWords.reset(blocks);
    showBlocks(BlockChunks(blocks));
}

void NoteTextView::showBlocks(const BlockChunks &blocks)
{
    m_building.reset();
    m_buildingStep.stop();
    m_pendingPaste.reset();
    m_pastingStep.stop();
    m_afterPaste.clear();
    const int location = textCursor().selectionStart();
    const bool whole
        = blocks.size() <= paragraphsAtOnce && EditorPasteboard::textLength(blocks.toList()) <= loadedAtOnce;
    m_blocks = blocks;
    m_pieceCount = 0;
    QTextDocument *text
        = makeDocument(whole ? blocks.toList()
                             : DocumentTextBridge::leadingBlocks(
                                 blocks.mid(0, paragraphsAtOnce), shownAtOnce, paragraphsAtOnce),
            appearanceOf(palette()), this);
    QTextCursor caret(text);
    caret.setPosition(std::min(location, text->characterCount() - 1));
    showText(text, caret);
    if (whole) {
        readPieces();
        setReadOnly(false);
        replayHeldInput();
        return;
    }
    // A long text shows its start at once, to be read; the whole of it is built beside it, a
    // bit at a time so that the window keeps answering, and takes its place when done.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_builtBlocks = 0;
    m_builtLength = 0;
    m_buildingStep.start();
}

bool NoteTextView::isBuilding() const
{
    return m_buildingStep.isActive();
}

void NoteTextView::applyHeldInput()
{
    if (!isBuilding() || m_heldInput.empty())
        return;
    // The start shown is made the whole text for the edits, as they were typed into it.
    const BlockChunks whole = m_blocks;
    const QList<Block> start
        = DocumentTextBridge::leadingBlocks(whole.mid(0, paragraphsAtOnce), shownAtOnce, paragraphsAtOnce);
    LongWordWrapping longWords = m_longWords;
    for (const Block &block : whole.mid(0, start.size()))
        longWords.remove(block);
    m_building.reset();
    m_buildingStep.stop();
    readAll();
    setReadOnly(false);
    replayHeldInput();
    // Then the rest of the text follows it again, as it was: what the start cut off its last
    // paragraph, and the paragraphs after it, shared rather than read again.
    QList<Block> typed = currentDocument().blocks;
    appendRunsAfter(typed.last().runs, whole.at(start.size() - 1).runs, start.last().plainText().size());
    for (const Block &block : typed)
        longWords.add(block);
    BlockChunks blocks(typed);
    blocks.append(whole, start.size());
    m_longWords = longWords;
    showBlocks(blocks);
}

bool NoteTextView::holdWhileBuilding(const QEvent &event, bool edits)
{
    if (!isBuilding() || (!edits && m_heldInput.empty()))
        return false;
    m_heldInput.emplace_back(event.clone());
    return true;
}

void NoteTextView::replayHeldInput()
{
    for (auto held = std::exchange(m_heldInput, {}); const auto &event : held) {
        if (event->type() == QEvent::InputMethod)
            inputMethodEvent(static_cast<QInputMethodEvent *>(event.get()));
        else
            keyPressEvent(static_cast<QKeyEvent *>(event.get()));
    }
}

void NoteTextView::buildMore()
{
    const qsizetype from = m_builtBlocks;
    const QList<Block> next = m_blocks.mid(from, paragraphsAtOnce);
    const auto lengthOf = [](const Block &block) { return EditorPasteboard::textLength({block}); };
    // A paragraph longer than a step goes in a part at a time, each part going on from the last.
    const bool goesOn = m_builtLength > 0;
    qsizetype to = from;
    QList<Block> slice;
    if (goesOn || lengthOf(next.first()) > loadedAtOnce) {
        Block part = next.first();
        const qsizetype end = partEnd(part.runs, m_builtLength, loadedAtOnce);
        part.runs = runsWithin(part.runs, m_builtLength, end);
        m_builtLength = end;
        to = end < lengthOf(next.first()) ? from : from + 1;
        slice.append(std::move(part));
    } else {
        const qsizetype end = sliceEnd(next, 0, loadedAtOnce, paragraphsAtOnce);
        const qsizetype count = std::find_if(next.begin() + 1, next.begin() + end, [&](const Block &block) {
            return lengthOf(block) > loadedAtOnce;
        }) - next.begin();
        slice = next.first(count);
        to = from + count;
    }
    if (!m_building) {
        m_building.reset(makeDocument(slice, appearanceOf(palette()), nullptr));
        m_building->setUndoRedoEnabled(false);
    } else {
        const int start = m_building->characterCount() - 1;
        QTextCursor end(m_building.get());
        end.movePosition(QTextCursor::End);
        end.beginEditBlock();
        if (goesOn) {
            // A piece of its own, so that it is cut as the paragraph's other pieces are.
            end.insertBlock(
                LongParagraphs::joining(end.blockFormat()), EditorStyle::attributes(InlineStyle {}));
            DocumentTextBridge::insert(end, slice);
        } else {
            DocumentTextBridge::insertParagraphs(end, slice);
        }
        end.endEditBlock();
        const Appearance appearance = appearanceOf(palette());
        for (QTextBlock block = m_building->findBlock(start); block.isValid(); block = block.next())
            decorate(block, appearance, Spelling::cachedOnly, nullptr, 0);
    }
    if (to > from)
        m_builtLength = 0;
    m_builtBlocks = to;
    if (to < m_blocks.size())
        return;

    m_buildingStep.stop();
    QTextDocument *text = m_building.release();
    dropPendingChange(*text);
    text->setUndoRedoEnabled(true);
    text->setParent(this);
    // What was read of the start stays where it was: it is the start of the whole text.
    const QTextCursor shown = textCursor();
    const int scroll = verticalScrollBar()->value();
    QTextCursor selection(text);
    selection.setPosition(shown.anchor());
    selection.setPosition(shown.position(), QTextCursor::KeepAnchor);
    showText(text, selection);
    readPieces();
    verticalScrollBar()->setValue(scroll);
    setReadOnly(false);
    replayHeldInput();
}

qsizetype NoteTextView::sliceEnd(
    const QList<Block> &blocks, qsizetype from, qsizetype length, qsizetype paragraphs)
{
    qsizetype to = from;
    for (qsizetype taken = 0; to < blocks.size() && taken < length && to - from < paragraphs; ++to)
        taken += EditorPasteboard::textLength({blocks[to]}) + 1;
    return to;
}

// The document holds a block for each QTextBlock: a text that shows long paragraphs in pieces
// is read again.
void NoteTextView::readPieces()
{
    if (document()->blockCount() != m_blocks.size())
        readAll();
}

void NoteTextView::readAll()
{
    const QList<Block> blocks = DocumentTextBridge::blocksFromEditorText(*document()).blocks;
    m_blocks = BlockChunks(blocks);
    m_pieceCount = LongParagraphs::pieceCount(blocks);
    m_longWords.reset(blocks);
}

// Hands a text to the view with a selection in it. The text was made with no layout: Qt lays a
// new text out lazily (what is visible at once, the rest in the background), where rewriting
// the current one would be laid out in full before the view is back.
void NoteTextView::showText(QTextDocument *text, const QTextCursor &selection)
{
    m_isLoading = true;
    QTextDocument *old = document();
    disconnect(old, nullptr, this, nullptr);
    const bool ownsOld = old->parent() == this;
    const QTextOption::WrapMode wrapping = m_longWords.wrapMode();
    if (wrapping != wordWrapMode()) {
        // The view hands its wrap mode to every text it is given, and lays the text out again
        // when the mode changes: change it while it shows an empty one.
        QTextDocument empty;
        setDocument(&empty);
        setWordWrapMode(wrapping);
        setDocument(text);
    } else {
        setDocument(text);
    }
    connect(text, &QTextDocument::contentsChange, this, &NoteTextView::noteContentsChange);
    connect(text, &QTextDocument::contentsChanged, this, &NoteTextView::handleContentsChanged);
    m_previousParagraphCount = text->blockCount();
    m_patches = ExternalPatches();
    m_lastEdit.reset();
    m_dirty.reset();
    m_typingWordEnd.reset();
    ++m_changeCount;
    scheduleSpellingPass();

    if (ownsOld)
        delete old;
    // The view's own cursor starts at the beginning of a text it is given: a first text keeps
    // it, as placing a cursor asks the layout where it stands.
    if (ownsOld || selection.position() > 0 || selection.hasSelection())
        setTextCursor(selection);
    m_isLoading = false;
    applyTrailingTypingAttributes();
}

QTextDocument *NoteTextView::makeDocument(const QList<Block> &blocks, Appearance appearance, QObject *parent)
{
    auto *text = new QTextDocument(parent);
    text->setDefaultFont(EditorStyle::fontTable()[0]);
    NoteTextGeometry::prepare(*text);
    text->setUndoRedoEnabled(false);
    DocumentTextBridge::fill(*text, blocks);
    text->setUndoRedoEnabled(true);
    for (QTextBlock block = text->firstBlock(); block.isValid(); block = block.next())
        decorate(block, appearance, Spelling::cachedOnly, nullptr, 0);
    dropPendingChange(*text);
    text->setDocumentLayout(new NoteTextLayout(text));
    return text;
}

// Setting a block's layout formats leaves a change pending in the document, which the first
// edit would otherwise report as its own. An edit block drops it; with no layout yet, it lays
// nothing out.
void NoteTextView::dropPendingChange(QTextDocument &text)
{
    QTextCursor flush(&text);
    flush.beginEditBlock();
    flush.endEditBlock();
}

// Outside patches ----------------------------------------------------------------------------

bool NoteTextView::applyExternalDocument(const NoteDocument &noteDocument)
{
    if (isBuilding())
        return false;
    const NoteDocument current = currentDocument();
    // Paragraphs shown in pieces take a load.
    if (current.blocks.size() != noteDocument.blocks.size()
        || current.blocks.size() != document()->blockCount())
        return false;
    QList<std::pair<BlockAttribute, BlockAttribute>> changes;
    for (qsizetype i = 0; i < current.blocks.size(); ++i) {
        const Block &mine = current.blocks[i];
        const Block &theirs = noteDocument.blocks[i];
        if (mine.id != theirs.id || mine.kind != theirs.kind || mine.runs != theirs.runs)
            return false;
        if (mine != theirs)
            changes.append({BlockAttribute::of(mine), BlockAttribute::of(theirs)});
    }
    if (changes.isEmpty())
        return true;

    m_patches.record(changes);
    QTextBlock block = document()->firstBlock();
    for (qsizetype i = 0; i < current.blocks.size(); ++i, block = block.next()) {
        if (current.blocks[i] != noteDocument.blocks[i]) {
            const QTextBlockFormat format = block.blockFormat();
            writeQuietly([&] {
                UndoFreeBlockFormat::set(block,
                    EditorStyle::blockFormat(BlockAttribute::of(noteDocument.blocks[i]),
                        EditorStyle::blockStamp(format), block.textDirection()));
            });
        }
    }
    viewport()->update();
    return true;
}

// An undo or redo may bring back paragraph states written before an outside patch; they are
// given the patched values again, outside the undo history.
void NoteTextView::reapplyPatches(int from, int to)
{
    if (m_patches.isEmpty())
        return;
    const QTextBlock last = document()->findBlock(std::min(to, textLength()));
    for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (const std::optional<BlockAttribute> stored = EditorStyle::blockAttribute(format)) {
            const int stamp = EditorStyle::blockStamp(format);
            const BlockAttribute shown = m_patches.resolved(*stored, stamp);
            if (shown != *stored)
                writeQuietly([&] {
                    UndoFreeBlockFormat::set(block,
                        LongParagraphs::keepingJoin(
                            block, EditorStyle::blockFormat(shown, stamp, block.textDirection())));
                });
        }
        if (block == last)
            break;
    }
}

template <typename Write> void NoteTextView::writeQuietly(Write write)
{
    ++m_quietDepth;
    write();
    --m_quietDepth;
}

// Reading ------------------------------------------------------------------------------------

NoteDocument NoteTextView::currentDocument() const
{
    const QList<Block> blocks = m_blocks.toList();
    if (m_pieceCount == 0)
        return NoteDocument {1, blocks};
    return NoteDocument {1, m_joined.of(blocks)};
}

BlockChunks NoteTextView::storedBlocks() const
{
    if (m_pieceCount == 0)
        return m_blocks;
    return BlockChunks(m_joined.of(m_blocks.toList()));
}

// Brings the document up to date with a change of the text: the paragraphs that hold the change
// are read again, the rest were read before.
void NoteTextView::readChangedBlocks(int position, int added)
{
    BlockChunks &blocks = m_blocks;
    const QTextBlock first = document()->findBlock(position);
    const QTextBlock last = document()->findBlock(std::min(position + added, textLength()));
    const int from = first.blockNumber();
    const int changed = last.blockNumber() - from + 1;
    const int replaced = changed - (document()->blockCount() - int(blocks.size()));
    if (replaced < 0 || from + replaced > blocks.size()) {
        readAll();
        m_markersChanged = true;
        return;
    }
    m_markersChanged = m_markersChanged || replaced != changed;
    const int common = std::min(changed, replaced);
    QTextBlock block = first;
    for (int i = 0; i < common; ++i, block = block.next()) {
        Block read = DocumentTextBridge::block(block);
        const Block &before = blocks.at(from + i);
        m_markersChanged = m_markersChanged || read.kind != before.kind || read.isChecked != before.isChecked
            || read.dueDate != before.dueDate;
        m_longWords.replace(before, read);
        m_pieceCount += int(read.id.isNull()) - int(before.id.isNull());
        blocks.replace(from + i, std::move(read));
    }
    for (int i = common; i < replaced; ++i) {
        m_longWords.remove(blocks.at(from + i));
        m_pieceCount -= int(blocks.at(from + i).id.isNull());
    }
    if (replaced > common)
        blocks.remove(from + common, replaced - common);
    for (int i = common; i < changed; ++i, block = block.next()) {
        blocks.insert(from + i, DocumentTextBridge::block(block));
        m_longWords.add(blocks.at(from + i));
        m_pieceCount += int(blocks.at(from + i).id.isNull());
    }
}

ParagraphInfo NoteTextView::paragraph(const QTextBlock &block) const
{
    const int start = block.position();
    const int contentLength = block.length() - 1;
    const BlockAttribute attribute = DocumentTextBridge::attribute(block);
    if (block.next().isValid())
        return {{start, contentLength + 1}, {start, contentLength}, attribute, true, false};
    if (contentLength > 0)
        return {{start, contentLength}, {start, contentLength}, attribute, false, false};
    return {{start, 0}, {start, 0}, attribute, false, true};
}

QList<ParagraphInfo> NoteTextView::allParagraphs() const
{
    QList<ParagraphInfo> result;
    result.reserve(document()->blockCount());
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        result.append(paragraph(block));
    return result;
}

QList<ParagraphInfo> NoteTextView::paragraphs(TextRange range) const
{
    const int length = textLength();
    const QTextBlock last = document()->findBlock(std::clamp(range.end(), 0, length));
    QList<ParagraphInfo> candidates;
    for (QTextBlock block = document()->findBlock(std::clamp(range.location, 0, length)); block.isValid();
         block = block.next()) {
        candidates.append(paragraph(block));
        if (block == last)
            break;
    }
    return ParagraphInfo::touchedBy(candidates, range, length);
}

QList<ParagraphInfo> NoteTextView::paragraphs(const QRect &viewportArea) const
{
    QList<ParagraphInfo> result;
    for (const QTextBlock &block : textGeometry().blocks(viewportArea))
        result.append(paragraph(block));
    return result;
}

std::optional<ParagraphInfo> NoteTextView::paragraph(QUuid blockID) const
{
    if (m_indexedChangeCount != m_changeCount) {
        m_blocksByID.clear();
        for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous())
            m_blocksByID.insert(EditorStyle::blockID(block.blockFormat()), block);
        m_indexedChangeCount = m_changeCount;
    }
    const auto it = m_blocksByID.constFind(blockID);
    if (it == m_blocksByID.constEnd() || blockID.isNull())
        return std::nullopt;
    return paragraph(*it);
}

// Edits --------------------------------------------------------------------------------------

// One user action: the change and the normaliser's fixes make one undo step (or continue the
// typing step before it), then the owner hears of it once. Nested calls are part of the outer edit.
void NoteTextView::edit(EditKind kind, const std::function<void()> &change)
{
    // The start of a long text shown while the whole is built is there to be read only; a paste
    // going in takes no other edit.
    if (isBuilding() || (isPasting() && kind != EditKind::continuingPaste))
        return;
    if (m_editDepth > 0 || m_isLoading) {
        change();
        return;
    }
    ++m_editDepth;
    m_step = QTextCursor(document());
    if (kind == EditKind::continuingPaste || continuesLastEdit(kind))
        m_step.joinPreviousEditBlock();
    else
        m_step.beginEditBlock();
    change();
    closeStep();
    // Lines inserted within the step are laid out only once it closes: asked for the caret
    // before, the layout puts it at the top of the text.
    if (std::exchange(m_revealsCaret, false))
        ensureCursorVisible();
    --m_editDepth;
    m_lastEdit.reset();
    const bool endsStep = std::exchange(m_editEndsStep, false);
    if (kind != EditKind::other && !textCursor().hasSelection() && !endsStep) {
        m_lastEdit = LastEdit {
            kind, textCursor().position(), document()->revision(), document()->availableUndoSteps()};
    }
    finishEdit();
    noteCaretMoved();
}

bool NoteTextView::continuesLastEdit(EditKind kind) const
{
    return m_lastEdit && kind != EditKind::other && m_lastEdit->kind == kind && !textCursor().hasSelection()
        && m_lastEdit->position == textCursor().position() && m_lastEdit->revision == document()->revision()
        && m_lastEdit->undoSteps == document()->availableUndoSteps();
}

// Ends the current undo step: the change reports itself when its edit block closes, and the
// normaliser's fixes of what it touched join the step.
void NoteTextView::closeStep()
{
    m_step.endEditBlock();
    if (!m_dirty)
        return;
    // What the edit made longer than a piece is cut into pieces, and pieces it emptied go, in the
    // edit's undo step.
    LongParagraphs::reshape(*document(), m_dirty->first, m_dirty->second, LongParagraphs::Step::joinPrevious);
    normalizeSpan(m_dirty->first, m_dirty->second);
    m_hasUnreportedChange = true;
}

void NoteTextView::finishEdit()
{
    if (!m_hasUnreportedChange || isPasting())
        return;
    m_hasUnreportedChange = false;
    // Qt repaints the paragraphs whose text changed; markers elsewhere change only with a
    // paragraph's kind, tick or due date, or with the number of paragraphs (list numbers).
    if (std::exchange(m_markersChanged, false))
        viewport()->update();
    if (!m_isLoading && onDocumentChange)
        onDocumentChange();
}

void NoteTextView::breakUndoGroup()
{
    m_lastEdit.reset();
    if (m_editDepth > 0) {
        closeStep();
        m_step.beginEditBlock();
    }
}

void NoteTextView::insertText(const QString &text, InsertionSource source)
{
    insert(Insertion {source, text, {}});
}

void NoteTextView::insertBlocks(const QList<Block> &blocks, InsertionSource source)
{
    QList<Block> copies = NoteDocument {1, blocks}.withFreshBlockIDs().blocks;
    // Text comes in as text only: an object replacement character would stand for nothing.
    for (Block &block : copies) {
        for (TextRun &run : block.runs)
            run.text.remove(QChar::ObjectReplacementCharacter);
    }
    insert(Insertion {source, {}, copies});
}

// Everything inserted ends up here: typed and committed text, pasted and dropped text, blocks.
// This is where editing behaviour and typing shortcuts act on what comes in.
void NoteTextView::insert(const Insertion &insertion)
{
    QList<Block> blocks = insertion.blocks;
    // The editor text of blocks ends with the last block's runs: an empty last block means that
    // it ends with a break, and a single empty block is no text at all.
    const bool blocksEndWithBreak = blocks.size() > 1 && blocks.last().plainText().isEmpty();
    if (blocksEndWithBreak)
        blocks.removeLast();
    if (insertion.text.isEmpty()
        && (blocks.isEmpty() || (!blocksEndWithBreak && blocks.first().plainText().isEmpty())))
        return;

    const bool typed
        = insertion.source == InsertionSource::typing || insertion.source == InsertionSource::inputMethod;
    const bool isText = blocks.isEmpty();
    // The word that typing goes on in is not finished: no link yet, no spelling mark.
    const bool typesWord = typed && isText && !insertion.composing && !insertion.text.isEmpty()
        && continuesWord(insertion.text.back())
        && DocumentTextBridge::singleLine(insertion.text) == insertion.text;
    setTypingWordEnd(
        typesWord ? std::optional(textCursor().selectionStart() + int(insertion.text.size())) : std::nullopt);

    const EditKind kind = insertion.source == InsertionSource::typing ? EditKind::typing : EditKind::other;
    const bool sliced
        = insertion.source == InsertionSource::paste || insertion.source == InsertionSource::drop;
    const qsizetype firstSlice
        = sliced ? sliceEnd(blocks, 0, pastedAtOnce, paragraphsPastedAtOnce) : blocks.size();
    edit(kind, [&] {
        QTextCursor cursor = textCursor();
        const int start = cursor.selectionStart();
        const QTextBlock into = cursor.document()->findBlock(cursor.selectionStart());
        const bool intoText = into.length() > 1 || LongParagraphs::joinsPrevious(into)
            || LongParagraphs::joinsPrevious(into.next());
        const bool replacesSelection = cursor.hasSelection();
        // What follows the selection keeps its attribute, also as the start of a paragraph of its
        // own when the insertion ends with a break.
        const QTextBlockFormat following
            = LongParagraphs::separate(document()->findBlock(cursor.selectionEnd()).blockFormat());
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        bool endsWithBreak = blocksEndWithBreak;
        if (blocks.isEmpty()) {
            // Typing goes on in the style at the caret; pasted and dropped text comes in plain.
            const bool typed = insertion.source == InsertionSource::typing
                || insertion.source == InsertionSource::inputMethod;
            endsWithBreak = DocumentTextBridge::insertPlainText(
                cursor, insertion.text, typed ? typingFormat() : EditorStyle::attributes(InlineStyle {}));
        } else {
            if (blocks.size() == 1 && !endsWithBreak && insertion.source != InsertionSource::command)
                spaceApart(blocks.first(), cursor);
            // A paragraph with text keeps its attribute for the first inserted line; an empty line
            // takes the first block's.
            if (!intoText) {
                cursor.setBlockFormat(
                    EditorStyle::blockFormat(BlockAttribute::of(blocks.first()), m_patches.revision()));
            }
            DocumentTextBridge::insert(cursor, blocks.first(firstSlice));
            if (firstSlice < blocks.size()) {
                m_pendingPaste = PendingPaste {blocks, firstSlice, endsWithBreak, following, cursor};
                m_pastingStep.start();
                endsWithBreak = false;
            }
            if (endsWithBreak)
                cursor.insertBlock(following, EditorStyle::attributes(InlineStyle {}));
        }
        if (endsWithBreak && cursor.blockFormat() != following)
            cursor.setBlockFormat(following);
        cursor.endEditBlock();
        setTextCursor(cursor);
        if (m_pendingPaste)
            m_pendingPaste->end = cursor;
        if (insertion.source != InsertionSource::command && !insertion.composing)
            detectLinks(start, cursor.position(), typed);
        if (typed && isText && !insertion.composing && !replacesSelection && isSingleGrapheme(insertion.text))
            applyMarkdownShortcut(insertion.text);
        m_revealsCaret = true;
    });
}

// A word pasted or dropped beside a word gets the space between them.
void NoteTextView::spaceApart(Block &line, const QTextCursor &at) const
{
    const QTextBlock block = at.block();
    const SmartInsertDelete::Spaces spaces = SmartInsertDelete::insertionSpaces(
        block.text(), at.position() - block.position(), line.plainText());
    if (spaces.before)
        line.runs.first().text.prepend(u' ');
    if (spaces.after)
        line.runs.last().text.append(u' ');
}

void NoteTextView::setBlockAttributes(const QList<std::pair<ParagraphInfo, BlockAttribute>> &changes)
{
    edit(EditKind::other, [&] {
        QTextCursor cursor(document());
        for (const auto &[paragraph, attribute] : changes) {
            // A paragraph in pieces changes at its first block; the normaliser gives the rest.
            const QTextBlock block = document()->findBlock(std::min(paragraph.range.location, textLength()));
            cursor.setPosition(LongParagraphs::head(block).position());
            cursor.setBlockFormat(EditorStyle::blockFormat(attribute, m_patches.revision()));
        }
    });
}

QTextCharFormat NoteTextView::typingFormat() const
{
    QTextCharFormat format = textCursor().charFormat();
    format.clearProperty(EditorStyle::standInProperty);
    format.clearProperty(QTextFormat::ObjectType);
    return format;
}

// Normalising and committing -----------------------------------------------------------------

void NoteTextView::normalizeBlocks()
{
    normalizeSpan(0, textLength());
    m_dirty.reset();
}

void NoteTextView::commitChange()
{
    if (m_dirty) {
        reapplyPatches(m_dirty->first, m_dirty->second);
        normalizeSpan(m_dirty->first, m_dirty->second);
        m_hasUnreportedChange = true;
    }
    finishEdit();
}

void NoteTextView::normalizeSpan(int from, int to)
{
    if (m_isNormalizing)
        return;
    m_isNormalizing = true;
    const BlockNormalizer::Result result = BlockNormalizer::normalize(*document(), from, to,
        m_previousParagraphCount, BlockNormalizer::Writes::joinPrevious, m_patches.revision());
    m_previousParagraphCount = result.paragraphCount;
    m_isNormalizing = false;
    m_dirty.reset();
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
    setBlockAttributes({{paragraph(document()->lastBlock()), block}});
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

// Undo and redo ------------------------------------------------------------------------------

template <typename Action> void NoteTextView::undoOrRedo(Action action)
{
    if (m_editDepth > 0 || isBuilding() || isPasting())
        return;
    m_lastEdit.reset();
    const QTextCursor selection = textCursor();
    m_changedCharacters = false;
    ++m_undoRedoDepth;
    action();
    --m_undoRedoDepth;
    if (!m_dirty)
        return;
    // Undoing a tick or a kind leaves the caret where it was; Qt would put it at the paragraph.
    if (!m_changedCharacters && textCursor() != selection) {
        QTextCursor kept(document());
        kept.setPosition(std::min(selection.anchor(), textLength()));
        kept.setPosition(std::min(selection.position(), textLength()), QTextCursor::KeepAnchor);
        setTextCursor(kept);
    }
    // The text is a state that was normalised when it was made; writing to it would add an undo
    // step and throw the redo history away. Only outside patches are put back, outside history.
    reapplyPatches(m_dirty->first, m_dirty->second);
    m_dirty.reset();
    m_previousParagraphCount = document()->blockCount();
    applyTrailingTypingAttributes();
    m_hasUnreportedChange = true;
    finishEdit();
}

void NoteTextView::undo()
{
    undoOrRedo([this] { QTextEdit::undo(); });
}

void NoteTextView::redo()
{
    undoOrRedo([this] { QTextEdit::redo(); });
}

void NoteTextView::deleteSelection()
{
    edit(EditKind::other, [this] {
        QTextCursor cursor = textCursor();
        const QTextBlock block = cursor.block();
        const int start = cursor.selectionStart() - block.position();
        const int end = cursor.selectionEnd() - block.position();
        if (cursor.hasSelection() && start >= 0 && end < block.length()) {
            const TextRange range = SmartInsertDelete::deletionRange(block.text(), {start, end - start});
            cursor.setPosition(block.position() + range.location);
            cursor.setPosition(block.position() + range.end(), QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
    });
}

// Events -------------------------------------------------------------------------------------

void NoteTextView::keyPressEvent(QKeyEvent *event)
{
    if (holdWhileBuilding(*event, editsText(event))) {
        event->accept();
        return;
    }
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const bool backspace = plain && event->key() == Qt::Key_Backspace;
    if (handleKeyEquivalent(event)) {
    } else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!isSignalConnected(QMetaMethod::fromSignal(&NoteTextView::cancelOperation))) {
            event->ignore();
            return;
        }
        Q_EMIT cancelOperation();
    } else if (event == QKeySequence::Undo) {
        undo();
    } else if (event == QKeySequence::Redo) {
        redo();
    } else if (breaksParagraph(event)) {
        insertNewline();
    } else if (insertsText(event)) {
        insertText(event->text(), InsertionSource::typing);
    } else if ((backspace || (plain && event->key() == Qt::Key_Delete)) && textCursor().hasSelection()) {
        deleteSelection();
    } else if (backspace && backspaceEndsListItem()) {
    } else if (isBuilding()) {
        // Moving and selecting, as a text that is read only takes keys.
        QTextEdit::keyPressEvent(event);
        return;
    } else {
        const bool deletesForward = plain && event->key() == Qt::Key_Delete;
        const EditKind kind = backspace ? EditKind::deletingBackward
            : deletesForward            ? EditKind::deletingForward
                                        : EditKind::other;
        QTextCursor caret = textCursor();
        // Where two pieces of a long paragraph meet, the characters on either side are neighbours:
        // deleting takes from them, not the break between the pieces, which is none.
        const bool back = backspace || event->matches(QKeySequence::DeleteStartOfWord);
        const bool forward = deletesForward || event->matches(QKeySequence::DeleteEndOfWord);
        if (!caret.hasSelection()
            && ((back && caret.atBlockStart() && LongParagraphs::joinsPrevious(caret.block()))
                || (forward && caret.atBlockEnd() && LongParagraphs::joinsPrevious(caret.block().next())))) {
            caret.movePosition(back ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter);
            setTextCursor(caret);
        }
        // Deleting back inside the word being typed keeps it unfinished.
        if (backspace && !caret.hasSelection() && m_typingWordEnd == caret.position()
            && caret.movePosition(QTextCursor::PreviousCharacter))
            setTypingWordEnd(caret.position());
        edit(kind, [&] { QTextEdit::keyPressEvent(event); });
        return;
    }
    event->accept();
}

void NoteTextView::inputMethodEvent(QInputMethodEvent *event)
{
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    const bool composing = !event->preeditString().isEmpty();
    // A composition that starts over a selection replaces it, as a commit does.
    const bool replacesSelection = !event->preeditString().isEmpty() && textCursor().hasSelection();
    if (holdWhileBuilding(*event, commits || replacesSelection)) {
        event->accept();
        return;
    }
    if (commits || replacesSelection) {
        edit(EditKind::other, [&] {
            // What is typed takes the selection's place exactly.
            textCursor().removeSelectedText();
            if (!commits)
                return;
            QTextCursor range = textCursor();
            const int start = std::clamp(range.position() + event->replacementStart(), 0, textLength());
            range.setPosition(start);
            range.setPosition(
                std::min(start + event->replacementLength(), textLength()), QTextCursor::KeepAnchor);
            setTextCursor(range);
            insert(Insertion {InsertionSource::inputMethod, event->commitString(), {}, composing});
        });
    }
    // What is left is the composition itself, which Qt shows in the block's layout, outside the
    // text; the block's decorations then make room for it.
    QInputMethodEvent composition(event->preeditString(), event->attributes());
    writeQuietly([&] { QTextEdit::inputMethodEvent(&composition); });
    const QTextBlock block = textCursor().block();
    if (decorate(block, appearanceOf(palette())))
        writeQuietly([&] { document()->markContentsDirty(block.position(), block.length()); });
    event->accept();
}

void NoteTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = contextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu *NoteTextView::createContextMenu(const QPoint &position)
{
    QMenu *menu = createStandardContextMenu(position);
    const std::pair<const char *, void (NoteTextView::*)()> reroutes[] = {
        {"edit-undo", &NoteTextView::undo},
        {"edit-redo", &NoteTextView::redo},
        {"edit-cut", &NoteTextView::cut},
        {"edit-paste", &NoteTextView::paste},
        {"edit-delete", &NoteTextView::deleteSelection},
    };
    for (const auto &[name, slot] : reroutes) {
        if (QAction *action = menu->findChild<QAction *>(QLatin1String(name))) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, slot);
        }
    }
    addSpellingActions(*menu, cursorForPosition(position).position());
    return menu;
}

void NoteTextView::dropEvent(QDropEvent *event)
{
    m_drop = event;
    edit(EditKind::other, [&] { QTextEdit::dropEvent(event); });
    m_drop = nullptr;
}

// Drops bring plain text only: rich text could bring images and tables that the note cannot hold.
bool NoteTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

// Drops read text as the plain paste does: lines that start with a list marker become items.
// Another application's drop is read from it within the paste's bound before the drop ends, which
// is when that application may let its data go.
void NoteTextView::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    const std::unique_ptr<ClipboardContent> content = m_drop
        ? ClipboardContent::dropped(source, m_drop->source() != nullptr)
        : std::make_unique<MimeClipboardContent>(source);
    insertPaste(
        EditorPasteboard::plainBlocks(*content), m_drop ? InsertionSource::drop : InsertionSource::paste);
}

void NoteTextView::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_isApplyingAppearance) {
        applyAppearance();
        decorateAll();
    }
}

// Document signals ---------------------------------------------------------------------------

void NoteTextView::noteContentsChange(int position, int removed, int added)
{
    ++m_changeCount;
    m_changedCharacters = m_changedCharacters || removed != added;
    const int end = position + added;
    // The editor's own quiet writes change formats and layouts, never the words.
    const bool changesText = m_quietDepth == 0;
    if (changesText) {
        m_dirty = m_dirty ? std::pair {std::min(m_dirty->first, position), std::max(m_dirty->second, end)}
                          : std::pair {position, end};
    }
    // Qt lays out the changed blocks right after this signal, so their decorations and the
    // wrapping are set here.
    readChangedBlocks(position, added);
    if (changesText)
        setWordWrapMode(m_longWords.wrapMode());
    const Appearance appearance = appearanceOf(palette());
    const QTextBlock first = document()->findBlock(position);
    const bool few
        = document()->findBlock(end).blockNumber() - first.blockNumber() < synchronousSpellingBlocks;
    for (QTextBlock block = first; block.isValid() && block.position() <= end; block = block.next()) {
        if (changesText)
            block.setUserData(nullptr);
        decorate(block, appearance, few ? Spelling::check : Spelling::cachedOnly);
    }
    if (changesText && !few)
        scheduleSpellingPass();
}

// A change that came in by none of the view's own paths (a caller editing the document
// directly): it is normalised and reported all the same.
void NoteTextView::handleContentsChanged()
{
    if (m_isNormalizing || m_isLoading || m_editDepth > 0 || m_undoRedoDepth > 0 || m_quietDepth > 0)
        return;
    commitChange();
}

// Decorations ---------------------------------------------------------------------------------

bool NoteTextView::decorate(const QTextBlock &block, Appearance appearance, Spelling spelling)
{
    return decorate(
        block, appearance, spelling, m_spellChecker, m_spellingGeneration, typingWordOffset(block));
}

bool NoteTextView::decorate(const QTextBlock &block, Appearance appearance, Spelling spelling,
    SpellChecker *checker, int generation, std::optional<int> typingWord)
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
    for (const TextRange &word : spellingMarks(block, spelling, checker, generation, typingWord)) {
        if (typingWord && word.location <= *typingWord && *typingWord <= word.end())
            continue;
        QTextLayout::FormatRange range;
        range.start = word.location;
        range.length = word.length;
        range.format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        range.format.setUnderlineColor(EditorStyle::systemRedColor().resolved(appearance));
        ranges.append(range);
    }
    QTextLayout *layout = block.layout();
    const int preeditStart = layout->preeditAreaPosition();
    const int preeditLength = int(layout->preeditAreaText().size());
    ranges = aroundPreedit(ranges, preeditStart, preeditLength);
    // The input method's own formats for its preedit text stay as it set them.
    for (const QTextLayout::FormatRange &range : layout->formats()) {
        if (preeditLength > 0 && range.start >= preeditStart
            && range.start + range.length <= preeditStart + preeditLength)
            ranges.append(range);
    }
    std::stable_sort(
        ranges.begin(), ranges.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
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
        writeQuietly([&] { document()->markContentsDirty(0, document()->characterCount()); });
    scheduleSpellingPass();
}

void NoteTextView::redecorate(const QTextBlock &block)
{
    if (block.isValid() && decorate(block, appearanceOf(palette()), Spelling::check))
        writeQuietly([&] { document()->markContentsDirty(block.position(), block.length()); });
}

void NoteTextView::applyAppearance()
{
    const Appearance appearance = appearanceOf(palette());
    QPalette colours = palette();
    colours.setColor(QPalette::Text, EditorStyle::textColor().resolved(appearance));
    colours.setColor(QPalette::Base, Qt::transparent);
    // A selection tints the note rather than covering it: the text keeps its own colours there,
    // and links and dimmed items stay readable on a light tint of any note colour.
    QColor selection = colours.color(QPalette::Active, QPalette::Highlight);
    selection.setAlphaF(EditorStyle::selectionOpacity);
    colours.setColor(QPalette::Highlight, selection);
    m_isApplyingAppearance = true;
    setPalette(colours);
    m_isApplyingAppearance = false;
}
