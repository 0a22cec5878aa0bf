// Editing behaviour of the note text: Return and Backspace in list items, attribute changes as
// one undo step, links, and clicks on checkboxes, due-date badges and links.
#include "editor/DocumentTextBridge.h"
#include "editor/EditorStyle.h"
#include "editor/LinkAddress.h"
#include "editor/LinkDetector.h"
#include "editor/LongParagraphs.h"
#include "editor/NoteTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QTextBlock>
#include <QUrl>

namespace {

// The range counts from the start of the block, so fragment positions are converted first.
// Touching is not overlapping: a link over 5–9 doesn't meet the range 9–12.
bool hasLink(const QTextBlock &block, TextRange range)
{
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int start = fragment.position() - block.position();
        if (fragment.charFormat().isAnchor() && start < range.end()
            && range.location < start + fragment.length())
            return true;
    }
    return false;
}

// Works on its own copy and leaves bold and other properties alone. It serves both to unlink text
// and to keep the typing format out of a link.
QTextCharFormat withoutLink(QTextCharFormat format)
{
    format.clearProperty(QTextFormat::IsAnchor);
    format.clearProperty(QTextFormat::AnchorHref);
    format.clearProperty(QTextFormat::AnchorName);
    return format;
}

} // namespace

// Attributes -----------------------------------------------------------------------------------

void NoteTextView::updateBlocks(const QList<ParagraphInfo> &paragraphs, const BlockTransform &transform)
{
    // Leaves before edit() is entered, so an empty list makes no edit at all.
    if (paragraphs.isEmpty())
        return;
    const QTextCursor selection = textCursor();
    // Kept as plain numbers, because a cursor would be moved along by the changes made in the
    // edit.
    const int location = selection.selectionStart();
    const int length = selection.selectionEnd() - location;
    QList<std::pair<ParagraphInfo, BlockAttribute>> changes;
    // The trailing line is set through a call of its own, not through the list of changes. If
    // several paragraphs were marked trailing, the first would count.
    std::optional<BlockAttribute> trailing;
    for (const ParagraphInfo &paragraph : paragraphs) {
        const BlockAttribute changed = transform(paragraph.block);
        if (paragraph.isTrailing)
            trailing = trailing.value_or(changed);
        else if (changed != paragraph.block)
            changes.append({paragraph, changed});
    }
    edit(EditKind::other, [&] {
        if (!changes.isEmpty())
            setBlockAttributes(changes);
        if (trailing)
            setTrailingBlock(*trailing);
    });

    // The text may have become shorter, so both ends are clamped: location 8 and length 5 in a
    // text that now ends at 10 restore the selection 8–10.
    const int textEnd = textLength();
    QTextCursor restored(document());
    restored.setPosition(std::min(location, textEnd));
    restored.setPosition(
        restored.position() + std::min(length, textEnd - restored.position()), QTextCursor::KeepAnchor);
    if (restored != textCursor())
        setTextCursor(restored);
    viewport()->update();
}

// No date removes the one that is there; contextRemoveDueDate() relies on this.
void NoteTextView::setDueDate(std::optional<Timestamp> date, const QList<ParagraphInfo> &paragraphs)
{
    updateBlocks(paragraphs, BlockTransforms::dueDate(date));
}

// Links ----------------------------------------------------------------------------------------

void NoteTextView::applyLink(const std::optional<QString> &address)
{
    // No address, an empty one and one of blanks all come to the same: a request to remove the
    // link.
    const QString trimmed = address.value_or(QString()).trimmed();
    const QTextCursor selection = textCursor();
    if (trimmed.isEmpty()) {
        // A bare caret has nothing to unlink. For a caret inside a link, requestLink() has already
        // selected the whole link.
        if (selection.hasSelection())
            edit(EditKind::other, [&] { unlinkSelection(); });
        return;
    }
    const QString normalized = normalizedLinkAddress(trimmed);
    // Strict parsing refuses a malformed address instead of repairing it; the text then stays as
    // it is.
    if (!QUrl(normalized, QUrl::StrictMode).isValid())
        return;
    edit(EditKind::other, [&] {
        if (selection.hasSelection()) {
            // Selected text keeps its wording and only gains the address.
            linkRange(selection.selectionStart(), selection.selectionEnd(), normalized);
            return;
        }
        // Without a selection the address becomes the text as well: the words as entered are
        // shown, while the link holds the normalized form.
        QTextCursor cursor = selection;
        QTextCharFormat format = typingFormat();
        format.setAnchor(true);
        format.setAnchorHref(normalized);
        cursor.insertText(DocumentTextBridge::singleLine(trimmed), format);
        // The insertion moved only this copy of the cursor. The caret has to be set before the
        // typing format, which belongs to the place where the caret is.
        setTextCursor(cursor);
        // What is typed next is no part of the link.
        setCurrentCharFormat(withoutLink(format));
    });
}

