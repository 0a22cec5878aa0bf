/*
 * Maps each reason for a refusal to a translated sentence for people and to a fixed error name for
 * programs.
 */
#include "platform/services/ServicesError.h"

#include <QCoreApplication>

QString message(ServicesError error)
{
    const char *text = "";
    switch (error) {
    case ServicesError::noTextSelected:
        // The macro only marks the literal for extraction; translate() below looks it up, so both
        // must name the same context.
        text = QT_TRANSLATE_NOOP("ServicesError", "There is no text selected.");
        break;
    case ServicesError::textTooLong:
        text = QT_TRANSLATE_NOOP("ServicesError", "The text is too long for a note.");
        break;
    }
    return QCoreApplication::translate("ServicesError", text);
}

QString dbusErrorName(ServicesError error)
{
    switch (error) {
    case ServicesError::noTextSelected:
        return QStringLiteral("com.lumivane.app.Error.NoTextSelected");
    case ServicesError::textTooLong:
        return QStringLiteral("com.lumivane.app.Error.TextTooLong");
    }
    // Reached only with a value outside the enumeration.
    return {};
}
