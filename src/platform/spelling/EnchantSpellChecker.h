#pragma once

#include "platform/spelling/SpellChecker.h"

#include <QHash>
#include <QLocale>

struct str_enchant_broker;
struct str_enchant_dict;

// Spell checking through Enchant with the dictionary of one language, and a memory of words
// already checked: a dictionary look-up takes microseconds, and notes repeat their words.
class EnchantSpellChecker : public SpellChecker {
    Q_OBJECT
public:
    // The first dictionary found for the tags, in order, opened when first needed: opening one
    // takes tens of milliseconds, which a launch showing many notes should not wait for. The
    // accepted words are right for this checker only; the user's dictionary never learns them.
    explicit EnchantSpellChecker(
        const QStringList &languageTags, const QStringList &acceptedWords = {}, QObject *parent = nullptr);
    ~EnchantSpellChecker() override;

    // The checker of the user's language, shared by every note. It knows the application's own
    // name, which its texts use.
    static SpellChecker &shared();
    // The tags to try for a locale: its name, then its language alone. The C locale names no
    // language and counts as English, as Enchant itself takes it.
    static QStringList languageTags(const QLocale &locale);

    // The tag of the dictionary in use; empty without one.
    QString language() const;

    bool hasDictionary() const override { return dictionary() != nullptr; }
    bool isMisspelled(const QString &word) override;
    QStringList suggestions(const QString &word) override;
    void addToDictionary(const QString &word) override;

private:
    str_enchant_dict *dictionary() const;

    QStringList m_languageTags;
    QStringList m_acceptedWords;
    mutable bool m_isOpened = false;
    mutable str_enchant_broker *m_broker = nullptr;
    mutable str_enchant_dict *m_dictionary = nullptr;
    mutable QString m_language;
    QHash<QString, bool> m_checked;
};
