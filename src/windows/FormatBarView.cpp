#include "windows/FormatBarView.h"

#include "windows/NoteBackgroundView.h"
#include "windows/SymbolButton.h"

#include <QEvent>
#include <QHBoxLayout>

namespace {

constexpr qreal formatSymbolSize = 12;

struct FormatAction {
    const char *symbol;
    const char *title;
    const char *slot;
};

const FormatAction formatActions[] = {
    {"bold", QT_TRANSLATE_NOOP("FormatBarView", "Bold"), "formatBold"},
    {"italic", QT_TRANSLATE_NOOP("FormatBarView", "Italic"), "formatItalic"},
    {"strikethrough", QT_TRANSLATE_NOOP("FormatBarView", "Strikethrough"), "formatStrikethrough"},
    {"list.bullet", QT_TRANSLATE_NOOP("FormatBarView", "Bulleted List"), "formatBulletList"},
    {"list.number", QT_TRANSLATE_NOOP("FormatBarView", "Numbered List"), "formatNumberedList"},
    {"checklist", QT_TRANSLATE_NOOP("FormatBarView", "Checklist"), "formatChecklist"},
    {"link", QT_TRANSLATE_NOOP("FormatBarView", "Add Link"), "formatLink"},
};

// Calls the slot when the target has it, as an action sent to a responder that does not
// answer it does nothing.
void send(QObject *target, const char *slot)
{
    if (!target)
        return;
    const QByteArray signature = QByteArray(slot) + "()";
    if (target->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    QMetaObject::invokeMethod(target, slot);
}

} // namespace

FormatBarView::FormatBarView(QObject *target, QWidget *parent)
    : QWidget(parent)
    , m_target(target)
{
    setFixedHeight(stripHeight);
    setAccessibleName(tr("Formatting"));
    auto *stack = new QHBoxLayout(this);
    stack->setContentsMargins(stripMargin, 0, stripMargin, 0);
    stack->setSpacing(buttonSpacing);
    for (const FormatAction &action : formatActions) {
        auto *button = new SymbolButton(this);
        button->setSymbol(QString::fromLatin1(action.symbol), formatSymbolSize, QFont::Medium);
        button->setTitle(tr(action.title));
        button->setFocusPolicy(Qt::NoFocus);
        const char *slot = action.slot;
        connect(button, &QAbstractButton::clicked, this, [this, slot] { send(m_target, slot); });
        stack->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
    }
    stack->addStretch(1);
}

void FormatBarView::setNoteColor(NoteColor color)
{
    m_noteColor = color;
    update();
}

void FormatBarView::paintEvent(QPaintEvent *)
{
    NoteBackgroundView::paintBar(*this, m_noteColor);
}

void FormatBarView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}
