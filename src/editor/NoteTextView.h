#pragma once

#include "editor/BlockAttribute.h"
#include "editor/BlockTransforms.h"
#include "editor/EditorPasteboard.h"
#include "editor/ExternalPatches.h"
#include "editor/LongParagraphs.h"
#include "editor/LongWordWrapping.h"
#include "editor/NoteTextGeometry.h"
#include "editor/ParagraphInfo.h"
#include "model/BlockChunks.h"
#include "model/NoteDocument.h"
#include "model/NotePalette.h"
#include "platform/spelling/SpellChecker.h"

#include <QHash>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

// The editor of one note. Its QTextDocument holds the note as one QTextBlock per block, the
// block's attribute in the block format; a long paragraph is held in pieces (see LongParagraphs).
// Every user action (a key press, an input-method commit, a paste or drop, a command) is one
// edit: one undo step holding the change and the normaliser's fixes, followed by one report
// through onDocumentChange.
//
// List markers, checkboxes and due-date badges are no characters: the view paints them into the
// indent of list paragraphs and the room at the end of checklist lines with a due date, and the
// same geometry finds what a click hits. Geometry is in the viewport's coordinates.
class NoteTextView : public QTextEdit {
    Q_OBJECT
public:
    // How text came to be inserted; typing and input-method commits are what typing shortcuts
    // look at, the rest arrives whole.
    enum class InsertionSource { typing, inputMethod, paste, drop, command };

    // What a new editor holds until load() gives it a note: an empty note, or nothing at all,
    // for an owner that sizes the editor first so that the note is laid out once; such an
    // editor is loaded before it is shown.
    enum class Initially { empty, awaitingLoad };

    explicit NoteTextView(QWidget *parent = nullptr, Initially initially = Initially::empty);
    ~NoteTextView() override;

    // Called after every committed change of the text; never while loading or patching.
    std::function<void()> onDocumentChange;
    // Asks the owner (the note's window) to open the due-date editor for a block, anchored at a
    // rectangle of the viewport. With no owner the request is dropped.
    std::function<void(QUuid blockID, std::optional<Timestamp> dueDate, QRect anchor)> onRequestDueDate;
    // Asks the owner to open the link editor with the current address, anchored at a rectangle.
    std::function<void(std::optional<QString> address, QRect anchor)> onRequestLink;
    // Tells the owner why a paste or a drop brought nothing; the note is as it was.
    std::function<void(PasteError error)> onPasteRefused;

    // A configured editor; it scrolls itself.
    static NoteTextView *makeEditor(QWidget *parent = nullptr, Initially initially = Initially::empty);
    void configure();

    // Shows a document: the caret keeps its place (clamped to the new text) and undo starts afresh.
    // One longer than `loadedAtOnce` characters or `paragraphsAtOnce` paragraphs shows its first
    // `shownAtOnce` (and no more than `paragraphsAtOnce` paragraphs) at once, not to be edited, and
    // the whole text, built as much at a time while events are handled, soon after.
    // Keys and input-method commits that edit wait while the whole text is built and go in, in
    // order, once it is there; moving, selecting and copying in the start go on at once.
    void load(const NoteDocument &document);
    // The whole text is not shown yet.
    bool isBuilding() const;
    // Puts the edits waiting for the whole text into the start now, where they were typed, and
    // builds the rest anew around them: a quit does not wait for the whole text. Undo starts
    // afresh then; left to the build, held edits go in as if typed after it, to be undone.
    void applyHeldInput();
    bool hasHeldInput() const { return !m_heldInput.empty(); }
    // About what fills the largest window, and what is built in a few tens of milliseconds.
    static constexpr qsizetype shownAtOnce = 32 * 1024;
    static constexpr qsizetype loadedAtOnce = 256 * 1024;
    static constexpr qsizetype paragraphsAtOnce = 4096;
    // A paste or drop of more goes in as much at a time while events are handled: each piece is
    // laid out as it goes in, which costs more than building. Still one edit, one undo step and
    // one report; keys pressed meanwhile act once it is in.
    static constexpr qsizetype pastedAtOnce = 64 * 1024;
    static constexpr qsizetype paragraphsPastedAtOnce = 512;
    // A paste or drop is not all in yet.
    bool isPasting() const;
    // The text with all of a paste going in: what a quit saves, which does not wait for the
    // paste, nor for the window to lay the rest of it out.
    NoteDocument documentWithPaste() const;
    // Blocks as editor text (DocumentTextBridge::editorBlocks) as the editor lays them out and
    // draws them: its margins and font, decorated for an appearance, spelling marks aside.
    static QTextDocument *makeDocument(const QList<Block> &blocks, Appearance appearance, QObject *parent);

