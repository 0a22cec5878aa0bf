#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

// The image of a named symbol ("xmark", "plus", "ellipsis", "pin.fill", "bold", "italic",
// "strikethrough", "list.bullet", "list.number", "checklist", "link", the settings and
// onboarding windows' "gearshape", "keyboard", "eye.slash", "arrow.triangle.2.circlepath",
// "arrow.down.circle", "heart", "checkmark", "checkmark.circle.fill",
// "exclamationmark.triangle.fill", "hand.draw", the sync pane's "person.icloud", and those of the tray's
// popover such as "magnifyingglass", "trash" or "power"): the desktop theme's icon where the theme has one,
// else our own drawing. It is a template: only its alpha counts, and buttons tint it. Rendered once at twice
// its size in points and kept for the life of the process, so asking again returns the same image (the same
// cacheKey()). A null image for an unknown name or a size that is not positive. Theme icons and our drawings
// come in one weight, so the weight only tells cached images apart. GUI thread only.
QImage symbolImage(const QString &name, qreal pointSize, QFont::Weight weight);

// The side of the square image of a symbol of this point size, in points.
qreal symbolImageSide(qreal pointSize);

// A template symbol image filled with one colour: its alpha kept, the colour everywhere else.
QImage tintedSymbolImage(const QImage &templateImage, const QColor &tint);
