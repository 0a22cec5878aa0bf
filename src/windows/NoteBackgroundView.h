#pragma once

#include "model/NoteColor.h"

#include <QPainterPath>
#include <QWidget>
#include <functional>

// The body of a note and the content of its panel: a rounded rectangle tinted with the note's
// colour under a hairline border or, while the note lets clicks through, a dashed outline. The
// border and the outline are drawn above every child (the header, the editor, the format
// bar). It reports the pointer entering and leaving the note. Light or dark follows the palette.
class NoteBackgroundView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 9;
    static constexpr qreal borderWidth = 0.5;
    static constexpr qreal borderAlpha = 0.14;
    static constexpr qreal outlineInset = 1;
    static constexpr qreal outlineCornerRadius = 8;
    static constexpr qreal outlineWidth = 1.5;
    // The dashes of the click-through outline: on, off, in points.
    static constexpr qreal outlineDash = 5;
    static constexpr qreal outlineGap = 4;

    explicit NoteBackgroundView(QWidget *parent = nullptr);

    NoteColor noteColor() const { return m_noteColor; }
    void setNoteColor(NoteColor color);
    bool isClickThrough() const { return m_isClickThrough; }
    void setClickThrough(bool clickThrough);

    // Called with true when the pointer enters the note and false when it leaves.
    std::function<void(bool)> onHoverChange;

    // The rounded shape of a body with these bounds.
    static QPainterPath bodyPath(const QRectF &bounds);
    // The body of the note that holds `descendant`, in the descendant's coordinates, so that
    // strips painted on the body keep its rounded corners; the descendant's own rectangle when
    // it is not inside a note.
    static QPainterPath bodyPath(const QWidget &descendant);
    // Paints a strip on the body (the header, the format bar) in the darker bar shade of the
    // note's colour, inside the body's rounded corners.
    static void paintBar(QWidget &strip, NoteColor color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    NoteColor m_noteColor = NoteColor::yellow;
    bool m_isClickThrough = false;
    // Paints the border or the outline above the children.
    QWidget *m_edge = nullptr;
};