// Merging adds just the link properties, so a bold word stays bold and an earlier address is
// replaced. This opens no edit of its own; applyLink() calls it inside one.
void NoteTextView::linkRange(int from, int to, const QString &address)
{
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(address);
    cursor.mergeCharFormat(link);
}

void NoteTextView::unlinkSelection()
{
    const QTextCursor selection = textCursor();
    // Merging a format can add properties but not take them away, so unlinking has to rewrite
    // every run.
    rewriteRuns(selection.selectionStart(), selection.selectionEnd(), withoutLink);
}

// The new format is built from each run's own format, with only the inline style passed through
// the change.
void NoteTextView::restyleRange(int from, int to, const std::function<InlineStyle(InlineStyle)> &change)
{
    rewriteRuns(from, to, [&](const QTextCharFormat &format) {
        return EditorStyle::restyled(format, change(EditorStyle::inlineStyle(format)));
    });
}

void NoteTextView::rewriteRuns(
    int from, int to, const std::function<QTextCharFormat(const QTextCharFormat &)> &rewrite)
{
    // Rewriting a fragment's format merges fragments: the runs are found first.
    QList<std::tuple<int, int, QTextCharFormat>> runs;
    // The range is half-open: a block that starts exactly at its end is not touched.
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments are cut to the range. For 4–10 over fragments 0–6 and 6–12 the runs are
            // 4–6 and 6–10.
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start < end)
                runs.append({start, end, fragment.charFormat()});
        }
    }
    // Changing formats moves no characters, so the positions collected above hold until the last
    // run.
    QTextCursor cursor(document());
    for (const auto &[start, end, format] : runs) {
        const QTextCharFormat rewritten = rewrite(format);
        if (rewritten == format)
            continue;
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        // Replaces the whole format; a merge would leave properties that the rewrite had cleared.
        cursor.setCharFormat(rewritten);
    }
}

// The addresses among the words that an insertion finished become links, within the insertion's
// own edit; while typing, the word at the caret is not finished yet.
void NoteTextView::detectLinks(int from, int to, bool caretWordIsOpen)
{
    bool linkedAtCaret = false;
    // Unlike in rewriteRuns(), a block starting at the end counts: after Return that is the new
    // line, and the word before the break is in the block above it.
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = block.position();
        const QString text = block.text();
        // Positions become offsets in this block, clamped to its text. An insertion over 15–24 in
        // a block that starts at 20 with 8 characters covers offsets 0–4.
        const int insertedFrom = std::max(from, start) - start;
        const int insertedTo = std::min(to - start, int(text.size()));
        const TextRange inserted {insertedFrom, std::max(0, insertedTo - insertedFrom)};
        // Only the block holding the end of the insertion can have an unfinished word; words in
        // the blocks before it are complete.
        for (const LinkDetector::Link &link :
            LinkDetector::finishedLinks(text, inserted, caretWordIsOpen && block.contains(to))) {
            // Text that is already linked keeps its address, even if the detector finds another
            // one in it.
            if (hasLink(block, link.range))
                continue;
            linkRange(start + link.range.location, start + link.range.end(), link.address);
            linkedAtCaret = linkedAtCaret || start + link.range.end() == to;
        }
    }
    // Typed text takes on the format before the caret, so a link ending right there would
    // otherwise grow with the next characters.
    if (linkedAtCaret)
        setCurrentCharFormat(withoutLink(textCursor().charFormat()));
}

// Return and Backspace -----------------------------------------------------------------------

