#pragma once

#include <optional>

// Seconds since the user last touched the keyboard or the pointer, from the X screen-saver
// extension. Nothing without an X display or without the extension: callers must then
// never treat the computer as idle.
std::optional<double> secondsSinceLastInput();
