/*
 * Checks words against an Enchant dictionary that a background thread opens on first use.
 * dictionary() starts that thread and guards what it writes: isMisspelled() does not wait and
 * leaves words unmarked until the dictionary is there, while language(), suggestions() and
 * addToDictionary() wait for it. A queued call to opened() then announces a dictionary that was
 * found, so that words can be checked again.
 */
#include "platform/spelling/EnchantSpellChecker.h"

#include <QCoreApplication>
#include <enchant.h>
#include <utility>

namespace {

// Enough for the words of many notes; past it the memory starts afresh.
constexpr qsizetype checkedWordLimit = 50000;

} // namespace

EnchantSpellChecker::EnchantSpellChecker(
    const QStringList &languageTags, const QStringList &acceptedWords, QObject *parent)
    : SpellChecker(parent)
    , m_languageTags(languageTags)
    , m_acceptedWords(acceptedWords)
{ }

str_enchant_dict *EnchantSpellChecker::dictionary(Wait wait) const
{
    if (!m_isOpen && !m_opening.joinable()) {
        // The thread only writes the checker's dictionary fields, which nothing reads before
        // it is done.
        auto *self = const_cast<EnchantSpellChecker *>(this);
        m_opening = std::thread([self] { self->open(); });
    }
    // Once m_isOpen is set the thread has only its last call left, so even a caller that must not
    // wait can join it.
    if (wait == Wait::yes || m_isOpen)
        finishOpening();
    return m_isOpen ? m_dictionary : nullptr;
}

void EnchantSpellChecker::open()
{
    m_broker = enchant_broker_init();
    // The first tag with a dictionary wins, so the order of the tags is the order of preference.
    for (const QString &tag : m_languageTags) {
        if (!m_broker)
            break;
        m_dictionary = enchant_broker_request_dict(m_broker, tag.toUtf8().constData());
        if (m_dictionary) {
            m_language = tag;
            break;
        }
    }
    if (m_dictionary) {
        for (const QString &word : m_acceptedWords) {
            const QByteArray utf8 = word.toUtf8();
            // Session words are accepted by this dictionary without being written to the user's
            // word list.
            enchant_dict_add_to_session(m_dictionary, utf8.constData(), utf8.size());
        }
    }
    // Set after the other fields, and also when no dictionary was found: dictionary() then returns
    // null without trying again.
    m_isOpen = true;
    // Queued, because opened() joins this thread, which cannot join itself.
    QMetaObject::invokeMethod(this, &EnchantSpellChecker::opened, Qt::QueuedConnection);
}

void EnchantSpellChecker::finishOpening() const
{
    if (m_opening.joinable())
        m_opening.join();
}

void EnchantSpellChecker::opened()
{
    finishOpening();
    // Words checked while it opened were left unmarked.
    if (m_dictionary && !std::exchange(m_announced, true))
        Q_EMIT dictionaryChanged();
}

QString EnchantSpellChecker::language() const
{
    dictionary(Wait::yes);
    return m_language;
}

EnchantSpellChecker::~EnchantSpellChecker()
{
    // The thread uses the members freed below, and destroying a std::thread that is still joinable
    // ends the program.
    finishOpening();
    // The dictionary came from the broker, so it goes first.
    if (m_dictionary)
        enchant_broker_free_dict(m_broker, m_dictionary);
    if (m_broker)
        enchant_broker_free(m_broker);
}

SpellChecker &EnchantSpellChecker::shared()
{
    static EnchantSpellChecker checker(
        languageTags(QLocale::system()), {QCoreApplication::applicationName()});
    return checker;
}

QStringList EnchantSpellChecker::languageTags(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return {QStringLiteral("en")};
    const QString name = locale.name();
    // "de_AT" gives "de_AT" and then "de" as the fallback.
    const QString language = name.section(u'_', 0, 0);
    return name == language ? QStringList {name} : QStringList {name, language};
}

bool EnchantSpellChecker::isMisspelled(const QString &word)
{
    if (!dictionary(Wait::no) || word.isEmpty())
        return false;
    const auto known = m_checked.constFind(word);
    if (known != m_checked.constEnd())
        return *known;
    // Enchant takes the length in bytes, not characters: "für" has 3 characters but 4 bytes.
    const QByteArray utf8 = word.toUtf8();
    // Negative means the dictionary could not tell: the word is left unmarked.
    const bool misspelled = enchant_dict_check(m_dictionary, utf8.constData(), utf8.size()) > 0;
    if (m_checked.size() >= checkedWordLimit)
        m_checked.clear();
    m_checked.insert(word, misspelled);
    return misspelled;
}

QStringList EnchantSpellChecker::suggestions(const QString &word)
{
    QStringList result;
    if (!dictionary(Wait::yes) || word.isEmpty())
        return result;
    const QByteArray utf8 = word.toUtf8();
    size_t count = 0;
    char **list = enchant_dict_suggest(m_dictionary, utf8.constData(), utf8.size(), &count);
    for (size_t i = 0; i < count; ++i)
        result.append(QString::fromUtf8(list[i]));
    // The strings were copied above; the list itself has to go back to Enchant.
    if (list)
        enchant_dict_free_string_list(m_dictionary, list);
    return result;
}

void EnchantSpellChecker::addToDictionary(const QString &word)
{
    if (!dictionary(Wait::yes) || word.isEmpty())
        return;
    const QByteArray utf8 = word.toUtf8();
    enchant_dict_add(m_dictionary, utf8.constData(), utf8.size());
    // The remembered verdict would otherwise keep the word marked. It goes before the signal,
    // whose handlers may check the word at once.
    m_checked.remove(word);
    Q_EMIT dictionaryChanged();
}
