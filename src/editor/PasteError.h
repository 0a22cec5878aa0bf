#pragma once

#include <QString>

// Why a paste, a drop or a capture of text brought nothing in; each case has one fixed message
// and an explanation beneath it.
enum class PasteError {
    // More text than one paste takes.
    textTooLong,
    // Formatted text larger than a paste reads, and no plain text that could be pasted instead.
    formattingTooLarge,
};

QString message(PasteError error);
QString informativeText(PasteError error);
