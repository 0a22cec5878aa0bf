#pragma once

#include <QTranslator>

// The singular forms of the texts written with a count (%n): the source texts are English
// plurals, and without a translation Qt shows "1 days left". Installed first, so a real
// translation, when one is installed later, is asked before it.
class EnglishPluralForms : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    QString translate(
        const char *context, const char *sourceText, const char *disambiguation, int n) const override;
};