    // Dimmed checked items, link colours and misspelt words are layout formats of a paragraph,
    // drawn over its text rather than stored in it; false when they were already so. A
    // paragraph's words are checked once per text and generation (a checker's words changed) and
    // remembered with it; the word being typed is neither looked up nor marked. With cachedOnly,
    // or without a checker, only the words remembered are marked.
    enum class Spelling { cachedOnly, check };
    static bool decorate(const QTextBlock &block, Appearance appearance, Spelling spelling,
        SpellChecker *checker, int generation, std::optional<int> typingWord = std::nullopt);
    // Patches ticks, due dates and reminder ids into the text when the document differs from it in
    // nothing else; false means the caller must load. The patch adds no undo step, keeps the
    // selection and notifies no one, and later undos and redos keep showing the patched values
    // (unless the user changed the field after the patch).
    bool applyExternalDocument(const NoteDocument &document);
    // The text as a document; kept up to date with every change, so reading it costs nothing
    // (or, with paragraphs in pieces, putting the changed piece in place in its paragraph).
    NoteDocument currentDocument() const;
    // The text as the note keeps it, in chunks shared with the editor: taking it costs a pointer
    // per thousand paragraphs, it may be encoded on any thread, and encoding it again after an
    // edit encodes only the chunks the edit changed.
    BlockChunks storedBlocks() const;

    // The clipboard operations behind the keys and menus (see the slots below).
    void copySelection();
    void pastePlainText();
    // Pastes what a clipboard holds at the caret. Content that reads on any thread is read and
    // converted on a thread of its own, and pasted where the caret was when it is read.
    enum class PasteKind { plain, keepingFormatting };
    void pasteContent(std::unique_ptr<ClipboardContent> content, PasteKind kind,
        InsertionSource source = InsertionSource::paste);
    // The middle click's paste: the X primary selection as a plain paste, at a point of the viewport.
    void pasteSelection(QPoint position);
    // The selection as blocks: the selected part of each paragraph it touches.
    QList<Block> selectedBlocks() const;

    // Paragraph lookups; each reads only the blocks it returns (and their neighbours).
    ParagraphInfo paragraph(const QTextBlock &block) const;
    QList<ParagraphInfo> allParagraphs() const;
    // The paragraphs a selection or caret touches, the trailing line included when it ends there.
    QList<ParagraphInfo> paragraphs(TextRange range) const;
    // The paragraphs with lines inside an area of the viewport: what a paint or a click needs.
    QList<ParagraphInfo> paragraphs(const QRect &viewportArea) const;
    std::optional<ParagraphInfo> paragraph(QUuid blockID) const;

    // The one way text enters the note: it replaces the selection as one edit. Key presses,
    // input-method commits, paste and drop all arrive here.
    void insertText(const QString &text, InsertionSource source);
    // Inserts copies of blocks (new ids, no reminder links) in place of the selection as one edit.
    // In a paragraph that has text the first block's line joins it; on an empty line the line
    // takes the first block's attribute.
    // Text pasted or dropped as blocks names its source, so that its addresses become links, and
    // a single line of it gets a space against a word on either side (smart insert).
    void insertBlocks(const QList<Block> &blocks, InsertionSource source = InsertionSource::command);
    // Gives paragraphs new attributes as one edit (or as part of the running one).
    void setBlockAttributes(const QList<std::pair<ParagraphInfo, BlockAttribute>> &changes);
    // The way every change of paragraph kinds, ticks and due dates is made: the transformed
    // attributes as one undo step, the trailing line like any other line, the selection kept.
    void updateBlocks(const QList<ParagraphInfo> &paragraphs, const BlockTransform &transform);
    void setDueDate(std::optional<Timestamp> date, const QList<ParagraphInfo> &paragraphs);
    // Links the selection to the address (made whole by normalizedLinkAddress), or inserts the
    // address as typed, linked, at the caret; no address unlinks the selection.
    void applyLink(const std::optional<QString> &address);

