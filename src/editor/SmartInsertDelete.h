#pragma once

#include "editor/ParagraphInfo.h"

#include <QString>

// The spacing rules of a text view's smart insert and delete, on the text of one paragraph:
// taking whole words out leaves one space between their neighbours, and a word put in beside a
// word gets the space that separates it. Nothing changes inside a word, and punctuation keeps
// its place against the word before it.
class SmartInsertDelete {
public:
    // What to delete for a selection of the paragraph's text: the selection, with one space
    // beside it when it holds whole words that a space on each side, or a space and the end of
    // the paragraph or a closing punctuation mark, would otherwise be left around.
    static TextRange deletionRange(const QString &paragraph, TextRange selection);

    struct Spaces {
        bool before = false;
        bool after = false;
        friend constexpr bool operator==(Spaces, Spaces) = default;
    };
    // The spaces that set a single line inserted at a position of the paragraph apart from the
    // words around it.
    static Spaces insertionSpaces(const QString &paragraph, int position, const QString &inserted);

    SmartInsertDelete() = delete;
};
