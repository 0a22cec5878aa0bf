#include "foundation/UuidText.h"

QByteArray uuidUtf8(const QUuid &uuid)
{
    return uuid.toByteArray(QUuid::WithoutBraces).toUpper();
}

QString uuidText(const QUuid &uuid)
{
    return QString::fromLatin1(uuidUtf8(uuid));
}

std::optional<QUuid> uuidFromText(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hexDigit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hexDigit)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}
