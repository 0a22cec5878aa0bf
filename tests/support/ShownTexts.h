#pragma once

#include "model/TextContrast.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

// A text a widget shows, with the colour it is drawn in and what it is drawn on, as the style
// paints it.
struct ShownText {
    QString text;
    QColor ink;
    QColor background;

    double contrast() const
    {
        return TextContrast::ratio(TextContrast::composited(ink, background), background);
    }
};

// What a widget stands on: the fill of the nearest widget behind it that paints one; the inside
// of a group box is a shade darker than the window.
inline QColor backgroundBehind(const QWidget &widget)
{
    for (const QWidget *behind = &widget; behind; behind = behind->parentWidget()) {
        if (qobject_cast<const QGroupBox *>(behind) && !behind->autoFillBackground())
            return behind->palette().color(QPalette::Window).darker(102);
        if (behind->autoFillBackground() || behind->isWindow())
            return behind->palette().color(behind->backgroundRole());
    }
    return widget.palette().color(QPalette::Window);
}

// The texts of the labels, buttons and group titles in `root` that are on screen and enabled.
inline QList<ShownText> shownTexts(const QWidget &root)
{
    QList<ShownText> texts;
    for (const QWidget *widget : root.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&root) || !widget->isEnabled())
            continue;
        const QPalette &palette = widget->palette();
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            if (!label->text().isEmpty())
                texts.append(
                    {label->text(), palette.color(label->foregroundRole()), backgroundBehind(*label)});
        } else if (const auto *push = qobject_cast<const QPushButton *>(widget); push && !push->isFlat()) {
            if (!push->text().isEmpty())
                texts.append(
                    {push->text(), palette.color(QPalette::ButtonText), palette.color(QPalette::Button)});
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            if (!button->text().isEmpty())
                texts.append(
                    {button->text(), palette.color(button->foregroundRole()), backgroundBehind(*button)});
        } else if (const auto *group = qobject_cast<const QGroupBox *>(widget)) {
            if (!group->title().isEmpty())
                texts.append({group->title(), palette.color(QPalette::WindowText), backgroundBehind(*group)});
        }
    }
    return texts;
}

// Every text shown in `root` reads at the contrast ordinary text needs, except the `faint` ones
// (hints that are meant to recede); `expected` texts (part of a text is enough) must be among them,
// so that a test sees the states it set up.
inline void expectReadableTexts(
    const QWidget &root, const QStringList &expected = {}, const QStringList &faint = {})
{
    const QList<ShownText> texts = shownTexts(root);
    for (const ShownText &shown : texts) {
        if (faint.contains(shown.text))
            continue;
        EXPECT_GE(shown.contrast(), TextContrast::text)
            << shown.text.toStdString() << ": " << shown.ink.name(QColor::HexArgb).toStdString() << " on "
            << shown.background.name().toStdString();
    }
    for (const QString &wanted : expected) {
        EXPECT_TRUE(std::any_of(
            texts.begin(), texts.end(), [&](const ShownText &shown) { return shown.text.contains(wanted); }))
            << "not shown: " << wanted.toStdString();
    }
}
