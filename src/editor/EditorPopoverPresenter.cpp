/*
 * Shows an editor widget in a popup frame next to a rectangle of the note's text and carries its
 * answer back to the text view. Each show call closes the popover before it, then hands the new
 * editor a callback and the frame to be placed. The answer comes back through that callback into a
 * finish method, which closes the popover first and changes the text afterwards. The frame belongs
 * to the view's window, so the presenter only watches it through a guarded pointer.
 */
#include "editor/EditorPopoverPresenter.h"

#include "editor/BlockTransforms.h"
#include "editor/DueDateEditorViewController.h"
#include "editor/LinkEditorViewController.h"
#include "editor/NoteTextView.h"

#include <QFrame>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Between the anchor and the popover.
constexpr int anchorGap = 4;

// Below the anchor and centred on it, above it when there is no room below, always on screen.
QPoint popoverPosition(const QRect &anchor, QSize size, const QRect &screen)
{
    // QRect::bottom() is the last row inside the rectangle, hence the 1: an anchor with top 100
    // and height 20 has bottom 119, and the popover starts at 124.
    QPoint position(anchor.center().x() - size.width() / 2, anchor.bottom() + 1 + anchorGap);
    if (position.y() + size.height() > screen.bottom() + 1)
        position.setY(anchor.top() - anchorGap - size.height());
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. A popover wider than the screen therefore starts at its left edge.
    position.setX(
        std::clamp(position.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    position.setY(
        std::clamp(position.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return position;
}

} // namespace

EditorPopoverPresenter::EditorPopoverPresenter(NoteTextView &view)
    : QObject(&view)
    , m_view(view)
{ }

EditorPopoverPresenter::~EditorPopoverPresenter()
{
    // The window is the frame's parent, so it would outlive the presenter. The pointer is null if
    // the frame has already gone, and deleting null does nothing.
    delete m_popover;
}

void EditorPopoverPresenter::showLinkEditor(const std::optional<QString> &current, const QRect &anchor)
{
    closePopover();
    // The editor keeps this callback and may answer after the presenter is destroyed; the guarded
    // pointer turns such an answer into nothing.
    const QPointer<EditorPopoverPresenter> self(this);
    presentPopover(new LinkEditorViewController(current,
                       [self](const EditorPopoverResult<QString> &result) {
                           if (self)
                               self->finishLinkEdit(result);
                       }),
        anchor);
}

void EditorPopoverPresenter::showDueDateEditor(
    QUuid blockID, const std::optional<Timestamp> &current, const QRect &anchor)
{
    closePopover();
    const QPointer<EditorPopoverPresenter> self(this);
    presentPopover(new DueDateEditorViewController(current,
                       [self, blockID](const EditorPopoverResult<Timestamp> &result) {
                           if (self)
                               self->finishDueDateEdit(result, blockID);
                       }),
        anchor);
}

void EditorPopoverPresenter::closePopover()
{
    if (!m_popover)
        return;
    // Closed from inside one of its own handlers: it goes once they are done.
    m_popover->hide();
    // Hiding does not trigger WA_DeleteOnClose, so the deletion has to be asked for here.
    m_popover->deleteLater();
    m_popover = nullptr;
}

void EditorPopoverPresenter::presentPopover(QWidget *content, const QRect &anchor)
{
    auto *popover = new QFrame(m_view.window(), Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    popover->adjustSize();

    const QRect global(m_view.viewport()->mapToGlobal(anchor.topLeft()), anchor.size());
    const QScreen *screen = m_view.screen();
    // Without a screen the area is just the popover's size at the anchor, so the clamping puts the
    // popover on the anchor's top left corner.
    const QRect available = screen ? screen->availableGeometry() : QRect(global.topLeft(), popover->size());
    popover->move(popoverPosition(global, popover->size(), available));
    m_popover = popover;
    popover->show();
}

void EditorPopoverPresenter::finishLinkEdit(const EditorPopoverResult<QString> &result)
{
    closePopover();
    m_view.window()->activateWindow();
    // Focus returns to the text for a cancelled edit too; the cases below then match nothing and
    // the link stays as it was.
    m_view.setFocus(Qt::PopupFocusReason);
    if (result.kind == EditorPopoverResult<QString>::Case::set)
        m_view.applyLink(result.value);
    else if (result.kind == EditorPopoverResult<QString>::Case::remove)
        m_view.applyLink(std::nullopt);
}

void EditorPopoverPresenter::finishDueDateEdit(const EditorPopoverResult<Timestamp> &result, QUuid blockID)
{
    closePopover();
    if (result.kind == EditorPopoverResult<Timestamp>::Case::cancel)
        return;
    // The paragraph is looked up only now, by its id, since it may have changed or gone while the
    // popover was open. A remove answer carries no value, so the same call clears the date.
    if (const std::optional<ParagraphInfo> paragraph = m_view.paragraph(blockID))
        m_view.setDueDate(result.value, {*paragraph});
}
