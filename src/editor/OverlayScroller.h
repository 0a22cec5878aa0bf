#pragma once

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class QAbstractScrollArea;
class QScrollBar;

// A thin scroll bar laid over the right edge of a scroll area's text: shown while the text
// scrolls, while the pointer is at that edge or on the bar, and while it is dragged; it fades out
// soon after. It takes no width from the text, so the text wraps alike whether or not it scrolls.
// The area's own vertical scroll bar stays hidden and keeps the position, which the wheel, the
// keys and the caret change as ever.
class OverlayScroller : public QWidget {
    Q_OBJECT
public:
    // As wide as a note's right text margin: the bar never covers a character or a badge.
    static constexpr int stripWidth = 12;
    // How long the bar stays after the last scroll or the pointer's leaving.
    static constexpr int lingerMs = 1000;
    static constexpr int fadeMs = 200;

    explicit OverlayScroller(QAbstractScrollArea &area);

    // The text is longer than the area shows.
    bool isScrollable() const;
    // Shows the bar for a while, when there is anything to scroll.
    void reveal();
    // The thumb in the bar's coordinates.
    QRect thumbRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();
    void setHovered(bool hovered);
    void lingerThenFade();

    QWidget &m_viewport;
    QScrollBar &m_bar;
    QTimer m_linger;
    QVariantAnimation m_fade;
    qreal m_opacity = 1;
    bool m_hovered = false;
    // Where in the thumb a drag holds it.
    std::optional<int> m_dragOffset;
};
