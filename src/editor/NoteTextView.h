#pragma once

#include "editor/BlockAttribute.h"
#include "editor/ParagraphInfo.h"
#include "model/NoteDocument.h"
#include "model/NotePalette.h"

#include <QTextBlock>
#include <QTextEdit>
#include <functional>
#include <optional>

// The editor of one note. Its QTextDocument holds the note as one QTextBlock per block, the
// block's attribute in the block format. After every change the view normalises the paragraphs
// the change touched (writing only what differs, inside the change's own undo step) and then
// reports the change through onDocumentChange.
class NoteTextView : public QTextEdit {
    Q_OBJECT
public:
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
    // Patches ticks, due dates and reminder ids in place, with no undo step and no notification,
    // when the document differs from the text in nothing else; false means the caller must load.
    bool applyExternalDocument(const NoteDocument &document);
    // The text as a document. Unchanged paragraphs come from a per-paragraph cache.
    NoteDocument currentDocument() const;

    QList<ParagraphInfo> allParagraphs() const;
    QList<ParagraphInfo> paragraphs(TextRange range) const;
    std::optional<ParagraphInfo> paragraph(QUuid blockID) const;

    // Normalises every paragraph (a change normalises only what it touched).
    void normalizeBlocks();
    // Normalises what the last change touched and notifies the owner. The view runs it by itself
    // after each change of its document.
    void commitChange();

    // The attribute of the last line; the trailing line carries it when the text ends with a break.
    BlockAttribute trailingBlock() const;
    // Changes the trailing line's attribute as one undoable step; nothing without a trailing line.
    void setTrailingBlock(const BlockAttribute &block);
    // Paragraph attributes belong to the QTextBlock, so typed text needs no block state of its own.
    void syncTypingAttributes() { }
    // At the end of a text with a trailing line, typing goes on without the link of the text before.
    void applyTrailingTypingAttributes();
    bool hasTrailingLine() const;
    // The next key press starts a new undo step instead of joining the typing before it.
    void breakUndoGroup();

    bool isLoading() const { return m_isLoading; }
    bool isNormalizing() const { return m_isNormalizing; }
    int previousParagraphCount() const { return m_previousParagraphCount; }
    int textLength() const;

public Q_SLOTS:
    // The inherited undo and redo, marked so that the normaliser leaves their result alone.
    void undo();
    void redo();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void noteContentsChange(int position, int removed, int added);
    void handleContentsChanged();
    void normalizeSpan(int from, int to);
    bool decorate(const QTextBlock &block, Appearance appearance);
    void decorateAll();
    void prepareDocument(QTextDocument &text) const;
    void applyAppearance();
    template <typename Action> void asUndoRedo(Action action);

    bool m_isLoading = false;
    bool m_isNormalizing = false;
    bool m_isApplyingAppearance = false;
    bool m_breakUndoGroup = false;
    int m_undoRedoDepth = 0;
    int m_lastUndoSteps = 0;
    int m_previousParagraphCount = 1;
    // Positions touched by changes since the last normalisation.
    std::optional<std::pair<int, int>> m_dirty;
};
