#pragma once

#include <QtGlobal>

// How much text comes into the notes from outside at one time, handed over on D-Bus or pasted:
// one limit, so that any note made one way can be brought in the other. Far beyond any note a
// person writes, and small enough that the note's window and every copy of it stay quick.
namespace TextEntry {
inline constexpr qsizetype maximumLength = 1024 * 1024;
}
