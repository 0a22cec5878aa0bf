/*
 * Gives each paste error its translated message and its explanation, both chosen by a switch over
 * the enum.
 */
#include "editor/PasteError.h"

#include "editor/EditorPasteboard.h"

#include <QCoreApplication>
#include <QLocale>

QString message(PasteError error)
{
    switch (error) {
    case PasteError::textTooLong:
        return QCoreApplication::translate("PasteError", "The text is too long to paste.");
    case PasteError::formattingTooLarge:
        return QCoreApplication::translate("PasteError", "The formatted text is too large to paste.");
    }
    // Reached only by a value that is no enumerator, which gets an empty text.
    return {};
}

QString informativeText(PasteError error)
{
    switch (error) {
    case PasteError::textTooLong:
        // The number is filled in after translation, with digits written as the default locale
        // writes them.
        return QCoreApplication::translate("PasteError", "A note takes at most %1 characters at a time.")
            .arg(QLocale().toString(EditorPasteboard::maximumPasteLength));
    case PasteError::formattingTooLarge:
        return QCoreApplication::translate("PasteError", "Copy less of it at a time.");
    }
    return {};
}
