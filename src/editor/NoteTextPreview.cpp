#include "editor/NoteTextPreview.h"

#include "editor/DocumentTextBridge.h"
#include "editor/EditorStyle.h"
#include "editor/LongWordWrapping.h"
#include "editor/NoteTextGeometry.h"
#include "editor/NoteTextView.h"
#include "platform/spelling/EnchantSpellChecker.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>
#include <utility>

NoteTextPreview::NoteTextPreview(QWidget *parent)
    : QWidget(parent)
    , m_pending(NoteDocument {})
{
    // Focus as the editor takes it, so that the window's keyboard finds the note's text.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setCursor(Qt::IBeamCursor);
    setAccessibleName(NoteTextView::tr("Note text"));
    m_spellingPass.setSingleShot(true);
    m_spellingPass.setInterval(0);
    connect(&m_spellingPass, &QTimer::timeout, this, &NoteTextPreview::checkVisibleSpelling);
    setSpellChecker(&EnchantSpellChecker::shared());
}

NoteTextPreview::~NoteTextPreview() = default;

void NoteTextPreview::load(const NoteDocument &document)
{
    m_pending = document;
    if (m_spellChecker)
        m_spellingPass.start();
    // Off screen the text waits to be drawn or asked about: windows made many at once are laid
    // out after the last is mapped, as they are drawn.
    if (!isVisible())
        return;
    layOut();
    update();
}

void NoteTextPreview::layOut()
{
    if (!m_pending)
        return;
    // The drawing shows the start of the text, however long the text: an editor, which scrolls,
    // takes the place of one that does not fit.
    const NoteDocument document = *std::exchange(m_pending, std::nullopt);
    const QList<Block> shown = DocumentTextBridge::editorBlocks(DocumentTextBridge::leadingBlocks(
        document.blocks, NoteTextView::shownAtOnce, NoteTextView::paragraphsAtOnce, &m_isWhole));
    m_text.reset(NoteTextView::makeDocument(shown, appearanceOf(palette()), nullptr));
    QTextOption option = m_text->defaultTextOption();
    option.setWrapMode(LongWordWrapping::wrapMode(shown));
    m_text->setDefaultTextOption(option);
    m_text->setPageSize(QSizeF(width(), -1));
}

const QTextDocument &NoteTextPreview::text()
{
    layOut();
    return *m_text;
}

bool NoteTextPreview::fits()
{
    return m_isWhole && text().documentLayout()->documentSize().height() <= height();
}

void NoteTextPreview::setSpellChecker(SpellChecker *checker)
{
    if (m_spellChecker == checker)
        return;
    if (m_spellChecker)
        disconnect(m_spellChecker, nullptr, this, nullptr);
    m_spellChecker = checker;
    ++m_spellingGeneration;
    if (checker) {
        connect(checker, &SpellChecker::dictionaryChanged, this, [this] {
            ++m_spellingGeneration;
            m_spellingPass.start();
        });
        m_spellingPass.start();
    }
}

void NoteTextPreview::checkVisibleSpelling()
{
    // A text not laid out yet, or in a window that holds back its drawing while others come on
    // screen, has its words checked as it is drawn: checking them now, and opening the
    // dictionary for it, would hold up the windows still to come.
    m_spellingAwaitsDrawing = m_pending || !updatesEnabled();
    if (!m_spellingAwaitsDrawing && markVisibleSpelling())
        update();
}

bool NoteTextPreview::markVisibleSpelling()
{
    const Appearance appearance = appearanceOf(palette());
    const NoteTextGeometry geometry(text(), {}, width());
    bool marked = false;
    for (const QTextBlock &block : geometry.blocks(rect())) {
        if (NoteTextView::decorate(
                block, appearance, NoteTextView::Spelling::check, m_spellChecker, m_spellingGeneration)) {
            m_text->markContentsDirty(block.position(), block.length());
            marked = true;
        }
    }
    return marked;
}

// The decorations follow the desktop's appearance.
void NoteTextPreview::redecorate()
{
    // A text still to be laid out takes the new appearance then.
    if (m_pending)
        return;
    const Appearance appearance = appearanceOf(palette());
    for (QTextBlock block = m_text->firstBlock(); block.isValid(); block = block.next())
        NoteTextView::decorate(
            block, appearance, NoteTextView::Spelling::cachedOnly, m_spellChecker, m_spellingGeneration);
    m_text->markContentsDirty(0, m_text->characterCount());
    update();
}

namespace {

// Sends the editor's widget the event `made` makes for it; false when there is none.
template <typename Make> bool handOn(QWidget *target, Make made)
{
    if (!target)
        return false;
    auto handed = made(*target);
    QCoreApplication::sendEvent(target, &handed);
    return true;
}

} // namespace

bool NoteTextPreview::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::FocusIn:
    case QEvent::DragEnter:
        // The editor comes under the pointer or takes the focus; a drag moves on to it.
        editorWidget(event->type() == QEvent::Enter ? Reach::passing : Reach::acting);
        return QWidget::event(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const Reach reach = mouse->type() == QEvent::MouseMove ? Reach::passing : Reach::acting;
        return handOn(editorWidget(reach), [mouse](const QWidget &target) {
            return QMouseEvent(mouse->type(), target.mapFromGlobal(mouse->globalPosition()),
                mouse->scenePosition(), mouse->globalPosition(), mouse->button(), mouse->buttons(),
                mouse->modifiers(), mouse->pointingDevice());
        }) || QWidget::event(event);
    }
    case QEvent::Wheel: {
        // Only the editor scrolls.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        return handOn(editorWidget(), [wheel](const QWidget &target) {
            return QWheelEvent(target.mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
        }) || QWidget::event(event);
    }
    case QEvent::ContextMenu: {
        const auto *menu = static_cast<QContextMenuEvent *>(event);
        return handOn(editorWidget(), [menu](const QWidget &target) {
            return QContextMenuEvent(menu->reason(), target.mapFromGlobal(menu->globalPos()),
                menu->globalPos(), menu->modifiers());
        }) || QWidget::event(event);
    }
    default:
        return QWidget::event(event);
    }
}

QWidget *NoteTextPreview::editorWidget(Reach reach) const
{
    return onNeedEditor ? onNeedEditor(reach) : nullptr;
}

void NoteTextPreview::paintEvent(QPaintEvent *event)
{
    const QTextDocument &shown = text();
    if (std::exchange(m_spellingAwaitsDrawing, false) && m_spellChecker)
        markVisibleSpelling();
    QPainter painter(this);
    painter.setClipRect(event->rect());
    const Appearance appearance = appearanceOf(palette());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, EditorStyle::textColor().resolved(appearance));
    context.clip = event->rect();
    shown.documentLayout()->draw(&painter, context);
    NoteTextGeometry(shown, {}, width()).drawMarkers(painter, event->rect(), appearance);
}

void NoteTextPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_pending && m_text->pageSize().width() != width())
        m_text->setPageSize(QSizeF(width(), -1));
    if (m_spellChecker)
        m_spellingPass.start();
}

void NoteTextPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        redecorate();
}