    // Turns a list prefix typed at the start of a paragraph into the paragraph's kind; called
    // after a single typed character.
    void applyMarkdownShortcut(const QString &character);
    bool applyBlockPrefix(const QString &prefix, TextRange prefixRange, const ParagraphInfo &paragraph);
    // Text closed by the delimiter that opened it ("**", "~~", "*", "_") within the typed prefix
    // of a paragraph takes the delimiter's style; the delimiters go.
    void applyInlineShortcut(const QString &prefix, int contentStart);
    bool applyInlineDelimiter(
        const QString &delimiter, InlineStyle style, const QString &prefix, int contentStart);

    // The editor's keyboard commands (Ctrl and Ctrl+Shift with a key); false for any other key.
    bool handleKeyEquivalent(QKeyEvent *event);
    static bool isKeyEquivalent(const QKeyEvent &event);
    // Bold, italic or strikethrough on the selection (off when every run has it), or for what is
    // typed next at a caret.
    void toggleInlineStyle(InlineStyle style);
    // The kind for every paragraph of the selection, or plain paragraphs when all had it.
    void toggleBlockKind(BlockKind kind);
    // Every checklist item of the selection done, or none when all were done.
    void toggleCheckedInSelection();
    // Asks the owner for a link: the link at the caret, selected whole, or the selection's.
    void requestLink();
    // The actions of a context menu's checklist items; nothing once the item is gone.
    void contextToggleChecked(QUuid blockID);
    void contextSetDueDate(QUuid blockID);
    void contextRemoveDueDate(QUuid blockID);

    // The "Format" menu. Its items act on the target, or without one on the focused widget (or
    // the nearest of its parents) that has the item's slot.
    static QMenu *makeFormatMenu(NoteTextView *target, QWidget *parent = nullptr);
    // The standard menu with the item's checklist commands and the Format menu on top.
    QMenu *contextMenu(const QPoint &position);

    // The first line of a paragraph across the text's width, the list indent included.
    std::optional<QRectF> lineFragmentRect(const ParagraphInfo &paragraph) const;
    // Which way the paragraph's text runs: its markers stand at the start of its line.
    Qt::LayoutDirection directionOf(const ParagraphInfo &paragraph) const;
    // The paragraph whose lines span the height y, across the view's width.
    std::optional<ParagraphInfo> paragraphAtY(qreal y) const;
    // The checklist item whose checkbox area (its whole indent, a line high) holds the point.
    std::optional<ParagraphInfo> checkboxHit(QPointF point) const;
    std::optional<QRectF> dueBadgeRect(const ParagraphInfo &paragraph) const;
    std::optional<ParagraphInfo> dueBadgeHit(QPointF point) const;
    // Where the text and its markers stand in the viewport.
    NoteTextGeometry textGeometry() const;

    // Misspelt words get a red wavy underline, the word being typed once it is finished. The
    // default checker is the desktop's one for the user's language; none marks nothing.
    static constexpr int longestCheckedParagraph = 50'000;
    void setSpellChecker(SpellChecker *checker);
    SpellChecker *spellChecker() const { return m_spellChecker; }
    // The marked misspelt word at a text position; what a context menu offers corrections for.
    std::optional<TextRange> misspelledWord(int position) const;
    // Checks the visible paragraphs that were not checked yet; the view does it by itself once
    // events are handled after a load, a scroll or a larger change.
    void checkVisibleSpelling();

    // Normalises every paragraph (an edit normalises only what it touched).
    void normalizeBlocks();
    // Normalises what changed since the last edit ended and notifies the owner. Edits do this by
    // themselves; a change made to the document behind the view's back needs it.
    void commitChange();

    // The attribute of the last line; the trailing line carries it when the text ends with a break.
    BlockAttribute trailingBlock() const;
    // Changes the trailing line's attribute as one edit; nothing without a trailing line.
    void setTrailingBlock(const BlockAttribute &block);
    // Paragraph attributes belong to the QTextBlock, so typed text needs no block state of its own.
    void syncTypingAttributes() { }
    // At the end of a text with a trailing line, typing goes on without the link of the text before.
    void applyTrailingTypingAttributes();
    bool hasTrailingLine() const;
    // The next edit starts a new undo step instead of joining the typing before it; inside an
    // edit, what follows becomes an undo step of its own.
    void breakUndoGroup();

