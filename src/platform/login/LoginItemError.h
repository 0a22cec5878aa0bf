#pragma once

#include <QString>

// Why the login item could not be changed.
enum class LoginItemError { noProgramPath, cannotCreateFolder, cannotWrite, cannotRemove };

QString message(LoginItemError error);
