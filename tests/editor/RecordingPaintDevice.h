/*
 * Lets a test paint with an ordinary QPainter and read back what was drawn as data instead of
 * pixels. The painter gets its engine from the device, the engine turns each text or path into an
 * entry in its lists, and record() hands out copies of them. Entries add up over the life of the
 * device, as beginning a new painting does not clear them.
 */
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

namespace editortest {

// A paint device that keeps what is painted on it: each text with its place and colour, each
// shape with its bounds, pen and brush.
class RecordingPaintDevice : public QPaintDevice {
public:
    struct Text {
        QString text;
        QPointF baseline;
        QColor color;
        QFont font;
    };
    struct Shape {
        QRectF bounds;
        // An invalid colour stands for "no pen", and likewise for the brush, which differs from a
        // colour that is merely transparent.
        QColor pen;
        qreal penWidth;
        QColor brush;
    };

    struct Record {
        QList<Text> texts;
        QList<Shape> shapes;
    };

    Record record() const { return {m_engine.texts, m_engine.shapes}; }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            // A fixed size and resolution make layout come out the same whatever screen the test
            // runs on.
            return 2000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine()
            : QPaintEngine(AllFeatures)
        { }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        // Nothing is kept here, since the drawing calls read pen, brush and transform from the
        // painter at the moment they draw.
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawTextItem(const QPointF &position, const QTextItem &item) override
        {
            texts.append(
                {item.text(), painter()->transform().map(position), painter()->pen().color(), item.font()});
        }
        void drawPath(const QPainterPath &path) override
        {
            const QPainter &p = *painter();
            // Mapped to device coordinates first, so a translated painter gives final places. The
            // bounds are those of the path and leave out the width of the pen.
            shapes.append({p.transform().map(path).boundingRect(),
                p.pen().style() == Qt::NoPen ? QColor() : p.pen().color(), p.pen().widthF(),
                p.brush().style() == Qt::NoBrush ? QColor() : p.brush().color()});
        }
        Type type() const override { return User; }

        QList<Text> texts;
        QList<Shape> shapes;
    };

    // Mutable because paintEngine() is const in Qt but has to return an engine that can be written
    // to.
    mutable Engine m_engine;
};

} // namespace editortest
