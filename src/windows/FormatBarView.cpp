/*
 * Builds a row of buttons from a fixed table of commands and turns a click into a call by name on
 * a target object. The constructor makes one button per table entry, in table order, and a click
 * runs send(), which asks answers() before invoking the slot. The strip paints its own background
 * from the note colour and the palette, so a change of either asks for a repaint.
 */
#include "windows/FormatBarView.h"

#include "windows/NoteBackgroundView.h"
#include "windows/SymbolButton.h"

#include <QEvent>
#include <QHBoxLayout>

namespace {

constexpr qreal formatSymbolSize = 12;

} // namespace

const QList<FormatBarView::Command> &FormatBarView::commands()
{
    // QT_TRANSLATE_NOOP only marks the titles for extraction; title() translates them on use,
    // under the same FormatBarView context.
    static const QList<Command> all = {
        {"bold", QT_TRANSLATE_NOOP("FormatBarView", "Bold"), "formatBold"},
        {"italic", QT_TRANSLATE_NOOP("FormatBarView", "Italic"), "formatItalic"},
        {"strikethrough", QT_TRANSLATE_NOOP("FormatBarView", "Strikethrough"), "formatStrikethrough"},
        {"list.bullet", QT_TRANSLATE_NOOP("FormatBarView", "Bulleted List"), "formatBulletList"},
        {"list.number", QT_TRANSLATE_NOOP("FormatBarView", "Numbered List"), "formatNumberedList"},
        {"checklist", QT_TRANSLATE_NOOP("FormatBarView", "Checklist"), "formatChecklist"},
        {"link", QT_TRANSLATE_NOOP("FormatBarView", "Add Link"), "formatLink"},
    };
    return all;
}

bool FormatBarView::answers(const QObject *target, const Command &command)
{
    if (!target)
        return false;
    // The meta-object is searched by full signature, so "formatBold" is looked up as
    // "formatBold()"; a method that requires a parameter does not match.
    const QByteArray signature = QByteArray(command.slot) + "()";
    return target->metaObject()->indexOfMethod(signature.constData()) >= 0;
}

void FormatBarView::send(QObject *target, const Command &command)
{
    if (answers(target, command))
        QMetaObject::invokeMethod(target, command.slot);
}

QString FormatBarView::title(const Command &command)
{
    return tr(command.title);
}

FormatBarView::FormatBarView(QObject *target, QWidget *parent)
    : QWidget(parent)
    , m_target(target)
{
    setFixedHeight(stripHeight);
    setAccessibleName(tr("Formatting"));
    auto *stack = new QHBoxLayout(this);
    stack->setContentsMargins(stripMargin, 0, stripMargin, 0);
    stack->setSpacing(buttonSpacing);
    for (const Command &command : commands()) {
        auto *button = new SymbolButton(this);
        button->setSymbol(QString::fromLatin1(command.symbol), formatSymbolSize, QFont::Medium);
        button->setTitle(title(command));
        button->setFocusPolicy(Qt::NoFocus);
        // m_target is read at the click, not captured: once the target is destroyed the QPointer
        // is null and the click does nothing.
        connect(button, &QAbstractButton::clicked, this, [this, command] { send(m_target, command); });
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
