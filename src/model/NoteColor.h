#pragma once

#include "model/NotePalette.h"

#include <QColor>
#include <QString>
#include <array>
#include <optional>

// The six colours a note can have. Stored and synced by raw value.
enum class NoteColor { yellow, pink, blue, green, purple, gray };

// In the order menus and swatch rows show them.
inline constexpr std::array<NoteColor, 6> allNoteColors = {NoteColor::yellow, NoteColor::pink,
    NoteColor::blue, NoteColor::green, NoteColor::purple, NoteColor::gray};

QString rawValue(NoteColor color);
// nullopt for any text but the six raw values (letter case counts); readers fall back to yellow.
std::optional<NoteColor> noteColorFromRawValue(QStringView raw);
// The translated name, "Yellow" ... "Gray" when no translation exists.
QString displayName(NoteColor color);
NotePalette palette(NoteColor color);
// The swatch colour, the same in both appearances.
QColor accentColor(NoteColor color);
