#pragma once

#include "editor/BlockAttribute.h"
#include "model/NotePalette.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <array>
#include <optional>

// The editor's shared look: fonts, colours, paragraph formats and the character format of a run.
// Everything is built once, on first use, on the GUI thread, and shared by every note.
class EditorStyle {
public:
    // A colour that has one value for light and one for dark surfaces.
    struct DynamicColor {
        QColor light;
        QColor dark;
        QColor resolved(Appearance appearance) const { return isDarkAppearance(appearance) ? dark : light; }
    };

    // The name of the block attribute wherever it leaves the text document.
    static constexpr char blockAttributeKey[] = "com.lumivane.block";
    // Where a paragraph's block attribute lives in its QTextBlockFormat: plain values, so that the
    // document's format table hashes and compares them natively.
    enum BlockProperty {
        blockIDProperty = QTextFormat::UserProperty + 1, // QString
        blockKindProperty, // int: the position in allBlockKinds
        blockCheckedProperty, // bool
        blockDueDateProperty, // double seconds since 1970, absent when none
        blockReminderProperty, // QString, absent when none
        // int: the outside-patch revision the editor wrote the attribute at (see ExternalPatches);
        // absent for attributes loaded from the document.
        blockStampProperty,
        // bool: a piece of a long paragraph, going on from the block before (see LongParagraphs).
        blockJoinsPreviousProperty,
    };
    // In a character format: the character that each U+FFFD of the run stands in for. Qt ends a
    // paragraph at U+FDD0 and U+FDD1 (its frame markers), so the editor keeps them this way.
    static constexpr int standInProperty = QTextFormat::UserProperty + 16;
    static constexpr char16_t standInCharacter = u'\uFFFD';

    static constexpr qreal fontPixelSize = 14;
    static constexpr qreal lineSpacing = 2;
    static constexpr qreal paragraphSpacing = 2;
    static constexpr qreal listIndent = 24;
    // The widest due-date badge: a date with its time in the locale's own pattern ("28. Dez.,
    // 23:45") fits whole in most locales. Room at the end of a checklist line for it.
    static constexpr qreal dueBadgeMaximumWidth = 92;
    static constexpr qreal dueDateTailIndent = dueBadgeMaximumWidth + 6;

    // How strongly the desktop's selection colour tints the note under selected text.
    static constexpr float selectionOpacity = 0.3f;

    // Indexed by the two low bits of an inline style: regular, bold, italic, bold italic.
    static const std::array<QFont, 4> &fontTable();

    static const DynamicColor &textColor();
    static const DynamicColor &dimmedTextColor();
    static const DynamicColor &iconColor();
    // Blue enough to read as a link, dark (light) enough to read on every note colour, also
    // under the selection's tint.
    static const DynamicColor &linkColor();
    // The desktop's red: overdue badges and misspelt words.
    static const DynamicColor &systemRedColor();

    // The indents and spacing of a paragraph; one shared format per kind and due-date state.
    static const QTextBlockFormat &paragraphStyle(const BlockAttribute &block);
    // The paragraph style with the attribute stored in it: the whole format of a normalised paragraph.
    static QTextBlockFormat blockFormat(
        const BlockAttribute &block, int stamp = 0, Qt::LayoutDirection direction = Qt::LeftToRight);
    // A paragraph's format with its indents on the sides its text direction puts them: the list
    // indent at the start of the line, the room for a due date at its end. Qt keeps a format's
    // left and right margins where they are whichever way the text runs.
    static QTextBlockFormat directed(QTextBlockFormat format, Qt::LayoutDirection direction);
    static const DynamicColor &foregroundColor(const BlockAttribute &block);

    // The character format of one run. Style bits above strikethrough have no effect.
    static QTextCharFormat attributes(InlineStyle style, const std::optional<QString> &link = std::nullopt);
    // Bold, italic and strikethrough of any character format, whatever its font family or size.
    static InlineStyle inlineStyle(const QTextCharFormat &format);
    // The format in the editor's font with the given style; links and every other property stay.
    static QTextCharFormat restyled(QTextCharFormat format, InlineStyle style);
    // The link of a character format; none when it is not an anchor or has no address.
    static std::optional<QString> link(const QTextCharFormat &format);

    // The attribute stored in a block format; none when the format holds no attribute.
    static std::optional<BlockAttribute> blockAttribute(const QTextFormat &format);
    // The id alone, without reading the rest; null when the format holds no attribute.
    static QUuid blockID(const QTextFormat &format);
    static int blockStamp(const QTextFormat &format) { return format.intProperty(blockStampProperty); }

    EditorStyle() = delete;
};
