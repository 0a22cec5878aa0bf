#pragma once

#include "model/NoteDocument.h"

#include <QTextOption>

// Qt lays a word that does not fit on one line out again for every line it fills, so one huge
// word (a pasted blob without spaces) takes time growing with its square: seconds for 100 KB,
// minutes for a megabyte. A text holding a word longer than `longestWordAtBoundaries` wraps
// anywhere, which lays out in linear time; every other one wraps at word boundaries (and
// within a word only where the word is wider than the line).
//
// It counts the paragraphs holding such a word, so that an edit reads only the paragraphs it
// changed, however long the note.
class LongWordWrapping {
public:
    static constexpr int longestWordAtBoundaries = 1000;

    static bool hasLongWord(const Block &block);
    static QTextOption::WrapMode wrapMode(const QList<Block> &blocks);

    // Counts the paragraphs anew.
    void reset(const QList<Block> &blocks);
    // Follows paragraphs that replaced others.
    void replace(const Block &before, const Block &after);
    void remove(const Block &block);
    void add(const Block &block);
    QTextOption::WrapMode wrapMode() const;

private:
    qsizetype m_paragraphsWithLongWords = 0;
};
