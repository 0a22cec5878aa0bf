#pragma once

#include <QString>

// Folds text for case- and diacritic-insensitive matching: decomposes, drops combining
// marks and folds case fully, so "Café" and "CAFE" fold to the same text, as do "Straße"
// and "STRASSE".
QString foldedForSearch(QStringView text);

// True when `needle` folded occurs in `haystack` folded; an empty needle matches everything.
bool containsFolded(QStringView haystack, QStringView needle);
