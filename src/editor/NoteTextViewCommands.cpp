// Keyboard commands, the Format and context menus and the actions behind them.
#include "editor/DocumentTextBridge.h"
#include "editor/EditorStyle.h"
#include "editor/NoteTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>

namespace {

// The flag and the key together select the action. Ctrl itself is not stored, because keyCommand()
// lets nothing through without it.
struct KeyCommand {
    bool shift;
    char key;
    void (NoteTextView::*action)();
};

// Ctrl (and Ctrl+Shift) with a key as it reads without modifiers.
const KeyCommand keyCommands[] = {
    {false, 'b', &NoteTextView::formatBold},
    {false, 'i', &NoteTextView::formatItalic},
    {false, 'k', &NoteTextView::formatLink},
    {false, 'v', &NoteTextView::pastePlainText},
    {false, 'c', &NoteTextView::copySelection},
    {false, 'x', &NoteTextView::cut},
    {false, 'a', &NoteTextView::selectAll},
    {false, 'z', &NoteTextView::undo},
    {true, 'x', &NoteTextView::formatStrikethrough},
    {true, '7', &NoteTextView::formatNumberedList},
    {true, '8', &NoteTextView::formatBulletList},
    {true, 'l', &NoteTextView::formatChecklist},
    {true, 'u', &NoteTextView::formatToggleChecked},
    {true, 'v', &NoteTextView::pasteKeepingFormatting},
    {true, 'z', &NoteTextView::redo},
};

// The key as it reads without Shift: letters and digits, and the shifted digits of the usual
// layouts, for which Qt reports the symbol.
char unshiftedKey(int key)
{
    // Letter codes run in one block and are the same with and without Shift, so Key_X minus Key_A
    // is 23 and gives 'x'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return char('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return char('0' + (key - Qt::Key_0));
    // On a US layout Ctrl+Shift+7 arrives as Key_Ampersand; read as '7' it finds the numbered list
    // row. Only 7 and 8 need this, being the only digits in the table.
    switch (key) {
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_Asterisk:
        return '8';
    default:
        // No row has the key 0, so an unknown key matches nothing.
        return 0;
    }
}

// The result points into the static table and stays valid; null means that the chord is no command
// of the editor.
const KeyCommand *keyCommand(const QKeyEvent &event)
{
    // Other flags, such as the one for keypad keys, are masked out so that they can't spoil the
    // exact comparison below.
    const Qt::KeyboardModifiers modifiers
        = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // An extra Alt or Meta rules the chord out. Ctrl+Alt must stay free because Windows reports
    // AltGr that way, and AltGr types characters.
    if (modifiers != Qt::ControlModifier && modifiers != (Qt::ControlModifier | Qt::ShiftModifier))
        return nullptr;
    const bool shift = modifiers & Qt::ShiftModifier;
    const char key = unshiftedKey(event.key());
    for (const KeyCommand &command : keyCommands) {
        // Shift has to match too: it alone tells undo (Ctrl+Z) from redo (Ctrl+Shift+Z), and cut
        // from strikethrough.
        if (command.shift == shift && command.key == key)
            return &command;
    }
    return nullptr;
}

// A row without a title stands for a separator. The slot is a name looked up at run time, so a
// misspelt one still compiles and the item then does nothing.
struct FormatItem {
    const char *title;
    QKeyCombination shortcut;
    const char *slot;
};

// The shortcuts repeat the chords of keyCommands for the same actions. Change both tables
// together, or the menu shows a chord that the editor doesn't act on. The titles are only marked
// for translation here; makeFormatMenu() translates them.
const FormatItem formatItems[] = {
    {QT_TRANSLATE_NOOP("NoteTextView", "Bold"), Qt::CTRL | Qt::Key_B, "formatBold"},
    {QT_TRANSLATE_NOOP("NoteTextView", "Italic"), Qt::CTRL | Qt::Key_I, "formatItalic"},
    {QT_TRANSLATE_NOOP("NoteTextView", "Strikethrough"), Qt::CTRL | Qt::SHIFT | Qt::Key_X,
        "formatStrikethrough"},
    {nullptr, {}, nullptr},
    {QT_TRANSLATE_NOOP("NoteTextView", "Bulleted List"), Qt::CTRL | Qt::SHIFT | Qt::Key_8,
        "formatBulletList"},
    {QT_TRANSLATE_NOOP("NoteTextView", "Numbered List"), Qt::CTRL | Qt::SHIFT | Qt::Key_7,
        "formatNumberedList"},
    {QT_TRANSLATE_NOOP("NoteTextView", "Checklist"), Qt::CTRL | Qt::SHIFT | Qt::Key_L, "formatChecklist"},
    {QT_TRANSLATE_NOOP("NoteTextView", "Mark as Done or Not Done"), Qt::CTRL | Qt::SHIFT | Qt::Key_U,
        "formatToggleChecked"},
    {nullptr, {}, nullptr},
    {QT_TRANSLATE_NOOP("NoteTextView", "Add Link\u2026"), Qt::CTRL | Qt::Key_K, "formatLink"},
};

// The focused widget, or the nearest of its parents, that has the slot: where an item without a
// target goes.
QObject *receiverOf(const QByteArray &slot)
{
    // indexOfMethod() wants the full signature, "formatBold()", while invokeMethod() later takes
    // the bare name.
    const QByteArray signature = slot + "()";
    for (QObject *receiver = QApplication::focusWidget(); receiver; receiver = receiver->parent()) {
        if (receiver->metaObject()->indexOfMethod(signature.constData()) >= 0)
            return receiver;
    }
    // Reached when nothing has the focus or no parent has the slot; the menu item then does
    // nothing.
    return nullptr;
}

} // namespace

