/*
 * Gives each capture error its fixed text, translated at the moment of the call, so a text already
 * stored in an answer does not follow a later change of language.
 */
#include "platform/capture/CaptureError.h"

#include <QCoreApplication>

QString message(CaptureError error)
{
    switch (error) {
    case CaptureError::noDisplay:
        return QCoreApplication::translate("CaptureError", "No display to capture");
    case CaptureError::noPicture:
        return QCoreApplication::translate("CaptureError", "The capture produced no picture");
    case CaptureError::toolFailed:
        return QCoreApplication::translate("CaptureError", "The screenshot tool did not produce a picture");
    case CaptureError::notAvailable:
        return QCoreApplication::translate("CaptureError", "Not available on this system");
    case CaptureError::timedOut:
        return QCoreApplication::translate("CaptureError", "The capture did not finish in time");
    case CaptureError::refused:
        return QCoreApplication::translate("CaptureError", "The X server refused the capture");
    }
    // Reached only by a value outside the enumerators; without a `default`, the compiler can warn
    // about a new case that has no text.
    return {};
}
