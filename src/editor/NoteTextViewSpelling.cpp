// Spell checking of the note text: misspelt words are decorations of their paragraph's layout,
// like link colours, so they never enter the text or its undo history. A paragraph's words are
// checked once and remembered with the paragraph until its text changes; paragraphs that are not
// on screen wait until they are, and paragraphs longer than `longestCheckedParagraph` are not
// checked.
#include "editor/NoteTextView.h"
#include "editor/SpellingScanner.h"
#include "platform/spelling/SpellChecker.h"

#include <QMenu>
#include <QTextBlockUserData>

namespace {

// The misspelt words of one paragraph as last checked. Qt deletes it with its paragraph; the view
// drops it when the paragraph's text changes.
class SpellingMarks : public QTextBlockUserData {
public:
    SpellingMarks(int generation, QList<TextRange> words, std::optional<int> unchecked)
        : generation(generation)
        , words(std::move(words))
        , unchecked(unchecked)
    { }

    const int generation;
    const QList<TextRange> words;
    // The word being typed, which was not looked up.
    const std::optional<int> unchecked;
};

QList<TextRange> linkSpans(const QTextBlock &block)
{
    QList<TextRange> spans;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.charFormat().isAnchor())
            spans.append({fragment.position() - block.position(), fragment.length()});
    }
    return spans;
}

} // namespace

void NoteTextView::setSpellChecker(SpellChecker *checker)
{
    if (m_spellChecker == checker)
        return;
    if (m_spellChecker)
        disconnect(m_spellChecker, nullptr, this, nullptr);
    m_spellChecker = checker;
    if (checker)
        connect(checker, &SpellChecker::dictionaryChanged, this, &NoteTextView::respell);
    respell();
}

void NoteTextView::respell()
{
    ++m_spellingGeneration;
    decorateAll();
}

void NoteTextView::scheduleSpellingPass()
{
    if (m_spellChecker)
        m_spellingPass.start();
}

void NoteTextView::checkVisibleSpelling()
{
    m_spellingPass.stop();
    for (const QTextBlock &block : textGeometry().blocks(viewport()->rect()))
        redecorate(block);
}

QList<TextRange> NoteTextView::spellingMarks(const QTextBlock &block, Spelling spelling,
    SpellChecker *checker, int generation, std::optional<int> unchecked)
{
    const auto *marks = static_cast<const SpellingMarks *>(block.userData());
    const bool current = marks && marks->generation == generation;
    if (current && (!marks->unchecked || marks->unchecked == unchecked))
        return marks->words;
    // A paragraph this long is no prose a person typed (a pasted log, data): its words would
    // cost more to look up and to mark, on every keystroke, than they are worth.
    if (block.length() - 1 > longestCheckedParagraph)
        return {};
    if (spelling == Spelling::cachedOnly || !checker) {
        // Words checked before another dictionary came still show until they are checked again.
        return marks && !marks->unchecked ? marks->words : QList<TextRange> {};
    }
    QList<TextRange> words
        = SpellingScanner::misspelledWords(block.text(), linkSpans(block), *checker, unchecked);
    QTextBlock(block).setUserData(new SpellingMarks(generation, words, unchecked));
    return words;
}

std::optional<TextRange> NoteTextView::misspelledWord(int position) const
{
    const QTextBlock block = document()->findBlock(std::clamp(position, 0, textLength()));
    const auto *marks = static_cast<const SpellingMarks *>(block.userData());
    if (!marks)
        return std::nullopt;
    const int offset = position - block.position();
    const std::optional<int> typing = typingWordOffset(block);
    for (const TextRange &word : marks->words) {
        if (word.location <= offset && offset <= word.end()
            && !(typing && word.location <= *typing && *typing <= word.end()))
            return TextRange {block.position() + word.location, word.length};
    }
    return std::nullopt;
}

void NoteTextView::addSpellingActions(QMenu &menu, int position)
{
    const std::optional<TextRange> range = misspelledWord(position);
    if (!range || !m_spellChecker)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(range->location);
    cursor.setPosition(range->end(), QTextCursor::KeepAnchor);
    const QString word = cursor.selectedText();
    // A short list, as desktop spell checkers offer; the rest are rarely what was meant.
    constexpr int shownSuggestions = 6;
    QList<QAction *> actions;
    for (const QString &suggestion : m_spellChecker->suggestions(word).mid(0, shownSuggestions)) {
        auto *action = new QAction(suggestion, &menu);
        connect(action, &QAction::triggered, this,
            [this, range = *range, word, suggestion] { replaceWord(range, word, suggestion); });
        actions.append(action);
    }
    if (actions.isEmpty()) {
        actions.append(new QAction(tr("No Guesses Found"), &menu));
        actions.last()->setEnabled(false);
    }
    auto *learn = new QAction(tr("Add to Dictionary"), &menu);
    connect(learn, &QAction::triggered, m_spellChecker,
        [checker = m_spellChecker, word] { checker->addToDictionary(word); });
    actions.append(learn);
    actions.append(new QAction(&menu));
    actions.last()->setSeparator(true);
    menu.insertActions(menu.actions().value(0), actions);
}

// The text may have changed while the menu was open; a word no longer there is left alone.
void NoteTextView::replaceWord(TextRange range, const QString &word, const QString &replacement)
{
    if (range.end() > textLength())
        return;
    QTextCursor cursor(document());
    cursor.setPosition(range.location);
    cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
    if (cursor.selectedText() != word)
        return;
    setTextCursor(cursor);
    insertText(replacement, InsertionSource::command);
}

std::optional<int> NoteTextView::typingWordOffset(const QTextBlock &block) const
{
    if (!m_typingWordEnd || !block.contains(*m_typingWordEnd))
        return std::nullopt;
    return *m_typingWordEnd - block.position();
}

void NoteTextView::setTypingWordEnd(std::optional<int> end)
{
    if (m_typingWordEnd && !end)
        m_finishedWordEnd = m_typingWordEnd;
    m_typingWordEnd = end;
}

// A word is finished once the caret leaves its end; its paragraph is then checked in full. Edits
// call this when they end.
void NoteTextView::noteCaretMoved()
{
    if (m_editDepth > 0)
        return;
    const QTextCursor caret = textCursor();
    if (m_typingWordEnd && (caret.hasSelection() || caret.position() != *m_typingWordEnd))
        setTypingWordEnd(std::nullopt);
    if (const std::optional<int> finished = std::exchange(m_finishedWordEnd, std::nullopt))
        redecorate(document()->findBlock(std::min(*finished, textLength())));
}

void NoteTextView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    scheduleSpellingPass();
}

void NoteTextView::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    scheduleSpellingPass();
}
