/*
 * Holds one table row per note colour, with its stored text, its English name and its palette, and
 * answers lookups from it. Lookups by colour index the table through entry(), while the lookup by
 * text walks allNoteColors and compares each row's raw value.
 */
#include "model/NoteColor.h"

#include <QCoreApplication>

namespace {

struct ColorEntry {
    const char *rawValue;
    const char *displayName;
    NotePalette palette;
};

// Rows follow the order of the NoteColor enumerators, because entry() uses the enumerator as
// index: blue is 2 and takes the third row. The assertion checks only the count.
constexpr ColorEntry colorTable[] = {
    {"yellow", QT_TRANSLATE_NOOP("NoteColor", "Yellow"), {0xFFF2A1, 0x5A4E1C, 0xF5C518}},
    {"pink", QT_TRANSLATE_NOOP("NoteColor", "Pink"), {0xFFD4E1, 0x5C2D3C, 0xF2789F}},
    {"blue", QT_TRANSLATE_NOOP("NoteColor", "Blue"), {0xCFE6FF, 0x1E3B58, 0x4A9BF0}},
    {"green", QT_TRANSLATE_NOOP("NoteColor", "Green"), {0xD5F3C6, 0x29492A, 0x5CBF5A}},
    {"purple", QT_TRANSLATE_NOOP("NoteColor", "Purple"), {0xE4DAFF, 0x3D3160, 0x9B7BEA}},
    {"gray", QT_TRANSLATE_NOOP("NoteColor", "Gray"), {0xEDEDEF, 0x3A3A3D, 0x9A9AA0}},
};
static_assert(std::size(colorTable) == allNoteColors.size());

const ColorEntry &entry(NoteColor color)
{
    return colorTable[static_cast<int>(color)];
}

} // namespace

QString rawValue(NoteColor color)
{
    return QLatin1StringView(entry(color).rawValue).toString();
}

std::optional<NoteColor> noteColorFromRawValue(QStringView raw)
{
    for (const NoteColor color : allNoteColors) {
        if (raw == QLatin1StringView(entry(color).rawValue))
            return color;
    }
    return std::nullopt;
}

QString displayName(NoteColor color)
{
    // The context must match the one in the table's QT_TRANSLATE_NOOP marks, or no translation is
    // found.
    return QCoreApplication::translate("NoteColor", entry(color).displayName);
}

NotePalette palette(NoteColor color)
{
    return entry(color).palette;
}

QColor accentColor(NoteColor color)
{
    return rgbColor(entry(color).palette.accent);
}