// Keys ---------------------------------------------------------------------------------------

bool NoteTextView::handleKeyEquivalent(QKeyEvent *event)
{
    const KeyCommand *command = keyCommand(*event);
    if (!command)
        return false;
    (this->*command->action)();
    // True says that the chord was a command, not that the text changed: marking as done outside a
    // checklist changes nothing and still ends here.
    return true;
}

// Looks the chord up without running it, so that event() can claim it before the key press itself
// arrives.
bool NoteTextView::isKeyEquivalent(const QKeyEvent &event)
{
    return keyCommand(event);
}

bool NoteTextView::event(QEvent *event)
{
    // Keys pressed while a paste goes in act once it is in, in the order they came.
    if (isPasting() && (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)) {
        // The caller's event is gone once this function returns, so a copy is queued. The shared
        // pointer lets the closure be copied and frees the event with its last copy.
        const std::shared_ptr<QEvent> later(event->clone());
        // Sending it again leads back through this function: if another paste is going on by then,
        // the event is queued once more.
        m_afterPaste.append([this, later] { QCoreApplication::sendEvent(this, later.get()); });
        // An ignored key press would go on to the parent widget and act there at once.
        event->accept();
        return true;
    }
    // The editor's own commands come before any shortcut of its window using the same keys.
    if (event->type() == QEvent::ShortcutOverride && isKeyEquivalent(*static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the chord as an ordinary key press instead of
        // firing a shortcut. During a paste this still happens at once, and it is the key press
        // after it that waits.
        event->accept();
        return true;
    }
    return QTextEdit::event(event);
}

// Actions ------------------------------------------------------------------------------------

void NoteTextView::formatBold()
{
    // This and the other format actions take no parameters, because the key table calls them
    // through a member pointer and the Format menu by name. Renaming one means changing both
    // tables.
    toggleInlineStyle(InlineStyle::bold());
}

void NoteTextView::formatItalic()
{
    toggleInlineStyle(InlineStyle::italic());
}

void NoteTextView::formatStrikethrough()
{
    toggleInlineStyle(InlineStyle::strikethrough());
}

void NoteTextView::formatBulletList()
{
    toggleBlockKind(BlockKind::bullet);
}

void NoteTextView::formatNumberedList()
{
    toggleBlockKind(BlockKind::numbered);
}

void NoteTextView::formatChecklist()
{
    toggleBlockKind(BlockKind::checklist);
}

void NoteTextView::formatToggleChecked()
{
    toggleCheckedInSelection();
}

void NoteTextView::formatLink()
{
    requestLink();
}

// The start is the lower end whichever way the selection was made: anchor 9 and caret 4 give
// location 4, length 5. A bare caret gives length 0.
TextRange NoteTextView::selectedRange() const
{
    const QTextCursor selection = textCursor();
    return {selection.selectionStart(), selection.selectionEnd() - selection.selectionStart()};
}

void NoteTextView::toggleInlineStyle(InlineStyle style)
{
    const TextRange range = selectedRange();
    if (range.length == 0) {
        const QTextCharFormat typing = currentCharFormat();
        // The exclusive or flips this one style and keeps the rest: bold italic typing becomes
        // italic when bold is toggled. No text changes, only what is typed next.
        const InlineStyle toggled {EditorStyle::inlineStyle(typing).rawValue ^ style.rawValue};
        setCurrentCharFormat(EditorStyle::restyled(typing, toggled));
        return;
    }
    // One run without the style makes this false, so a mixed selection first gets the style
    // throughout and loses it only on the next toggle.
    bool hasStyle = true;
    for (const Block &block : selectedBlocks()) {
        for (const TextRun &run : block.runs)
            hasStyle = hasStyle && run.style.contains(style);
    }
    edit(EditKind::other, [&] {
        // Each run is changed from its own style, so italic words in the selection stay italic
        // when bold is toggled.
        restyleRange(range.location, range.end(),
            [&](InlineStyle run) { return hasStyle ? run.subtracting(style) : run.united(style); });
    });
}

void NoteTextView::toggleBlockKind(BlockKind kind)
{
    const QList<ParagraphInfo> touched = paragraphs(selectedRange());
    const bool allOfKind = std::all_of(
        touched.begin(), touched.end(), [kind](const ParagraphInfo &p) { return p.block.kind() == kind; });
    updateBlocks(touched, BlockTransforms::toggleKind(kind, allOfKind));
}

void NoteTextView::toggleCheckedInSelection()
{
    QList<ParagraphInfo> items = paragraphs(selectedRange());
    // Lines of other kinds in the selection neither count towards the state nor get changed.
    items.removeIf([](const ParagraphInfo &p) { return p.block.kind() != BlockKind::checklist; });
    if (items.isEmpty())
        return;
    const bool allChecked
        = std::all_of(items.begin(), items.end(), [](const ParagraphInfo &p) { return p.block.isChecked(); });
    updateBlocks(items, BlockTransforms::setDone(allChecked));
}

void NoteTextView::requestLink()
{
    TextRange range = selectedRange();
    std::optional<QString> address;
    // The character after the caret, unless that is the end of its line: a cursor at the start
    // of the next line would read that line's first character.
    const QTextBlock caretBlock = document()->findBlock(range.location);
    // A block's length counts its closing separator. "abc" at position 10 has length 4, so carets
    // 10 to 12 have a character after them and 13 is the end of the line.
    if (range.location < caretBlock.position() + caretBlock.length() - 1) {
        QTextCursor at(document());
        // A cursor reports the format of the character before it, hence one step past the caret to
        // read the character after it.
        at.setPosition(range.location + 1);
        address = EditorStyle::link(at.charFormat());
    }
    if (address && range.length == 0) {
        // The caret in a link stands for the whole link.
        for (QTextBlock::iterator it = caretBlock.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() <= range.location
                && range.location < fragment.position() + fragment.length()) {
                // With one link in fragments 5–9, 9–13 and 13–18 and the caret at 10, this starts
                // as 9–13; the walk back moves the start to 5, the walk forward the end to 18.
                int start = fragment.position();
                int end = start + fragment.length();
                // Neighbouring fragments of the same link (in other styles) belong to it.
                for (QTextBlock::iterator back = it; back != caretBlock.begin();) {
                    --back;
                    if (EditorStyle::link(back.fragment().charFormat()) != address)
                        break;
                    start = back.fragment().position();
                }
                for (QTextBlock::iterator next = it; !(++next).atEnd();) {
                    if (EditorStyle::link(next.fragment().charFormat()) != address)
                        break;
                    end = next.fragment().position() + next.fragment().length();
                }
                range = {start, end - start};
                break;
            }
        }
        // applyLink() works on the current selection, so selecting the whole link lets it replace
        // or remove all of it.
        selectRange(range);
    }
    QTextCursor from(document());
    from.setPosition(range.location);
    QTextCursor to(document());
    to.setPosition(range.end());
    // For a selection over several lines the rectangle spans from the line of its start to the
    // line of its end.
    QRect anchor = cursorRect(from).united(cursorRect(to));
    anchor.setWidth(std::max(anchor.width(), 2));
    if (onRequestLink)
        onRequestLink(address, anchor);
}

