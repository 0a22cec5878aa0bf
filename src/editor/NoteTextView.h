#pragma once

#include "editor/BlockAttribute.h"
#include "editor/ExternalPatches.h"
#include "editor/ParagraphInfo.h"
#include "model/NoteDocument.h"
#include "model/NotePalette.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>
#include <optional>

class QMenu;

// The editor of one note. Its QTextDocument holds the note as one QTextBlock per block, the
// block's attribute in the block format. Every user action (a key press, an input-method commit,
// a paste or drop, a command) is one edit: one undo step holding the change and the normaliser's
// fixes, followed by one report through onDocumentChange.
class NoteTextView : public QTextEdit {
    Q_OBJECT
public:
    // How text came to be inserted; typing and input-method commits are what typing shortcuts
    // look at, the rest arrives whole.
    enum class InsertionSource { typing, inputMethod, paste, drop, command };

    explicit NoteTextView(QWidget *parent = nullptr);

    // Called after every committed change of the text; never while loading or patching.
    std::function<void()> onDocumentChange;
    // Asks the owner to open the due-date editor for a block, anchored at a rectangle.
    std::function<void(QUuid blockID, std::optional<Timestamp> dueDate, QRect anchor)> onRequestDueDate;
    // Asks the owner to open the link editor with the current address, anchored at a rectangle.
    std::function<void(std::optional<QString> address, QRect anchor)> onRequestLink;

    // A configured editor; it scrolls itself.
    static NoteTextView *makeEditor(QWidget *parent = nullptr);
    void configure();

    // Shows a document: the caret keeps its place (clamped to the new text) and undo starts afresh.
    void load(const NoteDocument &document);
    // Patches ticks, due dates and reminder ids into the text when the document differs from it in
    // nothing else; false means the caller must load. The patch adds no undo step, keeps the
    // selection and notifies no one, and later undos and redos keep showing the patched values
    // (unless the user changed the field after the patch).
    bool applyExternalDocument(const NoteDocument &document);
    // The text as a document; kept up to date with every change, so reading it costs nothing.
    NoteDocument currentDocument() const;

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
    void insertBlocks(const QList<Block> &blocks);
    // Gives paragraphs new attributes as one edit (or as part of the running one): the way every
    // change of a paragraph's kind, tick, due date or reminder link is made.
    void setBlockAttributes(const QList<std::pair<ParagraphInfo, BlockAttribute>> &changes);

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

    bool isLoading() const { return m_isLoading; }
    bool isNormalizing() const { return m_isNormalizing; }
    int previousParagraphCount() const { return m_previousParagraphCount; }
    int textLength() const;

public Q_SLOTS:
    // Every way to undo and redo (keys, menus) comes here, so that outside patches are kept.
    void undo();
    void redo();
    void cut();
    void paste();
    void deleteSelection();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Kinds of edit that continue the one before into the same undo step, as typing does.
    enum class EditKind { typing, deletingBackward, deletingForward, other };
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
    };

    template <typename Change> void edit(EditKind kind, Change &&change);
    bool continuesLastEdit(EditKind kind) const;
    void closeStep();
    void finishEdit();
    void insert(const Insertion &insertion);
    void insertNewline();
    template <typename Action> void undoOrRedo(Action action);

    void noteContentsChange(int position, int removed, int added);
    void readChangedBlocks(int position, int added);
    void handleContentsChanged();
    void normalizeSpan(int from, int to);
    void reapplyPatches(int from, int to);
    template <typename Write> void writeQuietly(Write write);
    bool decorate(const QTextBlock &block, Appearance appearance);
    void decorateAll();
    void prepareDocument(QTextDocument &text) const;
    void applyAppearance();
    QTextCharFormat typingFormat() const;

    bool m_isLoading = false;
    bool m_isNormalizing = false;
    bool m_isApplyingAppearance = false;
    bool m_isDropping = false;
    // An edit or undo changed the text and the owner has not heard of it yet.
    bool m_hasUnreportedChange = false;
    int m_editDepth = 0;
    int m_undoRedoDepth = 0;
    // Changes made by the editor outside the undo history (patches, decorations): they are not
    // edits and report nothing.
    int m_quietDepth = 0;
    int m_previousParagraphCount = 1;
    QTextCursor m_step;
    std::optional<LastEdit> m_lastEdit;
    ExternalPatches m_patches;
    // The text as a document, read again paragraph by paragraph where it changes.
    NoteDocument m_document;
    // Positions touched by changes since the last normalisation.
    std::optional<std::pair<int, int>> m_dirty;
    // Content changes seen so far: the id index below is good while it matches.
    quint64 m_changeCount = 0;
    mutable quint64 m_indexedChangeCount = ~quint64(0);
    mutable QHash<QUuid, QTextBlock> m_blocksByID;
};
