#pragma once

#include <QString>

// Qt's HTML reader takes time growing with the square of how deeply elements nest: seconds for
// ten thousand nested elements, minutes for a hundred thousand. HTML from outside is capped before
// Qt sees it, as the RTF reader caps its groups: elements nested deeper than `maximumDepth` lose
// their tags and their content becomes part of the deepest element kept. Nesting is counted as
// browsers close elements: void elements hold nothing, and a new paragraph, list item, term,
// table cell or row, or option closes the one before it. The text is read once.
class HtmlNesting {
public:
    static constexpr int maximumDepth = 256;

    // The HTML itself when no element nests deeper than `depth`.
    static QString capped(const QString &html, int depth = maximumDepth);

    HtmlNesting() = delete;
};
