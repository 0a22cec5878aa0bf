#include "windows/NoteWindowController.h"

#include "editor/DueDateEditorViewController.h"
#include "editor/LinkEditorViewController.h"
#include "editor/NoteTextPreview.h"
#include "editor/NoteTextView.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "platform/capture/WindowSharingGuard.h"
#include "platform/windowing/PopupDeactivationGuard.h"
#include "shell/AppSettings.h"
#include "windows/EdgeSnapping.h"
#include "windows/FormatBarView.h"
#include "windows/FrameEdges.h"
#include "windows/NoteBackgroundView.h"
#include "windows/NoteHeaderView.h"
#include "windows/NotePanel.h"
#include "windows/NoteWindowManager.h"
#include "windows/PlacementBook.h"
#include "windows/ScreenCoordinates.h"
#include "windows/ScreenGeometry.h"
#include "windows/WeakAction.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QRectF topStrip(const QRectF &frame)
{
    return QRectF(frame.x(), maxY(frame) - NoteWindowController::collapsedHeight, frame.width(),
        NoteWindowController::collapsedHeight);
}

SharingType sharingType(const AppSettings &settings)
{
    return settings.hideFromScreenSharing() ? SharingType::none : SharingType::readOnly;
}

QVBoxLayout *stackWithoutMargins(QWidget *owner)
{
    auto *stack = new QVBoxLayout(owner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The frame decides the size, not what the widgets inside would like.
    stack->setSizeConstraint(QLayout::SetNoConstraint);
    return stack;
}

// Between an anchor and its popup.
constexpr int popoverGap = 4;

// Below the anchor and centred on it, above it when there is no room below, always on screen.
QPoint popoverPosition(const QRect &anchor, QSize size, const QRect &screen)
{
    QPoint position(anchor.center().x() - size.width() / 2, anchor.bottom() + 1 + popoverGap);
    if (position.y() + size.height() > screen.bottom() + 1)
        position.setY(anchor.top() - popoverGap - size.height());
    position.setX(
        std::clamp(position.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    position.setY(
        std::clamp(position.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return position;
}

// Sends a hidden widget the resize Qt would send it as it shows, with the size it had before.
void deliverPendingResize(QWidget &widget, QSize before)
{
    if (!widget.testAttribute(Qt::WA_PendingResizeEvent))
        return;
    QResizeEvent resize(widget.size(), before);
    QCoreApplication::sendEvent(&widget, &resize);
    widget.setAttribute(Qt::WA_PendingResizeEvent, false);
}

} // namespace

NoteWindowController::NoteWindowController(std::shared_ptr<Note> note, NoteWindowManager &manager,
    const QRectF &frame, std::optional<NoteDocument> document)
    : m_note(std::move(note))
    , m_manager(manager)
{
    m_background = new NoteBackgroundView;
    m_header = new NoteHeaderView;
    m_preview = new NoteTextPreview;
    m_frameAnimation = new QVariantAnimation(this);
    m_frameAnimation->setDuration(int(frameAnimationDuration.count()));
    m_frameAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_frameAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Setting the ends of a finished animation reports the value at its old end time: the
        // new end, which the window would take for a moment before the animation starts.
        if (isAnimatingFrame())
            setPanelFrame(value.toRectF());
    });
    connect(m_frameAnimation, &QVariantAnimation::finished, this, [this] {
        applySizeLimits(m_note->isCollapsed());
        setPanelFrame(m_frameAnimation->endValue().toRectF());
    });

    // The editor scrolls itself; while the format bar shows, it sits below the editor's
    // last line rather than over it.
    m_layout = stackWithoutMargins(m_background);
    m_layout->addWidget(m_header);
    m_layout->addWidget(m_preview, 1);

    const QPointer<NoteWindowController> self(this);
    m_background->onHoverChange = [self](bool hovering) {
        if (self)
            self->hoverChanged(hovering);
    };
    m_preview->onNeedEditor = [self](NoteTextPreview::Reach reach) -> QWidget * {
        if (!self)
            return nullptr;
        // The pointer passing over, or resting where a note opens, makes no editor that would
        // hold the window for a second or more: a click, the wheel or a key does.
        const bool slowToMake = self->m_decoded.isDecodingAside()
            || self->m_note->documentData().size() >= DecodedDocument::keptBytes;
        if (reach == NoteTextPreview::Reach::passing && slowToMake)
            return nullptr;
        return self->textView().viewport();
    };

    // Sized and loaded before the native window is made.
    const QRectF initial = m_note->isCollapsed() ? topStrip(frame) : frame;
    loadAtSize(ScreenCoordinates::current().toQtRect(initial).size(), std::move(document));

    const QString title = accessibilityTitle();
    m_panel = std::make_unique<NotePanel>(initial, m_manager.windowSystem(), title);
    m_panel->setContentView(m_background);
    m_panel->installEventFilter(this);
    m_header->setDelegate(this);

    applyAppearance();
    applyLayoutState(false);

    applyFrame(initial);
    m_settledPosition = m_panel->pos();
    m_panel->setAccessibleName(title);
}

void NoteWindowController::loadAtSize(QSize size, std::optional<NoteDocument> document)
{
    // The text is laid out once, at the width the window gives it.
    m_background->resize(size);
    m_layout->activate();
    if (document)
        m_decoded.hold(m_note->documentData(), *std::move(document));
    loadPreview();
}

void NoteWindowController::loadPreview()
{
    // The drawing and then the editor read the same bytes: a large note is decoded once, beside
    // the window, which draws it once it is.
    const QByteArray data = m_note->documentData();
    m_decoded.read(data, [this, data](const NoteDocument &document) {
        if (!m_preview)
            return;
        m_previewData = data;
        m_preview->load(document);
        // Until laid out the drawing holds the document, then only the start it shows. A note of
        // a few megabytes is decoded again in milliseconds should its editor be made after that,
        // where fifty of them kept decoded held a quarter of a gigabyte; a longer one stays
        // decoded, as decoding it again would hold the window for seconds.
        if (data.size() < DecodedDocument::keptBytes)
            m_decoded.clear();
    });
}

NoteDocument NoteWindowController::storedDocument()
{
    const QByteArray &data = m_note->documentData();
    const std::optional<NoteDocument> &waiting
        = m_preview ? m_preview->waitingDocument() : std::optional<NoteDocument>();
    if (waiting && m_previewData.isSharedWith(data))
        return *waiting;
    // An editor asked for while the text is decoded beside the window waits for it.
    return m_decoded.document(data);
}

NoteTextView &NoteWindowController::textView()
{
    if (!m_textView)
        makeEditor();
    return *m_textView;
}

QWidget &NoteWindowController::textArea() const
{
    return m_textView ? static_cast<QWidget &>(*m_textView) : *m_preview;
}

void NoteWindowController::makeEditor()
{
    m_textView = NoteTextView::makeEditor(nullptr, NoteTextView::Initially::awaitingLoad);
    const QPointer<NoteWindowController> self(this);
    m_textView->onDocumentChange = weakAction(this, &NoteWindowController::documentChanged);
    m_textView->onRequestLink = [self](const std::optional<QString> &current, const QRect &anchor) {
        if (self)
            self->showLinkEditor(current, anchor);
    };
    m_textView->onRequestDueDate
        = [self](QUuid blockID, const std::optional<Timestamp> &current, const QRect &anchor) {
              if (self)
                  self->showDueDateEditor(blockID, current, anchor);
          };
    m_textView->onPasteRefused = [self](PasteError error) {
        if (self)
            self->showPasteRefusal(error);
    };

    // Qt would lay the text out at the editor's default size and again, at its own, once it
    // shows. The editor takes the drawing's frame first, which places its viewport; the text is
    // laid out once, at the viewport's width, as it is loaded; the viewport's own resize then
    // finds that width already. The misspelt words are marked before it shows, as the drawing
    // showed them.
    const bool focused = m_preview->hasFocus();
    delete m_layout->replaceWidget(m_preview, m_textView);
    m_textView->setGeometry(m_preview->geometry());
    deliverPendingResize(*m_textView, QSize());
    loadIntoEditor(storedDocument());
    // From here on the editor holds the text.
    m_decoded.clear();
    m_previewData.clear();
    QWidget &viewport = *m_textView->viewport();
    deliverPendingResize(viewport, viewport.size());
    m_textView->checkVisibleSpelling();
    m_textView->setVisible(!m_note->isCollapsed());
    if (focused)
        m_textView->setFocus(Qt::OtherFocusReason);

    // The drawing may be handling the event that asked for the editor.
    m_preview->onNeedEditor = nullptr;
    m_preview->hide();
    m_preview->deleteLater();
    m_preview = nullptr;
}

NoteWindowController::~NoteWindowController()
{
    // The popup is a window of its own. The panel's widgets report their own going away
    // (focus, hover) to no one.
    delete m_popover;
    m_frameAnimation->stop();
    m_panel->removeEventFilter(this);
    m_background->onHoverChange = nullptr;
    if (m_preview)
        m_preview->onNeedEditor = nullptr;
    if (m_textView) {
        m_textView->onDocumentChange = nullptr;
        m_textView->onRequestLink = nullptr;
        m_textView->onRequestDueDate = nullptr;
        m_textView->onPasteRefused = nullptr;
    }
    m_header->setDelegate(nullptr);
    m_panel.reset();
}

void NoteWindowController::show(bool focus)
{
    // A window mapped for the first time is already above the others.
    const bool shownBefore = m_panel->testAttribute(Qt::WA_WState_ExplicitShowHide);
    unminimise();
    m_panel->show();
    if (shownBefore)
        m_panel->raise();
    if (!focus)
        return;
    // Asked of the window manager; the editor has the focus once the panel has the keyboard.
    m_panel->activateWindow();
    textView().setFocus(Qt::OtherFocusReason);
}

void NoteWindowController::unminimise()
{
    // A panel has no way back from the window manager's minimise; showing it is that way, and
    // a minimised window would otherwise be mapped minimised again.
    if (m_panel->isMinimized())
        m_panel->setWindowState(m_panel->windowState() & ~Qt::WindowMinimized);
}

void NoteWindowController::showBelow(const NotePanel *above)
{
    unminimise();
    if (above && above->isVisible())
        m_panel->showBelow(*above);
    else
        m_panel->show();
}

QString NoteWindowController::accessibilityTitle() const
{
    const QString title = m_note->title();
    return title.isEmpty() ? tr("Empty note") : tr("Note: %1").arg(title);
}

void NoteWindowController::applyAppearance()
{
    const NoteColor color = m_note->color();
    m_background->setNoteColor(color);
    m_header->setNoteColor(color);
    if (m_formatBar)
        m_formatBar->setNoteColor(color);
    m_panel->setWindowOpacity(std::clamp(m_note->opacity(), minimumOpacity, maximumOpacity));
    applySharingType();
    applyClickThrough();
}

void NoteWindowController::applySharingType()
{
    WindowSharingGuard::apply(*m_panel, sharingType(m_manager.settings()));
}

void NoteWindowController::applyClickThrough()
{
    const bool on = m_note->isClickThrough() || m_manager.settings().clickThroughAll();
    m_panel->setIgnoresMouseEvents(on);
    m_background->setClickThrough(on);
    if (!on)
        return;
    flushPendingSaves();
    m_panel->giveBackFocus();
}

void NoteWindowController::applySizeLimits(bool collapsed)
{
    applySizeLimits(collapsed ? collapsedMinimumSize : expandedMinimumSize,
        collapsed ? collapsedMaximumSize : expandedMaximumSize);
}

void NoteWindowController::applySizeLimits(QSizeF minimum, QSizeF maximum)
{
    // Qt fits the window into new limits at once, keeping its top edge: that is a change of
    // our own, not the user's.
    const bool wasApplying = std::exchange(m_isApplyingFrame, true);
    m_panel->setMinimumSize(minimum.toSize());
    m_panel->setMaximumSize(maximum.toSize());
    m_isApplyingFrame = wasApplying;
}

void NoteWindowController::applyLayoutState(bool animated)
{
    const bool collapsed = m_note->isCollapsed();
    m_header->setPinned(m_note->isPinned());
    m_panel->setMovable(!m_note->isPinned());
    applyClickThrough();
    m_header->setShowsTitle(collapsed);
    m_header->setTitle(m_note->title());
    // Only a change: asking a widget to show again still costs, once per note at start.
    if (textArea().isVisibleTo(m_background) == collapsed)
        textArea().setVisible(!collapsed);
    if (collapsed && m_formatBar)
        m_formatBar->hide();

    // From where the frame is going: a change of mind half-way turns the animation back.
    const QRectF current = frame();
    std::optional<QRectF> target;
    if (collapsed && current.height() > collapsedThreshold)
        target = topStrip(current);
    else if (!collapsed && current.height() <= collapsedThreshold)
        target = clampFrame(expandedFrame(current), m_manager.currentScreens());
    if (!target) {
        // A running animation sets the limits as it arrives.
        if (!isAnimatingFrame())
            applySizeLimits(collapsed);
    } else if (animated && m_panel->isVisible()) {
        animateFrame(*target);
    } else {
        applySizeLimits(collapsed);
        applyFrame(*target);
    }
}

void NoteWindowController::animateFrame(const QRectF &target)
{
    m_frameAnimation->stop();
    // Room for every height on the way; the note's own limits return on arrival.
    applySizeLimits(collapsedMinimumSize, expandedMaximumSize);
    m_frameAnimation->setStartValue(m_panel->frame());
    m_frameAnimation->setEndValue(target);
    m_frameAnimation->start();
}

bool NoteWindowController::isAnimatingFrame() const
{
    return m_frameAnimation->state() == QAbstractAnimation::Running;
}

QRectF NoteWindowController::frame() const
{
    return isAnimatingFrame() ? m_frameAnimation->endValue().toRectF() : m_panel->frame();
}

QRectF NoteWindowController::expandedFrame(const QRectF &strip) const
{
    const qreal remembered = m_note->expandedHeight();
    const qreal height = std::max(remembered > 0 ? remembered : restoredHeight, minimumRestoredHeight);
    return QRectF(strip.x(), maxY(strip) - height, strip.width(), height);
}

FormatBarView &NoteWindowController::formatBarView()
{
    if (!m_formatBar) {
        m_formatBar = new FormatBarView(&textView());
        m_formatBar->setNoteColor(m_note->color());
        m_layout->addWidget(m_formatBar);
    }
    return *m_formatBar;
}

void NoteWindowController::flushAllEdits()
{
    if (m_textView) {
        m_textView->applyHeldInput();
        if (m_textView->isPasting()) {
            m_saveDebouncer.cancel();
            saveDocument();
        }
    }
    flushPendingSaves();
}

void NoteWindowController::flushPendingSaves()
{
    if (m_saveDebouncer.isPending() || m_backgroundSave) {
        m_saveDebouncer.cancel();
        saveDocument();
    }
    m_placementDebouncer.flush();
}

void NoteWindowController::documentChanged()
{
    m_saveDebouncer.schedule(weakAction(this, &NoteWindowController::saveDocumentSoon));
}

void NoteWindowController::saveDocumentSoon()
{
    if (m_note->documentData().size() < backgroundSaveBytes) {
        saveDocument();
        return;
    }
    // A large text is encoded on another thread from a copy, so that typing goes on meanwhile;
    // it is stored back here unless a later save came first.
    const quint64 save = m_backgroundSave = ++m_saves;
    const QPointer<NoteWindowController> self(this);
    QThreadPool::globalInstance()->start([self, save, blocks = textView().storedBlocks()] {
        auto encoded = std::make_shared<const EncodedDocument>(blocks.encoded());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, save, encoded] {
                if (self && self->m_backgroundSave == save)
                    self->storeDocument(*encoded);
            },
            Qt::QueuedConnection);
    });
}

