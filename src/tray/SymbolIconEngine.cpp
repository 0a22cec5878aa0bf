/*
 * Renders an SVG symbol into pixmaps of the requested size, at a fixed opacity. pixmap() draws
 * through paint() and keeps the result; paint() ignores mode and state, so the size alone
 * identifies a pixmap.
 */
#include "tray/SymbolIconEngine.h"

#include <QPainter>
#include <QSvgRenderer>

SymbolIconEngine::SymbolIconEngine(const QString &resourcePath, double opacity)
    : m_resourcePath(resourcePath)
    , m_opacity(opacity)
{ }

SymbolIconEngine::~SymbolIconEngine() = default;

QSvgRenderer &SymbolIconEngine::renderer() const
{
    if (!m_renderer)
        m_renderer = std::make_unique<QSvgRenderer>(m_resourcePath);
    return *m_renderer;
}

void SymbolIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Multiplied, so an opacity already set on the painter still counts: 0.5 with 0.45 gives
    // 0.225.
    painter->setOpacity(painter->opacity() * m_opacity);
    renderer().render(painter, rect);
    painter->restore();
}

QPixmap SymbolIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    if (size.isEmpty() || !renderer().isValid())
        return QPixmap();
    // Width fills the upper 32 bits and height the lower, so 16x22 and 22x16 get different keys.
    const quint64 key = (quint64(size.width()) << 32) | quint32(size.height());
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd())
        return *cached;
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    painter.end();
    m_cache.insert(key, pixmap);
    return pixmap;
}

QSize SymbolIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    return size;
}

QIconEngine *SymbolIconEngine::clone() const
{
    // The copy starts with no renderer and an empty cache.
    return new SymbolIconEngine(m_resourcePath, m_opacity);
}
