#pragma once

#include "platform/spelling/SpellChecker.h"

#include <QSet>

namespace editortest {

// Knows every word but the ones it is told are misspelt; counts its look-ups.
class FakeSpellChecker : public SpellChecker {
public:
    QSet<QString> misspelled;
    bool dictionary = true;
    int lookups = 0;

    bool hasDictionary() const override { return dictionary; }
    bool isMisspelled(const QString &word) override
    {
        ++lookups;
        return dictionary && misspelled.contains(word);
    }
    QStringList suggestions(const QString &word) override { return {word + QStringLiteral("!")}; }
    void addToDictionary(const QString &word) override
    {
        misspelled.remove(word);
        Q_EMIT dictionaryChanged();
    }
};

} // namespace editortest