void NoteWindowController::loadIntoEditor(const NoteDocument &document)
{
    m_textView->load(document);
    // A large text's stored form is made beside the window at once, so that a save after an
    // edit, a quit's too, encodes only what the edit changed.
    if (m_note->documentData().size() >= backgroundSaveBytes)
        QThreadPool::globalInstance()->start(
            [blocks = m_textView->storedBlocks()] { blocks.prepareEncoding(); });
}

void NoteWindowController::saveDocument()
{
    ++m_saves;
    // A paste still going in is saved whole; otherwise only the paragraphs edited are encoded anew.
    if (textView().isPasting())
        storeDocument(EncodedDocument::of(textView().documentWithPaste()));
    else
        storeDocument(textView().storedBlocks().encoded());
}

void NoteWindowController::storeDocument(const EncodedDocument &document)
{
    m_backgroundSave = 0;
    m_manager.store().updateDocument(document, *m_note, ChangeOrigin::editor, Timestamp::now());
    refreshTitle();
}

void NoteWindowController::refreshTitle()
{
    m_header->setTitle(m_note->title());
    m_panel->setAccessibleName(accessibilityTitle());
    m_panel->setWindowTitle(accessibilityTitle());
}

bool NoteWindowController::hasMarkedText() const
{
    const QTextBlock block = m_textView->textCursor().block();
    return block.isValid() && block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

void NoteWindowController::reloadFromNote()
{
    // The user's unsaved text wins, a save still under way or a paste still going in too; the
    // save that follows replaces the stored text.
    if (m_saveDebouncer.isPending() || m_backgroundSave || (m_textView && m_textView->isPasting()))
        return;
    if (!m_textView) {
        loadPreview();
    } else if (const NoteDocument stored = NoteDocument::decode(m_note->documentData());
               stored != m_textView->currentDocument() && !m_textView->applyExternalDocument(stored)) {
        if (hasMarkedText()) {
            // Loading now would throw away what the input method is composing.
            m_reloadRetry.schedule(weakAction(this, &NoteWindowController::reloadFromNote));
            return;
        }
        loadIntoEditor(stored);
    }
    refreshTitle();
}

void NoteWindowController::savePlacement(const QList<ScreenInfo> &screens)
{
    if (recordPlacement(screens))
        m_manager.store().save();
}

bool NoteWindowController::recordPlacement(const QList<ScreenInfo> &screens)
{
    const QRectF frame = this->frame();
    if (screens.isEmpty() || !isReachable(frame, screens))
        return false;
    const bool collapsed = m_note->isCollapsed();
    const QRectF rect = collapsed && m_note->expandedHeight() > 0
        ? QRectF(frame.x(), maxY(frame) - m_note->expandedHeight(), frame.width(), m_note->expandedHeight())
        : frame;
    const ScreenInfo &screen = bestScreen(frame, screens);
    const QRectF vf = screen.visibleFrame;
    const WindowPlacement placement {rect.x(), rect.y(), rect.width(), rect.height(), screen.id,
        vf.width() > 0 ? (rect.x() - minX(vf)) / vf.width() : 0,
        vf.height() > 0 ? (maxY(vf) - maxY(rect)) / vf.height() : 0, Timestamp::now()};

    const QString signature = screenSetSignature(screens);
    PlacementBook book = PlacementBook::of(*m_note);
    const auto existing = book.bySignature.constFind(signature);
    if (existing != book.bySignature.constEnd() && existing->frame() == rect
        && book.lastSignature == signature)
        return false;
    book.record(placement, signature);
    m_note->setPlacementsData(book.encode());
    if (!collapsed)
        m_note->setExpandedHeight(rect.height());
    return true;
}

void NoteWindowController::savePlacementForCurrentScreens()
{
    savePlacement(m_manager.currentScreens());
}

void NoteWindowController::schedulePlacementSave()
{
    m_placementDebouncer.schedule(weakAction(this, &NoteWindowController::savePlacementForCurrentScreens));
}

void NoteWindowController::reapplyPlacement(const QList<ScreenInfo> &screens)
{
    m_placementDebouncer.cancel();
    QRectF frame
        = resolveFrame(PlacementBook::of(*m_note), screens, QPointF(0, 0), this->frame().size(), true);
    if (m_note->isCollapsed())
        frame = topStrip(frame);
    applyFrame(frame);
    savePlacement(screens);
}

void NoteWindowController::applyFrame(const QRectF &frame)
{
    if (isAnimatingFrame()) {
        m_frameAnimation->stop();
        applySizeLimits(m_note->isCollapsed());
    }
    setPanelFrame(frame);
}

void NoteWindowController::setPanelFrame(const QRectF &frame)
{
    const bool wasApplying = std::exchange(m_isApplyingFrame, true);
    m_panel->setFrame(frame);
    m_isApplyingFrame = wasApplying;
}

void NoteWindowController::setCollapsed(bool collapsed)
{
    if (m_note->isCollapsed() == collapsed)
        return;
    flushPendingSaves();
    if (collapsed)
        m_note->setExpandedHeight(frame().height());
    m_note->setCollapsed(collapsed);
    saveLocalState();
    // Typing must not reach the hidden editor.
    if (collapsed && m_panel->isKeyWindow()) {
        if (QWidget *focused = m_panel->focusWidget())
            focused->clearFocus();
    }
    schedulePlacementSave();
}

void NoteWindowController::saveLocalState()
{
    NoteStore &store = m_manager.store();
    store.save();
    store.publish(m_note->id(), StoreEvent::Kind::localState, ChangeOrigin::app);
}

void NoteWindowController::hoverChanged(bool hovering)
{
    m_isHovering = hovering;
    applyControlsVisibility();
}

void NoteWindowController::applyControlsVisibility()
{
    m_header->setControlsVisible(m_isHovering || m_panel->isKeyWindow());
    m_header->applyControlsVisibility(true);
}

void NoteWindowController::requestDelete()
{
    m_manager.deleteNote(*m_note);
}

void NoteWindowController::newNoteBeside()
{
    const QRectF frame = this->frame();
    const std::optional<NoteColor> color
        = m_manager.settings().randomNewNoteColors() ? std::nullopt : std::optional(m_note->color());
    m_manager.createNote(
        QPointF(frame.x() + besideOffset, maxY(frame) - besideOffset), NoteDocument(), color, true);
}

void NoteWindowController::unpin()
{
    m_note->setPinned(false);
    saveLocalState();
}

void NoteWindowController::toggleCollapsed()
{
    setCollapsed(!m_note->isCollapsed());
}

QPointF NoteWindowController::snappedOrigin(QPointF proposed, bool bypass)
{
    if (bypass || !m_manager.settings().snappingEnabled())
        return proposed;
    QList<QRectF> visibleFrames;
    for (const ScreenInfo &screen : m_manager.currentScreens())
        visibleFrames.append(screen.visibleFrame);
    const QRectF moving(proposed, frame().size());
    return snappedFrame(moving, visibleFrames, m_manager.visibleNoteFrames(m_note->id()), snappingThreshold)
        .topLeft();
}

void NoteWindowController::dragEnded()
{
    schedulePlacementSave();
}

bool NoteWindowController::isPinned() const
{
    return m_note->isPinned();
}

void NoteWindowController::showLinkEditor(const std::optional<QString> &current, const QRect &anchor)
{
    closePopover();
    const QPointer<NoteWindowController> self(this);
    presentPopover(new LinkEditorViewController(current,
                       [self](const EditorPopoverResult<QString> &result) {
                           if (self)
                               self->finishLinkEdit(result);
                       }),
        anchor);
}

void NoteWindowController::showDueDateEditor(
    QUuid blockID, const std::optional<Timestamp> &current, const QRect &anchor)
{
    closePopover();
    const QPointer<NoteWindowController> self(this);
    presentPopover(new DueDateEditorViewController(current,
                       [self, blockID](const EditorPopoverResult<Timestamp> &result) {
                           if (self)
                               self->finishDueDateEdit(result, blockID);
                       }),
        anchor);
}

void NoteWindowController::showPasteRefusal(PasteError error)
{
    auto *notice
        = new QLabel(QStringLiteral("<b>%1</b><br>%2")
                         .arg(message(error).toHtmlEscaped(), informativeText(error).toHtmlEscaped()));
    notice->setTextFormat(Qt::RichText);
    notice->setContentsMargins(12, 10, 12, 10);
    presentPopover(notice, textView().cursorRect());
}

void NoteWindowController::presentPopover(QWidget *content, const QRect &anchor)
{
    closePopover();
    auto *popover = new QFrame(m_panel.get(), Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    new PopupDeactivationGuard(*popover);
    popover->setFrameShape(QFrame::StyledPanel);
    stackWithoutMargins(popover)->addWidget(content);
    popover->adjustSize();
    WindowSharingGuard::apply(*popover, sharingType(m_manager.settings()));

    const QRect global(textView().viewport()->mapToGlobal(anchor.topLeft()), anchor.size());
    const QScreen *screen = m_panel->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(global.topLeft(), popover->size());
    popover->move(popoverPosition(global, popover->size(), available));
    popover->show();
    m_popover = popover;
}

void NoteWindowController::finishLinkEdit(const EditorPopoverResult<QString> &result)
{
    closePopover();
    m_panel->activateWindow();
    NoteTextView &editor = textView();
    editor.setFocus(Qt::PopupFocusReason);
    if (result.kind == EditorPopoverResult<QString>::Case::set)
        editor.applyLink(result.value);
    else if (result.kind == EditorPopoverResult<QString>::Case::remove)
        editor.applyLink(std::nullopt);
}

void NoteWindowController::finishDueDateEdit(const EditorPopoverResult<Timestamp> &result, QUuid blockID)
{
    closePopover();
    if (result.kind == EditorPopoverResult<Timestamp>::Case::cancel)
        return;
    NoteTextView &editor = textView();
    if (const std::optional<ParagraphInfo> paragraph = editor.paragraph(blockID))
        editor.setDueDate(result.value, {*paragraph});
}

void NoteWindowController::closePopover()
{
    if (m_popover)
        m_popover->close();
    m_popover = nullptr;
}

void NoteWindowController::close()
{
    m_frameAnimation->stop();
    m_saveDebouncer.cancel();
    m_backgroundSave = 0;
    m_placementDebouncer.cancel();
    m_reloadRetry.cancel();
    closePopover();
    m_panel->removeEventFilter(this);
    m_header->setDelegate(nullptr);
    m_panel->hide();
    m_panel->close();
}

bool NoteWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_panel.get())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowActivate:
        windowDidBecomeKey();
        break;
    case QEvent::WindowDeactivate:
        windowDidResignKey();
        break;
    case QEvent::Resize:
        windowDidMoveOrResize();
        break;
    case QEvent::Move: {
        const auto &move = static_cast<const QMoveEvent &>(*event);
        if (keepsPinnedPlace(move))
            break;
        m_settledPosition = move.pos();
        // Putting the note back is no sign that the window manager gave up.
        if (!m_isApplyingFrame)
            m_refusedPosition.reset();
        windowDidMoveOrResize();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void NoteWindowController::windowDidBecomeKey()
{
    if (!m_note->isCollapsed())
        formatBarView().show();
    applyControlsVisibility();
}

void NoteWindowController::windowDidResignKey()
{
    if (m_formatBar)
        m_formatBar->hide();
    applyControlsVisibility();
    // Leaving a note saves it at once.
    flushPendingSaves();
}

bool NoteWindowController::keepsPinnedPlace(const QMoveEvent &move)
{
    // The window manager was asked not to move a pinned note; one that moves it all the same
    // (with its own modifier drag, say) sees it go back, and nothing is remembered. Its top-left
    // corner stays also when a resize would move it, as window managers that honour the request
    // keep it.
    if (!m_note->isPinned() || !move.spontaneous() || m_isApplyingFrame || isAnimatingFrame()
        || !m_panel->isVisible())
        return false;
    // The window system confirming where the note was put back.
    if (move.pos() == m_settledPosition)
        return true;
    // A window manager that keeps putting it there has its reasons (room for a panel, say):
    // going back again would never end.
    if (move.pos() == m_refusedPosition) {
        m_settledPosition = move.pos();
        m_refusedPosition.reset();
        return true;
    }
    m_refusedPosition = move.pos();
    const bool wasApplying = std::exchange(m_isApplyingFrame, true);
    m_panel->move(m_settledPosition);
    m_isApplyingFrame = wasApplying;
    return true;
}

void NoteWindowController::windowDidMoveOrResize()
{
    // Qt also reports the frame it gives a window that is not on screen yet.
    if (m_isApplyingFrame || !m_panel->isVisible())
        return;
    schedulePlacementSave();
}
