/*
 * Answers only for a count of exactly 1 and a source text found in its table. Otherwise it returns
 * a null string, which lets Qt ask the next translator.
 */
#include "shell/EnglishPluralForms.h"

#include <QByteArrayView>

namespace {

struct PluralForm {
    const char *plural;
    const char *singular;
};

constexpr PluralForm singulars[] = {
    {"%n days left", "%n day left"},
};

} // namespace

QString EnglishPluralForms::translate(const char *, const char *sourceText, const char *, int n) const
{
    if (n != 1 || !sourceText)
        return QString();
    for (const PluralForm &form : singulars) {
        if (QByteArrayView(sourceText) == QByteArrayView(form.plural))
            return QString::fromLatin1(form.singular);
    }
    return QString();
}
