#pragma once

#include "editor/ParagraphInfo.h"

#include <QList>
#include <optional>

class SpellChecker;

// Finds the misspelt words of a paragraph. Only words of a language are checked: words with
// digits, dots or underscores (numbers, file names, identifiers) and addresses are left alone.
class SpellingScanner {
public:
    // The misspelt words of the text, outside the `skipped` spans (links). The word that
    // contains or ends at `unchecked` (the word being typed) is not looked up.
    static QList<TextRange> misspelledWords(QStringView text, const QList<TextRange> &skipped,
        SpellChecker &checker, std::optional<int> unchecked = std::nullopt);

    SpellingScanner() = delete;
};
