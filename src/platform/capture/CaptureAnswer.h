#pragma once

#include "platform/capture/CaptureError.h"

#include <QImage>
#include <QString>
#include <variant>

// What one capture gave: a picture of the requested area, or the text of why there is none.
class CaptureAnswer {
public:
    static CaptureAnswer picture(const QImage &image) { return CaptureAnswer(image); }
    static CaptureAnswer failure(CaptureError error) { return CaptureAnswer(message(error)); }

    bool hasPicture() const { return std::holds_alternative<QImage>(m_value); }
    // A null image for a failure.
    QImage image() const { return hasPicture() ? std::get<QImage>(m_value) : QImage(); }
    // Empty for a picture.
    QString failureText() const { return hasPicture() ? QString() : std::get<QString>(m_value); }

private:
    explicit CaptureAnswer(std::variant<QImage, QString> value)
        : m_value(std::move(value))
    { }

    std::variant<QImage, QString> m_value;
};
