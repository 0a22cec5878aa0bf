#pragma once

#include <QHash>
#include <QIconEngine>
#include <QPixmap>
#include <QString>
#include <memory>

class QSvgRenderer;

// Draws one bundled SVG symbol at whatever size is asked, only when it is asked: the tray
// wants one size, so launching renders one pixmap instead of a ladder of them.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(const QString &resourcePath, double opacity);
    ~SymbolIconEngine() override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override { return QStringLiteral("SymbolIconEngine"); }

private:
    QSvgRenderer &renderer() const;

    QString m_resourcePath;
    double m_opacity;
    mutable std::unique_ptr<QSvgRenderer> m_renderer;
    QHash<quint64, QPixmap> m_cache;
};
