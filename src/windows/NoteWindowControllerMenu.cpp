// The note menu of a window and its actions: built afresh from the note's state each time it
// opens, so it never shows a stale mark.

#include "editor/NoteTextView.h"
#include "model/Note.h"
#include "model/NoteStore.h"
#include "windows/NoteWindowController.h"
#include "windows/NoteWindowManager.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// In points, the painter's unit here. The inset of half a point keeps the smoothed edge of the
// circle inside the image instead of cutting it off.
constexpr qreal swatchSide = 12;
constexpr qreal swatchInset = 0.5;
// The opacities on offer. A note whose rounded opacity is not in this list gets no mark in the
// submenu.
constexpr int opacityPercentages[] = {100, 90, 80, 70, 60, 50, 40};

// The swatch, with a tick on it for the item that is on: the style draws a checked item's icon in
// the place of its check mark.
QIcon swatch(NoteColor color)
{
    // Drawn at twice its size in points, so that it stays crisp on a scaled display.
    constexpr qreal scale = 2;
    const QColor accent = accentColor(color);
    const auto draw = [&](bool ticked) {
        // The image is 24 by 24 pixels with a pixel ratio of 2, so the painter below works in
        // coordinates from 0 to 12.
        QImage image(QSize(swatchSide * scale, swatchSide * scale), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        const QRectF box(0, 0, swatchSide, swatchSide);
        painter.drawEllipse(box.adjusted(swatchInset, swatchInset, -swatchInset, -swatchInset));
        if (ticked) {
            // Dark on the light accents, white on the others.
            const QColor tick = qGray(accent.rgb()) > 170 ? QColor(26, 26, 26) : QColor(Qt::white);
            // With a box of 12 the tick runs from (3.2, 6.2) down to (5.2, 8.6) and up to (9,
            // 3.6); y grows downwards here.
            QPainterPath path;
            path.moveTo(box.left() + 3.2, box.center().y() + 0.2);
            path.lineTo(box.left() + 5.2, box.bottom() - 3.4);
            path.lineTo(box.right() - 3, box.top() + 3.6);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(tick, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(path);
        }
        // The painter is still alive in this scope, so it is ended before the image is read for
        // the pixmap.
        painter.end();
        return QPixmap::fromImage(image);
    };
    QIcon icon;
    icon.addPixmap(draw(false), QIcon::Normal, QIcon::Off);
    icon.addPixmap(draw(true), QIcon::Normal, QIcon::On);
    return icon;
}

// Without a value for `checked` the item is a plain command; with false it is checkable but off.
QAction *addItem(QMenu &menu, const QString &title, std::optional<bool> checked = std::nullopt)
{
    QAction *action = menu.addAction(title);
    if (checked) {
        action->setCheckable(true);
        action->setChecked(*checked);
    }
    return action;
}

// A submenu of choices of which one (or none) is current, shown as such.
QMenu *addChoices(QMenu &menu, const QString &title)
{
    QMenu *choices = menu.addMenu(title);
    // The group is a child of the submenu: it goes away with it, and addChoice() finds it there.
    // Groups are exclusive by default, so ticking one choice clears the others.
    new QActionGroup(choices);
    return choices;
}

// Works only on a submenu made by addChoices(), as the group is looked up among its children and
// used without a test.
QAction *addChoice(QMenu &choices, const QString &title, bool current)
{
    QAction *choice = addItem(choices, title, current);
    choices.findChild<QActionGroup *>()->addAction(choice);
    return choice;
}

} // namespace

// The menu has no parent, so the caller owns it. The marks are read from the note once, here: a
// menu kept open or reused does not follow later changes.
QMenu *NoteWindowController::makeNoteMenu()
{
    auto *menu = new QMenu;
    // Tool tips explain what click-through means and how to get out of it.
    menu->setToolTipsVisible(true);
    const QPointer<NoteWindowController> self(this);
    const auto connectAction = [&](QAction *action, auto method) {
        // Captures by value, as the slot runs long after this function has returned. The action is
        // handed on so that one handler can serve a whole submenu and read its choice from the
        // action's data.
        connect(action, &QAction::triggered, this, [self, action, method] {
            if (self)
                method(*self, *action);
        });
    };

    QMenu *colors = addChoices(*menu, tr("Color"));
    const NoteColor current = m_note->color();
    for (const NoteColor color : allNoteColors) {
        QAction *item = addChoice(*colors, displayName(color), color == current);
        item->setIcon(swatch(color));
        // pickColor() turns this raw value back into a colour, and takes nothing but a string.
        item->setData(rawValue(color));
        connectAction(item, [](NoteWindowController &c, QAction &a) { c.pickColor(a.data()); });
    }

    QMenu *opacities = addChoices(*menu, tr("Opacity"));
    // Rounded, so that a product such as 69.999 still matches 70. An opacity of 0.85 gives 85,
    // which is not offered, and no item is ticked.
    const long shownPercent = std::lround(m_note->opacity() * 100);
    for (const int percent : opacityPercentages) {
        QAction *item = addChoice(*opacities, QStringLiteral("%1%").arg(percent), percent == shownPercent);
        item->setData(percent);
        connectAction(item, [](NoteWindowController &c, QAction &a) { c.pickOpacity(a.data().toInt()); });
    }

    QMenu *format = NoteTextView::makeFormatMenu(&textView(), menu);
    menu->addMenu(format);
    format->menuAction()->setEnabled(!m_note->isCollapsed());
    menu->addSeparator();

    connectAction(addItem(*menu, m_note->isCollapsed() ? tr("Expand") : tr("Collapse to Title")),
        [](NoteWindowController &c, QAction &) { c.toggleCollapsedAction(); });
    connectAction(addItem(*menu, tr("Pin in Place"), m_note->isPinned()),
        [](NoteWindowController &c, QAction &) { c.togglePinned(); });
    QAction *clickThrough = addItem(*menu, tr("Click-Through"), m_note->isClickThrough());
    clickThrough->setToolTip(
        tr("Clicks pass through this note to the app behind it. Turn it off from the tray icon."));
    connectAction(clickThrough, [](NoteWindowController &c, QAction &) { c.toggleClickThrough(); });

    // The menu is passed as the parent of the actions, so they are freed with it. An empty list
    // leaves out the separator too.
    const QList<QAction *> integration = m_manager.integrationMenuProvider()(*m_note, menu);
    if (!integration.isEmpty()) {
        menu->addSeparator();
        menu->addActions(integration);
    }
    menu->addSeparator();
    connectAction(
        addItem(*menu, tr("Delete Note")), [](NoteWindowController &c, QAction &) { c.deleteAction(); });
    return menu;
}

void NoteWindowController::pickColor(const QVariant &representedObject)
{
    // Data that is not a string, or that names no known colour, changes nothing.
    if (representedObject.typeId() != QMetaType::QString)
        return;
    if (const std::optional<NoteColor> color = noteColorFromRawValue(representedObject.toString()))
        m_manager.store().setColor(*color, *m_note, ChangeOrigin::app, Timestamp::now());
}

void NoteWindowController::pickOpacity(int percent)
{
    const double value = std::clamp(percent / 100.0, minimumOpacity, maximumOpacity);
    // Picking the opacity the note already has must not count as an edit: the modification time
    // stays and nothing is saved. The tolerance absorbs floating-point differences.
    if (std::abs(value - m_note->opacity()) <= 0.001)
        return;
    m_note->setOpacity(value);
    m_note->setModifiedAt(Timestamp::now());
    NoteStore &store = m_manager.store();
    store.save();
    store.reload();
    // Published last, with the note already changed and saved: NoteWindowManager::handle() answers
    // a content event by applying the window's appearance, and reloads the note as well because
    // the origin is not the editor.
    store.publish(m_note->id(), StoreEvent::Kind::content, ChangeOrigin::app);
}

void NoteWindowController::toggleCollapsedAction()
{
    setCollapsed(!m_note->isCollapsed());
}

void NoteWindowController::togglePinned()
{
    m_note->setPinned(!m_note->isPinned());
    saveLocalState();
}

void NoteWindowController::toggleClickThrough()
{
    m_note->setClickThrough(!m_note->isClickThrough());
    saveLocalState();
}

void NoteWindowController::deleteAction()
{
    // The trashed event leads to closeWindow(), which only queues the destruction of this
    // controller, so it still exists when the call returns into the menu action.
    m_manager.deleteNote(*m_note);
}
