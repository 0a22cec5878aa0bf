#pragma once

#include <QTextOption>

class QTextDocument;
class QTextEdit;

// Qt lays a word that does not fit on one line out again for every line it fills, so one huge
// word (a pasted blob without spaces) takes time growing with its square: seconds for 100 KB,
// minutes for a megabyte. A text holding a word longer than `longestWordAtBoundaries` wraps
// anywhere, which lays out in linear time; every other one wraps at word boundaries (and
// within a word only where the word is wider than the line).
class LongWordWrapping {
public:
    static constexpr int longestWordAtBoundaries = 1000;

    static QTextOption::WrapMode wrapMode(const QTextDocument &document);
    // Follows a change of the view's text from `from` to `to`; the whole text is read again
    // only while it wraps anywhere.
    static void update(QTextEdit &view, int from, int to);
};
