/*
 * Turns a symbol name and point size into a square template image, and fills such images with a
 * colour. symbolImage() looks in a cache first, then finds the name in the table, tries the
 * desktop theme's icons and falls back on an SVG from the program's resources. Only images that
 * were made enter the cache, which is never emptied and has no lock, so calls must stay on one
 * thread. tintedSymbolImage() is a separate step that leaves the cached image untouched.
 */
#include "windows/SymbolImage.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>
#include <array>
#include <cmath>

namespace {

struct Symbol {
    // Also the file name of our own drawing, so a rename here needs the resource renamed too.
    const char *name;
    // The freedesktop icon names, most fitting first; unused entries are null.
    std::array<const char *, 2> themeNames;
};

const Symbol symbols[] = {
    {"xmark", {"window-close", nullptr}},
    {"plus", {"list-add", nullptr}},
    {"ellipsis", {"view-more", "view-more-horizontal"}},
    {"pin.fill", {"window-pin", "view-pin"}},
    {"bold", {"format-text-bold", nullptr}},
    {"italic", {"format-text-italic", nullptr}},
    {"strikethrough", {"format-text-strikethrough", nullptr}},
    {"list.bullet", {"format-list-unordered", nullptr}},
    {"list.number", {"format-list-ordered", nullptr}},
    {"checklist", {"checkbox", "view-task"}},
    {"link", {"insert-link", nullptr}},
    {"magnifyingglass", {"edit-find", "system-search"}},
    {"xmark.circle.fill", {nullptr, nullptr}},
    {"square.and.pencil", {"document-new", nullptr}},
    {"note.text", {nullptr, nullptr}},
    {"arrow.down.circle.fill", {nullptr, nullptr}},
    {"eye", {"view-visible", nullptr}},
    {"cursorarrow.rays", {nullptr, nullptr}},
    {"rectangle.dashed.badge.record", {nullptr, nullptr}},
    {"trash", {"user-trash", "edit-delete"}},
    {"power", {"system-shutdown", "application-exit"}},
    {"square.and.arrow.down", {"document-import", nullptr}},
    {"chevron.left", {"go-previous", nullptr}},
    {"gearshape", {"preferences-system", "configure"}},
    {"keyboard", {"input-keyboard", nullptr}},
    {"eye.slash", {"view-hidden", "view-private"}},
    {"arrow.triangle.2.circlepath", {"emblem-synchronizing", "view-refresh"}},
    {"arrow.down.circle", {"folder-download", "go-down"}},
    {"heart", {"emblem-favorite", nullptr}},
    {"checkmark", {"object-select", nullptr}},
    {"checkmark.circle.fill", {"emblem-ok", "emblem-default"}},
    {"exclamationmark.triangle.fill", {"dialog-warning", nullptr}},
    {"hand.draw", {"draw-freehand", nullptr}},
    {"person.icloud", {"avatar-default-symbolic", nullptr}},
};

// Rendered at twice the size in points: crisp on displays of up to twice the density.
constexpr qreal renderScale = 2;

const Symbol *findSymbol(const QString &name)
{
    for (const Symbol &symbol : symbols) {
        if (name == QLatin1StringView(symbol.name))
            return &symbol;
    }
    return nullptr;
}

// Text of a number for the cache key. Seventeen significant digits tell any two different doubles
// apart, and a whole number gets a fraction, so 12 becomes "12.0".
QString decimal(qreal value)
{
    QString text = QString::number(value, 'g', 17);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QImage blankImage(qreal side)
{
    // Rounded up so that the last part of a pixel has room: a side of 13.75 needs 27.5 pixels and
    // gets 28.
    const int pixels = static_cast<int>(std::ceil(side * renderScale));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(renderScale);
    return image;
}

QImage fromTheme(const Symbol &symbol, qreal side)
{
    for (const char *themeName : symbol.themeNames) {
        // Names fill the array from the front, so the first null ends the list; a symbol with none
        // goes straight to our own drawing.
        if (!themeName)
            break;
        const QString name = QString::fromLatin1(themeName);
        if (!QIcon::hasThemeIcon(name))
            continue;
        QImage image = blankImage(side);
        QPainter painter(&image);
        QIcon::fromTheme(name).paint(&painter, QRect(0, 0, qCeil(side), qCeil(side)));
        return image;
    }
    return QImage();
}

QImage fromOwnDrawing(const Symbol &symbol, qreal side)
{
    QSvgRenderer renderer(QStringLiteral(":/icons/symbols/%1.svg").arg(QLatin1StringView(symbol.name)));
    if (!renderer.isValid())
        return QImage();
    QImage image = blankImage(side);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, side, side));
    return image;
}

} // namespace

qreal symbolImageSide(qreal pointSize)
{
    // The symbol's glyph is about its point size; the image leaves it a little room.
    return pointSize * 1.25;
}

QImage symbolImage(const QString &name, qreal pointSize, QFont::Weight weight)
{
    static QHash<QString, QImage> cache;
    // A 12 point xmark of normal weight has the key xmark|12.0|400.
    const QString key = name + u'|' + decimal(pointSize) + u'|' + QString::number(int(weight));
    if (const auto cached = cache.constFind(key); cached != cache.constEnd())
        return *cached;
    const Symbol *symbol = findSymbol(name);
    // Written as a negated test so that NaN, which is not greater than 0, is refused as well;
    // infinity needs the second check.
    if (!symbol || !(pointSize > 0) || !std::isfinite(pointSize))
        return QImage();
    const qreal side = symbolImageSide(pointSize);
    QImage image = fromTheme(*symbol, side);
    if (image.isNull())
        image = fromOwnDrawing(*symbol, side);
    if (image.isNull())
        return QImage();
    cache.insert(key, image);
    return image;
}

QImage tintedSymbolImage(const QImage &templateImage, const QColor &tint)
{
    if (templateImage.isNull())
        return QImage();
    QImage tinted(templateImage.size(), QImage::Format_ARGB32_Premultiplied);
    // Set before painting: with the ratio left at 1, a template of ratio 2 would be drawn at half
    // its width and height.
    tinted.setDevicePixelRatio(templateImage.devicePixelRatio());
    tinted.fill(tint);
    QPainter mask(&tinted);
    // Keeps the fill in proportion to the template's alpha: where the template is half covered, an
    // opaque tint ends up at half alpha.
    mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    mask.drawImage(0, 0, templateImage);
    return tinted;
}