void NoteTextView::selectRange(TextRange range)
{
    QTextCursor cursor(document());
    cursor.setPosition(range.location);
    cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

// The context menu's actions hold an id and look the paragraph up when triggered. If it is gone by
// then, nothing happens.
void NoteTextView::contextToggleChecked(QUuid blockID)
{
    if (const std::optional<ParagraphInfo> item = paragraph(blockID))
        updateBlocks({*item}, BlockTransforms::toggleDone());
}

void NoteTextView::contextSetDueDate(QUuid blockID)
{
    const std::optional<ParagraphInfo> item = paragraph(blockID);
    if (!item || !onRequestDueDate)
        return;
    // The editor for the date is anchored to the badge if there is one, else to the item's line,
    // else to the whole viewport.
    std::optional<QRectF> anchor = dueBadgeRect(*item);
    if (!anchor)
        anchor = lineFragmentRect(*item);
    onRequestDueDate(blockID, item->block.dueDate(), anchor ? anchor->toAlignedRect() : viewport()->rect());
}

void NoteTextView::contextRemoveDueDate(QUuid blockID)
{
    if (const std::optional<ParagraphInfo> item = paragraph(blockID))
        setDueDate(std::nullopt, {*item});
}

// Menus --------------------------------------------------------------------------------------

QMenu *NoteTextView::makeFormatMenu(NoteTextView *target, QWidget *parent)
{
    auto *menu = new QMenu(tr("Format"), parent);
    for (const FormatItem &item : formatItems) {
        // Separator rows have no slot or shortcut either, so they must be dealt with before those
        // are read.
        if (!item.title) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(tr(item.title));
        action->setObjectName(QLatin1String(item.slot));
        // While the note has the focus, event() claims these chords first, so a key press doesn't
        // run the action twice.
        action->setShortcut(QKeySequence(item.shortcut));
        const QByteArray slot(item.slot);
        // The pointer turns null when the view is destroyed. The separate flag keeps that case
        // apart from a menu made without a target; otherwise the command of a dead view would go
        // to whatever has the focus.
        const QPointer<NoteTextView> receiver(target);
        const bool targeted = target != nullptr;
        connect(action, &QAction::triggered, menu, [slot, receiver, targeted] {
            if (QObject *to = targeted ? receiver.data() : receiverOf(slot))
                QMetaObject::invokeMethod(to, slot.constData());
        });
    }
    return menu;
}

QMenu *NoteTextView::contextMenu(const QPoint &position)
{
    QMenu *menu = createContextMenu(position);
    QList<QAction *> items;
    const auto addItem = [&](const QString &title, auto action) {
        auto *item = new QAction(title, menu);
        connect(item, &QAction::triggered, this, action);
        items.append(item);
    };
    const auto addSeparator = [&] {
        // Made by hand rather than with addSeparator(), which would append to the menu at once;
        // the whole list is inserted in one place below.
        items.append(new QAction(menu));
        items.last()->setSeparator(true);
    };
    // The item is found by height alone, so a click beside its text counts as well.
    if (const std::optional<ParagraphInfo> item = paragraphAtY(position.y());
        item && item->block.kind() == BlockKind::checklist) {
        // The actions run after this scope has ended, so they capture a copy of the id and not the
        // item.
        const QUuid id = item->block.id();
        const bool hasDueDate = item->block.dueDate().has_value();
        addItem(item->block.isChecked() ? tr("Mark as Not Done") : tr("Mark as Done"),
            [this, id] { contextToggleChecked(id); });
        addItem(hasDueDate ? tr("Change Due Date\u2026") : tr("Set Due Date\u2026"),
            [this, id] { contextSetDueDate(id); });
        if (hasDueDate)
            addItem(tr("Remove Due Date"), [this, id] { contextRemoveDueDate(id); });
        addSeparator();
    }
    // Bound to this view, the submenu acts here wherever the focus is. As a child of the menu it
    // is deleted with it.
    items.append(makeFormatMenu(this, menu)->menuAction());
    addSeparator();
    // Spelling corrections stay first: they are about the word under the pointer.
    const QList<QAction *> existing = menu->actions();
    QAction *before = nullptr;
    for (QAction *action : existing) {
        if (action->objectName().startsWith(QLatin1String("edit-"))) {
            before = action;
            break;
        }
    }
    // With two corrections, a separator and then the first "edit-" action, the new items land
    // right after that separator. Without an "edit-" action they go to the top, and in an empty
    // menu the null position appends them.
    menu->insertActions(before ? before : existing.value(0), items);
    return menu;
}
