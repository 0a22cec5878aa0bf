#pragma once

#include <QString>
#include <array>
#include <optional>

// The four ways the privacy check captures the screen, in the order a check tries them.
enum class CaptureMethod { stream, screenshot, systemTool, legacy };

inline constexpr std::array<CaptureMethod, 4> allCaptureMethods
    = {CaptureMethod::stream, CaptureMethod::screenshot, CaptureMethod::systemTool, CaptureMethod::legacy};

// "stream", "screenshot", "systemTool", "legacy".
QString rawValue(CaptureMethod method);
std::optional<CaptureMethod> captureMethod(const QString &rawValue);
// The full name of the result list, translated.
QString title(CaptureMethod method);
// The name in the one-line summary, translated.
QString shortName(CaptureMethod method);
