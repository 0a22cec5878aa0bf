#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

class WindowSystem;

// The floating window of one note: frameless, above normal windows, on every virtual desktop,
// out of task bars, pagers and window lists. It takes the keyboard for its editor without
// raising other windows of the application, and hands the keyboard back on Escape. It paints
// nothing of its own: its content, a NoteBackgroundView, draws the note's body. Other parts
// recognise a note window by this class.
//
// Frames are in global screen coordinates with y up (see ScreenCoordinates).
class NotePanel : public QWidget {
    Q_OBJECT
public:
    // The width of the band along the edges that resizes the panel.
    static constexpr int resizeBand = 4;

    explicit NotePanel(const QRectF &contentRect, const QString &title = {});
    NotePanel(const QRectF &contentRect, WindowSystem &windowSystem, const QString &title = {});

    // The view that fills the panel, its child from now on.
    QWidget *contentView() const { return m_contentView; }
    void setContentView(QWidget *view);

    QRectF frame() const;
    void setFrame(const QRectF &frame);
    void setFrameOrigin(QPointF origin);

    // Clicks pass through to whatever lies below; switched on the native window, which Qt
    // would otherwise create afresh for a change of widget flags.
    bool ignoresMouseEvents() const;
    void setIgnoresMouseEvents(bool ignores);

    // Shows the panel right below another one, where it otherwise would come in front.
    void showBelow(const NotePanel &above);
    // Whether the user may move the panel. The window manager is asked not to move an immovable
    // one; one that moves it anyway is the controller's to answer.
    bool isMovable() const { return m_movable; }
    void setMovable(bool movable);

    // Whether the keyboard goes to this panel.
    bool isKeyWindow() const { return isActiveWindow(); }

    // When the panel has the keyboard: no widget keeps the focus and the keyboard goes back to
    // the window of another application that had it before. The panel stays where it is.
    void giveBackFocus();
    // Escape: the editor passes it on to its window.
    void cancelOperation() { giveBackFocus(); }

    // Which edges a press at this point (in the panel's coordinates) resizes; none inside, and
    // only the right and bottom ones of an immovable panel.
    Qt::Edges resizeEdges(QPoint position) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateShape();
    void syncPosition();
    void showResizeCursor(Qt::Edges edges, QPoint position);

    WindowSystem &m_windowSystem;
    QPointer<QWidget> m_contentView;
    Qt::Edges m_cursorEdges;
    bool m_movable = true;
    // Whether the position was checked with the window system since the panel was last shown.
    bool m_positionChecked = false;
    // The panel this one is shown below, while it is being shown.
    QPointer<const NotePanel> m_stackBelow;
};
