#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// Which Qt platform plugin the application asks for. Global hotkeys, window placement and
// always-on-top need X11, so a Wayland session runs the application through XWayland.
namespace DisplayPlatform {

// The environment names a Wayland session.
bool isWaylandSession(const QProcessEnvironment &environment);

// "xcb" when QT_QPA_PLATFORM is unset and the environment names a Wayland session; empty
// when Qt's own choice stands.
QByteArray chosenPlatform(const QProcessEnvironment &environment);

// Applies chosenPlatform() to this process. Must run before the application object exists.
void applyBeforeApplication();

} // namespace DisplayPlatform
