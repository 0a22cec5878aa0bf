#pragma once

#include "editor/BlockAttribute.h"

#include <QList>

// A span of the editor text in UTF-16 positions; the trailing line is an empty span at the end.
struct TextRange {
    int location = 0;
    int length = 0;

    constexpr int end() const { return location + length; }
    friend constexpr bool operator==(TextRange, TextRange) = default;
};

// One paragraph of the editor text as it was when read.
struct ParagraphInfo {
    TextRange range; // with its separator
    TextRange contentRange; // without it
    BlockAttribute block;
    bool isTerminated = false;
    bool isTrailing = false;

    // The paragraphs of `all` (in text order, trailing line last) that a selection or caret at
    // `range` touches, in a text of `textLength` characters.
    static QList<ParagraphInfo> touchedBy(const QList<ParagraphInfo> &all, TextRange range, int textLength);

    friend bool operator==(const ParagraphInfo &, const ParagraphInfo &) = default;
};
