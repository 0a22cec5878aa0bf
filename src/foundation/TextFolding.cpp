#include "foundation/TextFolding.h"

QString foldedForSearch(QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        folded.append(c);
    }
    return folded.toCaseFolded();
}

bool containsFolded(QStringView haystack, QStringView needle)
{
    if (needle.isEmpty())
        return true;
    return foldedForSearch(haystack).contains(foldedForSearch(needle));
}