void NoteTextView::insertNewline()
{
    const QTextCursor caret = textCursor();
    if (!caret.hasSelection()) {
        // Has to come first: at the start of a second piece no character is needed, as the block
        // boundary is there already. With a selection these special cases are skipped and the
        // break goes through insertText().
        if (splitAtPieces(caret))
            return;
        const QList<ParagraphInfo> found = paragraphs(TextRange {caret.position(), 0});
        if (!found.isEmpty()) {
            const ParagraphInfo &paragraph = found.first();
            // Return on an empty list item ends the list.
            if (paragraph.block.kind() != BlockKind::paragraph && paragraph.contentRange.length == 0) {
                // Only the formatting goes; no line is added.
                updateBlocks({paragraph}, BlockTransforms::plainParagraph());
                return;
            }
            // The kind isn't asked for, so a plain paragraph also stays with its text and gets the
            // new line above it. An empty one takes the ordinary way below.
            if (!paragraph.isTrailing && paragraph.contentRange.length > 0
                && caret.position() == paragraph.contentRange.location) {
                insertBreakAbove(paragraph);
                return;
            }
        }
    }
    insertText(QStringLiteral("\n"), InsertionSource::typing);
}

// Return where two pieces of a long paragraph meet ends the paragraph there: the second piece
// starts one of its own (a continuation, as after any break), and the caret goes to its start.
bool NoteTextView::splitAtPieces(const QTextCursor &caret)
{
    const QTextBlock block = caret.block();
    // The same boundary can be reached from both sides, at the start of the second piece or at the
    // end of the first. Either way the second piece is meant.
    const QTextBlock piece = caret.atBlockStart() && LongParagraphs::joinsPrevious(block) ? block
        : caret.atBlockEnd() && LongParagraphs::joinsPrevious(block.next())               ? block.next()
                                                                                          : QTextBlock();
    if (!piece.isValid())
        return false;
    setTypingWordEnd(std::nullopt);
    edit(EditKind::other, [&] {
        QTextCursor cursor(document());
        cursor.setPosition(piece.position());
        // The pieces are separate blocks already, so a new block format is enough to part them;
        // inserting a break would add an empty line.
        cursor.setBlockFormat(EditorStyle::blockFormat(
            DocumentTextBridge::attribute(piece).continuation(), m_patches.revision()));
        setTextCursor(cursor);
    });
    return true;
}

// Return at the start of an item: a new empty item of the same kind above it, while the item
// keeps its id, tick, due date and reminder link.
void NoteTextView::insertBreakAbove(const ParagraphInfo &paragraph)
{
    setTypingWordEnd(std::nullopt);
    edit(EditKind::other, [&] {
        const int start = paragraph.contentRange.location;
        QTextCursor cursor(document());
        cursor.setPosition(start);
        // The text moves down into the new block, which gets the item's own format and with it the
        // identity. With a start of 12 the empty line is at 12 and the item at 13.
        cursor.insertBlock(cursor.blockFormat(), EditorStyle::attributes(InlineStyle {}));
        QTextCursor above(document());
        above.setPosition(start);
        // The upper block still has the old format; left so, two lines would carry the same item.
        above.setBlockFormat(EditorStyle::blockFormat(paragraph.block.continuation(), m_patches.revision()));
        QTextCursor caret(document());
        caret.setPosition(start + 1);
        setTextCursor(caret);
    });
}

// Backspace at the start of a list item takes the item's list formatting away (and its tick, due
// date and reminder link); the next one joins the lines.
bool NoteTextView::backspaceEndsListItem()
{
    const QTextCursor caret = textCursor();
    // The start of a later piece of a long item is the middle of that item, so Backspace there
    // must not end the list. False leaves the key to the caller.
    if (caret.hasSelection() || LongParagraphs::joinsPrevious(caret.block()))
        return false;
    const QList<ParagraphInfo> found = paragraphs(TextRange {caret.position(), 0});
    if (found.isEmpty() || found.first().block.kind() == BlockKind::paragraph
        || caret.position() != found.first().contentRange.location)
        return false;
    // The line is a plain paragraph afterwards, which is why the next Backspace gets past the
    // check above and isn't taken here.
    updateBlocks({found.first()}, BlockTransforms::plainParagraph());
    return true;
}

