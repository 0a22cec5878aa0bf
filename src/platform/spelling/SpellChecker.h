#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The desktop's spell checker for the user's language. Without a dictionary no word is ever
// misspelt. Tests put in a fake.
class SpellChecker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool hasDictionary() const = 0;
    virtual bool isMisspelled(const QString &word) = 0;
    // Corrections, best first; none without a dictionary.
    virtual QStringList suggestions(const QString &word) = 0;
    // Accepts the word from now on, in every program that shares the user's personal dictionary.
    virtual void addToDictionary(const QString &word) = 0;

Q_SIGNALS:
    // Words checked before may read differently now.
    void dictionaryChanged();
};
