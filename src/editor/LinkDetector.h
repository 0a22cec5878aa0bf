#pragma once

#include "editor/ParagraphInfo.h"

#include <QList>
#include <QString>
#include <optional>

// Finds the addresses that become links as they are typed or pasted: web addresses with
// http or https or starting with "www.", mail addresses (with or without "mailto:") and "tel:"
// numbers. Nothing of any other scheme ever becomes a link.
class LinkDetector {
public:
    struct Link {
        TextRange range;
        QString address;
        friend bool operator==(const Link &, const Link &) = default;
    };

    // The link address a word stands for, through normalizedLinkAddress; none when it is no address.
    static std::optional<QString> linkAddress(QStringView word);
    // The finished words of one paragraph's text that an insertion over `inserted` (positions in
    // the paragraph) touched, which are addresses. A word ends at white space or the paragraph's
    // end; while typing, the word that ends at the caret (the insertion's end) is not finished.
    // Leading brackets and quotes and trailing punctuation are not part of a word's address.
    static QList<Link> finishedLinks(QStringView paragraph, TextRange inserted, bool caretWordIsOpen);

    LinkDetector() = delete;
};