// Clicks ---------------------------------------------------------------------------------------

// A click on a checkbox ticks its item, one on a due-date badge asks for the due-date editor;
// neither moves the caret.
bool NoteTextView::pressOnMarker(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const QPointF point = event->position();
    if (const std::optional<ParagraphInfo> item = checkboxHit(point)) {
        updateBlocks({*item}, BlockTransforms::toggleDone());
        return true;
    }
    if (const std::optional<ParagraphInfo> item = dueBadgeHit(point)) {
        // Even with nobody to ask for the editor, the press counts as handled, so the caret stays
        // where it is.
        if (const std::optional<QRectF> badge = dueBadgeRect(*item); badge && onRequestDueDate)
            onRequestDueDate(item->block.id(), item->block.dueDate(), badge->toAlignedRect());
        return true;
    }
    return false;
}

// Empty stands both for no link and for one that isn't opened by a click; press, move and release
// all test it this way.
QString NoteTextView::openableLinkAt(QPoint position) const
{
    const QString address = anchorAt(position);
    return isOpenableLinkAddress(address) ? address : QString();
}

void NoteTextView::mousePressEvent(QMouseEvent *event)
{
    // Forgets a press whose release never came, so that a later release can't open an old link.
    m_linkPress.reset();
    if (pressOnMarker(event)) {
        event->accept();
        return;
    }
    // A click on a web, mail or telephone link opens it on release; any other link is text.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
        // With Shift held the press goes on to the text edit, so a selection can be extended onto
        // a link.
        const QString address = openableLinkAt(event->position().toPoint());
        if (!address.isEmpty()) {
            // The text edit isn't told of this press yet: release opens the link, and
            // mouseMoveEvent() hands the press over if it becomes a drag.
            m_linkPress = LinkPress {address, event->position().toPoint()};
            event->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void NoteTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click's press has ticked the box again; it selects no word.
    if (event->button() == Qt::LeftButton
        && (checkboxHit(event->position()) || dueBadgeHit(event->position()))) {
        event->accept();
        return;
    }
    QTextEdit::mouseDoubleClickEvent(event);
}

void NoteTextView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (m_linkPress && (event->buttons() & Qt::LeftButton)) {
        // Small movements still count as a click. With a drag distance of 10, a move by 6 and 3
        // waits and one by 6 and 4 starts the selection.
        if ((position - m_linkPress->position).manhattanLength() < QApplication::startDragDistance())
            return;
        // A drag that starts on a link selects text as from anywhere else.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(m_linkPress->position),
            viewport()->mapToGlobal(QPointF(m_linkPress->position)), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        m_linkPress.reset();
        // Calls the base class directly, since the view's own handler would take the press for a
        // link click again. With the record cleared before, the release won't open the link.
        QTextEdit::mousePressEvent(&press);
    }
    QTextEdit::mouseMoveEvent(event);
    const bool onMarker = checkboxHit(event->position()) || dueBadgeHit(event->position());
    viewport()->setCursor(onMarker               ? Qt::ArrowCursor
            : openableLinkAt(position).isEmpty() ? Qt::IBeamCursor
                                                 : Qt::PointingHandCursor);
}

void NoteTextView::mouseReleaseEvent(QMouseEvent *event)
{
    // Takes the record and clears it in one step, so each press opens a link at most once.
    if (const std::optional<LinkPress> press = std::exchange(m_linkPress, std::nullopt)) {
        // The release must be over the same address. Moving off the link before letting go cancels
        // the click.
        if (openableLinkAt(event->position().toPoint()) == press->address)
            QDesktopServices::openUrl(QUrl(press->address, QUrl::StrictMode));
        // The text edit never saw the press, so it isn't given the release either.
        event->accept();
        return;
    }
    // Middle-click paste exists where the platform has a separate selection clipboard, as X11
    // does. It goes in at the pointer, not at the caret.
    if (event->button() == Qt::MiddleButton && !isReadOnly()
        && QGuiApplication::clipboard()->supportsSelection()) {
        pasteSelection(event->position().toPoint());
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}
