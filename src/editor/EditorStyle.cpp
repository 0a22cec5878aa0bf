/*
 * Translates between the note's own terms, block attributes and inline styles, and Qt's text
 * formats, in both directions. Writing a paragraph starts from a cached style, adds the attribute
 * as user properties and finally puts the margins on the sides the text direction asks for;
 * reading rebuilds the attribute from those properties. Runs go the same way: a style picks a
 * ready-made character format, and a format's weight, slant and strikeout give the style back.
 * Fonts, colours and cached formats are function-local statics, built at first use.
 */
#include "editor/EditorStyle.h"

#include <QGuiApplication>
#include <QHash>
#include <array>

namespace {

QColor grey(double white, double alpha)
{
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

} // namespace

const std::array<QFont, 4> &EditorStyle::fontTable()
{
    static const std::array<QFont, 4> table = [] {
        // The desktop's text font at a fixed size, so notes look alike on every screen.
        QFont regular = QGuiApplication::font();
        // The font is read once, so the application object must exist before the first call, and a
        // later change of the desktop font does not reach this table.
        regular.setPixelSize(int(fontPixelSize));
        QFont bold = regular;
        bold.setWeight(QFont::Bold);
        QFont italic = regular;
        italic.setItalic(true);
        QFont boldItalic = bold;
        boldItalic.setItalic(true);
        return std::array<QFont, 4> {regular, bold, italic, boldItalic};
    }();
    return table;
}

const EditorStyle::DynamicColor &EditorStyle::textColor()
{
    static const DynamicColor color {grey(0.1, 1), grey(0.96, 1)};
    return color;
}

const EditorStyle::DynamicColor &EditorStyle::dimmedTextColor()
{
    static const DynamicColor color {grey(0.1, 0.45), grey(0.96, 0.5)};
    return color;
}

const EditorStyle::DynamicColor &EditorStyle::iconColor()
{
    static const DynamicColor color {grey(0.1, 0.62), grey(0.96, 0.7)};
    return color;
}

const EditorStyle::DynamicColor &EditorStyle::linkColor()
{
    static const DynamicColor color {QColor(9, 71, 171), QColor(186, 218, 255)};
    return color;
}

const EditorStyle::DynamicColor &EditorStyle::systemRedColor()
{
    static const DynamicColor color {QColor(255, 59, 48), QColor(255, 69, 58)};
    return color;
}

const QTextBlockFormat &EditorStyle::paragraphStyle(const BlockAttribute &block)
{
    // At most five keys ever occur; main thread only.
    static QHash<QString, QTextBlockFormat> cache;
    // A due date on any other kind of block reserves no room, although blockFormat still stores
    // it.
    const bool hasDue = block.kind() == BlockKind::checklist && block.dueDate().has_value();
    const QString key
        = rawValue(block.kind()) + (hasDue ? QStringLiteral("-true") : QStringLiteral("-false"));
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QTextBlockFormat format;
    format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setBottomMargin(paragraphSpacing);
    if (block.kind() != BlockKind::paragraph)
        format.setLeftMargin(listIndent);
    // The tail indent is 92 + 6 = 98 pixels, kept free of text for the badge.
    if (hasDue)
        format.setRightMargin(dueDateTailIndent);
    return *cache.insert(key, format);
}

QTextBlockFormat EditorStyle::blockFormat(
    const BlockAttribute &block, int stamp, Qt::LayoutDirection direction)
{
    QTextBlockFormat format = paragraphStyle(block);
    format.setProperty(blockIDProperty, block.id().toString(QUuid::WithoutBraces));
    format.setProperty(blockKindProperty, int(block.kind()));
    format.setProperty(blockCheckedProperty, block.isChecked());
    // Missing values are left out rather than stored as empty ones, because blockAttribute tells
    // "none" by the property's absence.
    if (block.dueDate())
        format.setProperty(blockDueDateProperty, block.dueDate()->seconds);
    if (block.reminderID())
        format.setProperty(blockReminderProperty, *block.reminderID());
    // A stamp of 0 needs no property: blockStamp reads a missing one as 0.
    if (stamp != 0)
        format.setProperty(blockStampProperty, stamp);
    // Has to come last, since directed() reads the block attribute back out of the properties set
    // above.
    return directed(format, direction);
}

QTextBlockFormat EditorStyle::directed(QTextBlockFormat format, Qt::LayoutDirection direction)
{
    const std::optional<BlockAttribute> block = blockAttribute(format);
    if (!block)
        return format;
    const QTextBlockFormat &style = paragraphStyle(*block);
    const bool rightToLeft = direction == Qt::RightToLeft;
    // The margins come from the style, not from the format's present ones, so applying this twice
    // or changing direction back and forth gives the same result. A checklist item with a due date
    // has left 24 and right 98, or left 98 and right 24 in right-to-left text.
    format.setLeftMargin(rightToLeft ? style.rightMargin() : style.leftMargin());
    format.setRightMargin(rightToLeft ? style.leftMargin() : style.rightMargin());
    return format;
}

const EditorStyle::DynamicColor &EditorStyle::foregroundColor(const BlockAttribute &block)
{
    if (block.kind() == BlockKind::checklist && block.isChecked())
        return dimmedTextColor();
    return textColor();
}

QTextCharFormat EditorStyle::attributes(InlineStyle style, const std::optional<QString> &link)
{
    // Asked for every run of every note loaded: each of the eight looks is made once and shared.
    constexpr InlineStyle styled {
        InlineStyle::boldBit | InlineStyle::italicBit | InlineStyle::strikethroughBit};
    // Indexed by the style bits themselves, 0 for plain up to all three set, so the array has one
    // place more than the highest value.
    static const std::array<QTextCharFormat, styled.rawValue + 1> looks = [] {
        std::array<QTextCharFormat, styled.rawValue + 1> made;
        for (qint64 look = 0; look <= styled.rawValue; ++look)
            made[look] = restyled(QTextCharFormat(), InlineStyle {look});
        return made;
    }();
    // Masking off other bits keeps the index within the table.
    QTextCharFormat format = looks[style.intersected(styled).rawValue];
    if (link && !link->isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(*link);
    }
    return format;
}

QTextCharFormat EditorStyle::restyled(QTextCharFormat format, InlineStyle style)
{
    // A foreign family or size would outlive the style change and never reach the document.
    for (const int property : {QTextFormat::FontFamilies, QTextFormat::FontStyleName,
             QTextFormat::FontPointSize, QTextFormat::FontPixelSize, QTextFormat::FontSizeAdjustment})
        format.clearProperty(property);
    // Weight, slant and strikeout are written even when off, so the new style replaces the old one
    // instead of adding to it.
    format.setFontWeight(style.contains(InlineStyle::bold()) ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.contains(InlineStyle::italic()));
    format.setFontStrikeOut(style.contains(InlineStyle::strikethrough()));
    return format;
}

InlineStyle EditorStyle::inlineStyle(const QTextCharFormat &format)
{
    InlineStyle style;
    // Pasted text can be semi-bold: weight 600 counts as bold here and becomes 700 once restyled,
    // while medium, 500, counts as regular.
    if (format.fontWeight() >= QFont::DemiBold)
        style.insert(InlineStyle::bold());
    if (format.fontItalic())
        style.insert(InlineStyle::italic());
    if (format.fontStrikeOut())
        style.insert(InlineStyle::strikethrough());
    return style;
}

std::optional<QString> EditorStyle::link(const QTextCharFormat &format)
{
    if (!format.isAnchor())
        return std::nullopt;
    QString href = format.anchorHref();
    if (href.isEmpty())
        return std::nullopt;
    return href;
}

QUuid EditorStyle::blockID(const QTextFormat &format)
{
    const QVariant idValue = format.property(blockIDProperty);
    // A missing property yields an invalid variant and ends here with a null id, which callers
    // take as "no attribute". Text that is not a UUID also parses to null.
    if (idValue.metaType().id() != QMetaType::QString)
        return {};
    return QUuid::fromString(idValue.toString());
}

std::optional<BlockAttribute> EditorStyle::blockAttribute(const QTextFormat &format)
{
    const QUuid id = blockID(format);
    if (id.isNull())
        return std::nullopt;
    const int kindIndex = format.intProperty(blockKindProperty);
    // The stored number is checked before it is used as an index; one outside the list gives a
    // plain paragraph.
    const BlockKind kind = kindIndex >= 0 && kindIndex < int(allBlockKinds.size()) ? allBlockKinds[kindIndex]
                                                                                   : BlockKind::paragraph;
    std::optional<Timestamp> dueDate;
    // Asking for presence matters: doubleProperty returns 0 for a missing value, which would read
    // as a due date in 1970.
    if (format.hasProperty(blockDueDateProperty))
        dueDate = Timestamp(format.doubleProperty(blockDueDateProperty));
    std::optional<QString> reminderID;
    if (format.hasProperty(blockReminderProperty))
        reminderID = format.stringProperty(blockReminderProperty);
    return BlockAttribute(id, kind, format.boolProperty(blockCheckedProperty), dueDate, reminderID);
}
