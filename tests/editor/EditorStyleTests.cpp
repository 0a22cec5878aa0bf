/*
 * Checks how block attributes and inline style bits turn into Qt formats and back, and which
 * colours text gets. The paragraph test compares references as well as values, so it also pins
 * that two attributes can share one format object. The run tests go from bits to a QTextCharFormat
 * and back, then read formats built directly with Qt. The last test measures contrast against each
 * note colour, with the application's highlight supplying the selection tint.
 */
#include "editor/EditorStyle.h"
#include "model/NoteColor.h"
#include "model/TextContrast.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

const Timestamp due(800000000);

TEST(EditorStyle, ParagraphStylesIndentListsAndLeaveRoomForDueDates)
{
    const QUuid id = QUuid::createUuid();
    // Hands on the reference itself, since the last expectation compares addresses. The
    // BlockAttribute is a temporary that dies on return, so the format has to live outside it.
    const auto style = [&](BlockKind kind, bool hasDue) -> const QTextBlockFormat & {
        return EditorStyle::paragraphStyle(
            BlockAttribute(id, kind, false, hasDue ? std::optional(due) : std::nullopt, std::nullopt));
    };
    EXPECT_EQ(style(BlockKind::paragraph, false).leftMargin(), 0);
    for (BlockKind kind : {BlockKind::bullet, BlockKind::numbered, BlockKind::checklist})
        EXPECT_EQ(style(kind, false).leftMargin(), EditorStyle::listIndent);
    // A due date matters on checklist items only.
    EXPECT_EQ(style(BlockKind::bullet, true), style(BlockKind::bullet, false));
    EXPECT_EQ(style(BlockKind::checklist, false).rightMargin(), 0);
    EXPECT_EQ(style(BlockKind::checklist, true).rightMargin(), EditorStyle::dueDateTailIndent);
    EXPECT_EQ(style(BlockKind::checklist, true).lineHeight(), EditorStyle::lineSpacing);
    EXPECT_EQ(style(BlockKind::checklist, true).bottomMargin(), EditorStyle::paragraphSpacing);
    // The same address, not merely an equal value: a due date on a numbered item picks no separate
    // format.
    EXPECT_EQ(&style(BlockKind::numbered, false), &style(BlockKind::numbered, true));
}

TEST(EditorStyle, RunAttributesReadBackAsTheirStyle)
{
    // Covers each combination of the three low bits; 5, for instance, must come back as 4 and 1
    // together.
    for (qint64 raw = 0; raw < 8; ++raw)
        EXPECT_EQ(EditorStyle::inlineStyle(EditorStyle::attributes(InlineStyle {raw})), InlineStyle {raw})
            << raw;
    // Bits without a meaning in the editor have no effect.
    EXPECT_EQ(EditorStyle::inlineStyle(EditorStyle::attributes(InlineStyle {8 | 1})), InlineStyle {1});

    // The link passed here is a null QString, which must not turn the run into an anchor.
    const QTextCharFormat all = EditorStyle::attributes(InlineStyle {7}, QString());
    EXPECT_TRUE(all.fontItalic());
    EXPECT_TRUE(all.fontStrikeOut());
    EXPECT_FALSE(all.isAnchor());
    EXPECT_EQ(
        EditorStyle::link(EditorStyle::attributes(InlineStyle {}, QStringLiteral("not a url"))), "not a url");
}

TEST(EditorStyle, InlineStyleReadsForeignFontsOfAnySize)
{
    QTextCharFormat foreign;
    QFont font(QStringLiteral("Serif"), 31);
    font.setBold(true);
    font.setItalic(true);
    foreign.setFont(font);
    foreign.setFontStrikeOut(true);
    EXPECT_EQ(EditorStyle::inlineStyle(foreign), InlineStyle {7});
    // Only strike-out is set, so the bold and italic properties missing from this format must read
    // as off and leave just bit 4.
    QTextCharFormat strikeOnly;
    strikeOnly.setFontStrikeOut(true);
    EXPECT_EQ(EditorStyle::inlineStyle(strikeOnly), InlineStyle {4});
    EXPECT_EQ(EditorStyle::inlineStyle(QTextCharFormat()), InlineStyle {});
}

TEST(EditorStyle, CheckedItemsAreDimmedInBothAppearances)
{
    const BlockAttribute checked(QUuid::createUuid(), BlockKind::checklist, true, std::nullopt, std::nullopt);
    EXPECT_EQ(&EditorStyle::foregroundColor(checked), &EditorStyle::dimmedTextColor());
    EXPECT_EQ(&EditorStyle::foregroundColor(checked.with(BlockKind::bullet)), &EditorStyle::textColor());
    EXPECT_EQ(EditorStyle::textColor().resolved(Appearance::dark).alphaF(), 1.0f);
    // QColor keeps alpha as an integer, so 0.45 may come back slightly off and gets a tolerance,
    // while 1.0 is exact.
    EXPECT_NEAR(EditorStyle::dimmedTextColor().resolved(Appearance::light).alphaF(), 0.45, 0.01);
}

TEST(EditorStyle, LinksReadOnEveryNoteColourSelectedOrNot)
{
    const QColor highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor link = EditorStyle::linkColor().resolved(appearance);
        for (const NoteColor color : allNoteColors) {
            SCOPED_TRACE(rawValue(color).toStdString() + (isDarkAppearance(appearance) ? " dark" : " light"));
            const QColor note = paletteColor(palette(color), appearance);
            // A selected link is read on the highlight laid translucently over the note, so the
            // tint is composited first and the contrast taken against the result.
            QColor tint = highlight;
            tint.setAlphaF(EditorStyle::selectionOpacity);
            EXPECT_GE(TextContrast::ratio(link, note), TextContrast::text);
            EXPECT_GE(TextContrast::ratio(link, TextContrast::composited(tint, note)), TextContrast::text);
        }
    }
}

} // namespace
