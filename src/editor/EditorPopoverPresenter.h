#pragma once

#include "editor/EditorPopoverResult.h"
#include "foundation/Timestamp.h"

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <optional>

class NoteTextView;

// Opens the link and due-date editors in a popover anchored at a rectangle of a note's text and
// applies their answers to the text. A popover closes on its answer, on Escape or on a click
// outside it (which answers nothing and leaves the text as it was). One popover at a time.
class EditorPopoverPresenter : public QObject {
    Q_OBJECT
public:
    explicit EditorPopoverPresenter(NoteTextView &view);
    ~EditorPopoverPresenter() override;

    // `anchor` is in the coordinates of the text view's viewport.
    void showLinkEditor(const std::optional<QString> &current, const QRect &anchor);
    void showDueDateEditor(QUuid blockID, const std::optional<Timestamp> &current, const QRect &anchor);

    // The popover on screen; none when closed.
    QWidget *popover() const { return m_popover; }
    void closePopover();

private:
    void presentPopover(QWidget *content, const QRect &anchor);
    void finishLinkEdit(const EditorPopoverResult<QString> &result);
    void finishDueDateEdit(const EditorPopoverResult<Timestamp> &result, QUuid blockID);

    NoteTextView &m_view;
    QPointer<QFrame> m_popover;
};
