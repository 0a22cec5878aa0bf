/*
 * Turns capture methods into text and back: an identifier that is the same in every language, and
 * two translated names for the user. Parsing searches with the function that writes the
 * identifiers, so the two directions cannot drift apart.
 */
#include "privacy/CaptureMethod.h"

#include <QCoreApplication>

QString rawValue(CaptureMethod method)
{
    switch (method) {
    case CaptureMethod::stream:
        return QStringLiteral("stream");
    case CaptureMethod::screenshot:
        return QStringLiteral("screenshot");
    case CaptureMethod::systemTool:
        return QStringLiteral("systemTool");
    case CaptureMethod::legacy:
        return QStringLiteral("legacy");
    }
    // Reached only with a value outside the enumeration. Without a default case the compiler can
    // warn when a new enumerator is not handled.
    return {};
}

std::optional<CaptureMethod> captureMethod(const QString &raw)
{
    // The comparison is exact, case included: "systemTool" is found, "systemtool" and an empty
    // string give none. A method left out of allCaptureMethods would be written but not read back.
    for (const CaptureMethod method : allCaptureMethods) {
        if (rawValue(method) == raw)
            return method;
    }
    return std::nullopt;
}

QString title(CaptureMethod method)
{
    switch (method) {
    case CaptureMethod::stream:
        return QCoreApplication::translate("CaptureMethod", "Full-screen sharing (live capture)");
    case CaptureMethod::screenshot:
        return QCoreApplication::translate("CaptureMethod", "Screen capture by apps (still image)");
    case CaptureMethod::systemTool:
        return QCoreApplication::translate("CaptureMethod", "Screenshot tools");
    case CaptureMethod::legacy:
        return QCoreApplication::translate("CaptureMethod", "Older capture method (legacy apps)");
    }
    return {};
}

QString shortName(CaptureMethod method)
{
    switch (method) {
    case CaptureMethod::stream:
        return QCoreApplication::translate("CaptureMethod", "full-screen sharing");
    case CaptureMethod::screenshot:
        return QCoreApplication::translate("CaptureMethod", "app screen capture");
    case CaptureMethod::systemTool:
        return QCoreApplication::translate("CaptureMethod", "screenshots");
    case CaptureMethod::legacy:
        return QCoreApplication::translate("CaptureMethod", "older capture method");
    }
    return {};
}