    // Qt's standard menu with every edit it offers routed through this view's own undo, redo, cut,
    // paste and delete.
    QMenu *createContextMenu(const QPoint &position);
    // Over a marked misspelt word the menu starts with its corrections, each replacing the word
    // as one edit, and "Add to Dictionary".
    void addSpellingActions(QMenu &menu, int position);

    bool isLoading() const { return m_isLoading; }
    bool isNormalizing() const { return m_isNormalizing; }
    int previousParagraphCount() const { return m_previousParagraphCount; }
    int textLength() const;

Q_SIGNALS:
    // Escape: the window gives the keyboard back. Without a receiver the key goes on to the
    // window as an unhandled key.
    void cancelOperation();

public Q_SLOTS:
    // What the format bar and the menus send.
    void formatBold();
    void formatItalic();
    void formatStrikethrough();
    void formatBulletList();
    void formatNumberedList();
    void formatChecklist();
    void formatToggleChecked();
    void formatLink();

    // Every way to undo and redo (keys, menus) comes here, so that outside patches are kept.
    void undo();
    void redo();
    // Copy puts plain text, the editor's own blocks and RTF on the clipboard; cut copies and
    // then deletes as typing would.
    void copy();
    void cut();
    // The plain paste: the clipboard's text, its lines read as list items where they start with
    // a list marker.
    void paste();
    // The editor's own blocks, else RTF, else HTML, else plain text from the clipboard.
    void pasteKeepingFormatting();
    // Whole words go with a space beside them, so that no double space is left (smart delete).
    void deleteSelection();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Kinds of edit that continue the one before into the same undo step, as typing does.
    enum class EditKind { typing, deletingBackward, deletingForward, other, continuingPaste };
    struct LastEdit {
        EditKind kind;
        int position;
        int revision;
        int undoSteps;
    };
    struct Insertion {
        InsertionSource source;
        QString text;
        QList<Block> blocks;
        // An input method goes on composing after this commit.
        bool composing = false;
    };

    void edit(EditKind kind, const std::function<void()> &change);
    // Shows editor blocks (what DocumentTextBridge::editorBlocks gives), as load() says.
    void showBlocks(const BlockChunks &blocks);
    void showText(QTextDocument *text, const QTextCursor &selection);
    void buildMore();
    // Holds an event that edits while the text is built; false when it can be handled now.
    bool holdWhileBuilding(const QEvent &event, bool edits);
    void replayHeldInput();
    void readPieces();
    // Reads the whole text again.
    void readAll();
    static void dropPendingChange(QTextDocument &text);
    bool continuesLastEdit(EditKind kind) const;
    void closeStep();
    void finishEdit();
    void insert(const Insertion &insertion);
    void insertPaste(const EditorPasteboard::Paste &paste, InsertionSource source);
    void pasteMore();
    void finishPaste();
    // Runs an action now, or once the paste going in is all in.
    void afterPaste(const std::function<void()> &action);
    // The end of a slice of blocks from `from`: at least one block, then while there are fewer than
    // `length` characters and `paragraphs` paragraphs.
    static qsizetype sliceEnd(
        const QList<Block> &blocks, qsizetype from, qsizetype length, qsizetype paragraphs);
    void insertNewline();
    bool splitAtPieces(const QTextCursor &caret);
    void spaceApart(Block &line, const QTextCursor &at) const;
    void insertBreakAbove(const ParagraphInfo &paragraph);
    bool backspaceEndsListItem();
    void detectLinks(int from, int to, bool caretWordIsOpen);
    void linkRange(int from, int to, const QString &address);
    void unlinkSelection();
    TextRange selectedRange() const;
    void selectRange(TextRange range);
    // Gives every run in [from, to) the style made from its own; the rest of its format stays.
    void restyleRange(int from, int to, const std::function<InlineStyle(InlineStyle)> &change);
    void rewriteRuns(
        int from, int to, const std::function<QTextCharFormat(const QTextCharFormat &)> &rewrite);
    bool pressOnMarker(QMouseEvent *event);
    QString openableLinkAt(QPoint position) const;
    template <typename Action> void undoOrRedo(Action action);

