#pragma once

#include <QString>

// Why a capture gave no picture. Each case has one fixed, translated text, which the privacy
// check shows as the reason it could not tell.
enum class CaptureError { noDisplay, noPicture, toolFailed, notAvailable, timedOut, refused };

QString message(CaptureError error);
