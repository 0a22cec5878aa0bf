/*
 * Keeps the sharing wish as a number in a dynamic property of the widget; a window that was never
 * marked reads back as `readOnly`.
 */
#include "platform/capture/WindowSharingGuard.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char *property = "lumivaneSharingType";

} // namespace

void WindowSharingGuard::apply(QWidget &window, SharingType type)
{
    window.setProperty(property, int(type));
}

SharingType WindowSharingGuard::sharingType(const QWidget &window)
{
    const QVariant value = window.property(property);
    return value.isValid() && value.toInt() == int(SharingType::none) ? SharingType::none
                                                                      : SharingType::readOnly;
}
