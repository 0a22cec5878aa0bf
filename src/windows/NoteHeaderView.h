#pragma once

#include "model/NoteColor.h"
#include "windows/NoteHeaderViewDelegate.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QParallelAnimationGroup;
class SymbolButton;

// The title bar of a note: a strip in a darker shade of the note's colour with the delete
// button and the pin indicator at the left, the title (shown while the note is collapsed), and
// the new-note and menu buttons at the right. Dragging it moves the window by absolute pointer
// positions, snapped on every step unless Alt is held; a double click collapses or expands the
// note; a right click opens the note menu. Everything it does goes to its delegate.
// Its buttons and title label are made the first time one of them is needed (the pointer over
// the note or the header, the panel key, the note pinned or collapsed): until then they would
// be transparent or hidden, and hundreds of notes open at once.
class NoteHeaderView : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 26;
    static constexpr int buttonMargin = 3;
    static constexpr int titleLeading = 46;
    static constexpr int titleTrailingGap = 22;
    static constexpr int fadeMilliseconds = 120;

    explicit NoteHeaderView(QWidget *parent = nullptr);
    ~NoteHeaderView() override;

    NoteHeaderViewDelegate *delegate() const;
    void setDelegate(NoteHeaderViewDelegate *delegate);

    NoteColor noteColor() const { return m_noteColor; }
    void setNoteColor(NoteColor color);
    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    bool showsTitle() const { return m_showsTitle; }
    void setShowsTitle(bool shows);
    bool isPinned() const { return m_isPinned; }
    void setPinned(bool pinned);

    // Whether the delete, new and menu buttons are meant to show; applyControlsVisibility()
    // shows or hides them.
    bool controlsVisible() const { return m_controlsVisible; }
    void setControlsVisible(bool visible) { m_controlsVisible = visible; }
    // Fades the three buttons to opaque or transparent, over 0.12 s when animated. The pin
    // indicator never fades.
    void applyControlsVisibility(bool animated);

    // Each makes the controls when they are not there yet.
    SymbolButton *deleteButton() { return made(m_deleteButton); }
    SymbolButton *newButton() { return made(m_newButton); }
    SymbolButton *menuButton() { return made(m_menuButton); }
    SymbolButton *pinButton() { return made(m_pinButton); }
    QLabel *titleLabel() { return made(m_titleLabel); }
    bool hasControls() const { return m_titleLabel != nullptr; }

    // Pops the delegate's note menu up just below the menu button.
    void showNoteMenu();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    void makeControls();
    template <typename Control> Control *made(Control *const &control)
    {
        makeControls();
        return control;
    }
    SymbolButton *makeButton(const char *symbol, qreal pointSize, const QString &title);
    void layoutChildren();
    void updateTitleText();
    void applyTextColor();

    NoteHeaderViewDelegate *m_delegate = nullptr;
    // Set when the delegate is a QObject, to notice that it is gone.
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;

    NoteColor m_noteColor = NoteColor::yellow;
    QString m_title;
    bool m_showsTitle = false;
    bool m_isPinned = false;
    bool m_controlsVisible = false;

    QLabel *m_titleLabel = nullptr;
    SymbolButton *m_deleteButton = nullptr;
    SymbolButton *m_newButton = nullptr;
    SymbolButton *m_menuButton = nullptr;
    SymbolButton *m_pinButton = nullptr;
    QParallelAnimationGroup *m_fade = nullptr;

    // The drag in progress: where the pointer was pressed (Qt's coordinates) and the window's
    // origin then (y up).
    bool m_tracking = false;
    bool m_moved = false;
    QPointF m_pressPosition;
    QPointF m_startOrigin;
};