    void noteContentsChange(int position, int removed, int added);
    void readChangedBlocks(int position, int added);
    void handleContentsChanged();
    void normalizeSpan(int from, int to);
    void reapplyPatches(int from, int to);
    template <typename Write> void writeQuietly(Write write);
    // Spelling checks of a paragraph beyond this few would hold up an edit; they wait for the
    // visible pass.
    static constexpr int synchronousSpellingBlocks = 4;
    bool decorate(const QTextBlock &block, Appearance appearance, Spelling spelling = Spelling::cachedOnly);
    void decorateAll();
    void redecorate(const QTextBlock &block);
    static QList<TextRange> spellingMarks(const QTextBlock &block, Spelling spelling, SpellChecker *checker,
        int generation, std::optional<int> typingWord);
    void scheduleSpellingPass();
    void respell();
    void replaceWord(TextRange range, const QString &word, const QString &replacement);
    void noteCaretMoved();
    void setTypingWordEnd(std::optional<int> end);
    std::optional<int> typingWordOffset(const QTextBlock &block) const;
    QPointF scrollOffset() const;
    void applyAppearance();
    QTextCharFormat typingFormat() const;

    bool m_isLoading = false;
    bool m_isNormalizing = false;
    bool m_isApplyingAppearance = false;
    // The drop being handled.
    const QDropEvent *m_drop = nullptr;
    // An undo or redo changed characters, not only formats.
    bool m_changedCharacters = false;
    // The running edit leaves the next typing to start an undo step of its own.
    bool m_editEndsStep = false;
    // The running edit inserted text: the caret is scrolled into view once its step closes.
    bool m_revealsCaret = false;
    // An edit or undo changed the text and the owner has not heard of it yet.
    bool m_hasUnreportedChange = false;
    // Since the last report, paragraphs came or went or changed their kind, tick or due date.
    bool m_markersChanged = false;
    int m_editDepth = 0;
    int m_undoRedoDepth = 0;
    // Changes made by the editor outside the undo history (patches, decorations): they are not
    // edits and report nothing.
    int m_quietDepth = 0;
    int m_previousParagraphCount = 1;
    QTextCursor m_step;
    std::optional<LastEdit> m_lastEdit;
    ExternalPatches m_patches;
    // The text as a document, read again paragraph by paragraph where it changes; the pieces of
    // long paragraphs are blocks of their own, joined when the document is asked for.
    BlockChunks m_blocks;
    qsizetype m_pieceCount = 0;
    mutable JoinedBlocks m_joined;
    LongWordWrapping m_longWords;
    // Positions touched by changes since the last normalisation.
    std::optional<std::pair<int, int>> m_dirty;
    // Content changes seen so far: the id index below is good while it matches.
    quint64 m_changeCount = 0;
    mutable quint64 m_indexedChangeCount = ~quint64(0);
    mutable QHash<QUuid, QTextBlock> m_blocksByID;

    // The whole of a long text while it is built, how many of its blocks it holds, and how many
    // characters of the next one: a paragraph longer than a step goes in a part at a time.
    std::unique_ptr<QTextDocument> m_building;
    qsizetype m_builtBlocks = 0;
    qsizetype m_builtLength = 0;
    QTimer m_buildingStep;
    // Keys and input-method events that came while the text was built, oldest first.
    std::vector<std::unique_ptr<QEvent>> m_heldInput;

    // The rest of a long paste while it goes in, and what waits for its end.
    struct PendingPaste {
        QList<Block> blocks;
        qsizetype inserted = 0;
        bool endsWithBreak = false;
        QTextBlockFormat following;
        // Where the next piece goes, wherever the caret is moved meanwhile.
        QTextCursor end;
    };
    std::optional<PendingPaste> m_pendingPaste;
    QTimer m_pastingStep;
    QList<std::function<void()>> m_afterPaste;

    QPointer<SpellChecker> m_spellChecker;
    // Bumped when words may read differently (another checker, a word added): marks made
    // before are checked again.
    int m_spellingGeneration = 0;
    QTimer m_spellingPass;
    // The caret right after a typed word character: the word there is not finished yet.
    std::optional<int> m_typingWordEnd;
    // Where a word was left unfinished during an edit; its paragraph is checked once the edit ends.
    std::optional<int> m_finishedWordEnd;
    // A press on an openable link, opened when released there without a drag.
    struct LinkPress {
        QString address;
        QPoint position;
    };
    std::optional<LinkPress> m_linkPress;
};
