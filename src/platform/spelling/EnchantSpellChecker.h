#pragma once

#include "platform/spelling/SpellChecker.h"

#include <QHash>
#include <QLocale>
#include <atomic>
#include <thread>

struct str_enchant_broker;
struct str_enchant_dict;

// Spell checking through Enchant with the dictionary of one language, and a memory of words
// already checked: a dictionary look-up takes microseconds, and notes repeat their words.
class EnchantSpellChecker : public SpellChecker {
    Q_OBJECT
public:
    // The first dictionary found for the tags, in order, opened when first needed on a thread of
    // its own: opening one takes tens of milliseconds, which notes on screen should not wait for.
    // Until it is open no word is misspelt; dictionaryChanged() says when it is. The accepted
    // words are right for this checker only; the user's dictionary never learns them.
    explicit EnchantSpellChecker(
        const QStringList &languageTags, const QStringList &acceptedWords = {}, QObject *parent = nullptr);
    ~EnchantSpellChecker() override;

    // The checker of the user's language, shared by every note. It knows the application's own
    // name, which its texts use.
    static SpellChecker &shared();
    // The tags to try for a locale: its name, then its language alone. The C locale names no
    // language and counts as English, as Enchant itself takes it.
    static QStringList languageTags(const QLocale &locale);

    // Opens the dictionary now, or waits for the opening under way; whether there is one.
    bool waitForDictionary() const { return dictionary(Wait::yes) != nullptr; }
    // The tag of the dictionary in use; empty without one.
    QString language() const;

    bool hasDictionary() const override { return dictionary(Wait::no) != nullptr; }
    bool isMisspelled(const QString &word) override;
    QStringList suggestions(const QString &word) override;
    void addToDictionary(const QString &word) override;

private:
    enum class Wait { no, yes };
    // The dictionary once open; none while it opens, unless asked to wait.
    str_enchant_dict *dictionary(Wait wait) const;
    void open();
    void finishOpening() const;
    // The opening thread is done: the dictionary is announced.
    void opened();

    QStringList m_languageTags;
    QStringList m_acceptedWords;
    mutable std::thread m_opening;
    // Written by the opening thread before it sets m_isOpen; read once it is set.
    str_enchant_broker *m_broker = nullptr;
    str_enchant_dict *m_dictionary = nullptr;
    QString m_language;
    std::atomic<bool> m_isOpen {false};
    bool m_announced = false;
    QHash<QString, bool> m_checked;
};
