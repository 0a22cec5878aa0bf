/*
 * Builds the popover's main page once and keeps it in step with the note store, the settings, the
 * update state and the privacy check through their signals. A new search text or a change to the
 * notes runs refreshResults(), which refills the list model, puts the selection back by note id
 * and picks the list or the empty state. The selected note is kept in m_selection and the list's
 * current row follows it; m_changingRows stops the list's signals from writing back meanwhile. The
 * Recently Deleted page is made when asked for and discarded on the way back.
 */
#include "tray/PopoverView.h"

#include "editor/OverlayScroller.h"
#include "privacy/PrivacyCheckModel.h"
#include "settings/HotkeyShortcuts.h"
#include "shell/AppSettings.h"
#include "shell/TextColor.h"
#include "shell/UpdateController.h"
#include "tray/BringInMenu.h"
#include "tray/FlatButton.h"
#include "tray/NoteListModel.h"
#include "tray/NoteListView.h"
#include "tray/NoteRow.h"
#include "tray/PopoverBanner.h"
#include "tray/PopoverStyle.h"
#include "tray/RecentlyDeletedView.h"
#include "tray/ToggleSwitch.h"
#include "tray/TrayHost.h"
#include "windows/NoteWindowManager.h"
#include "windows/RingedToolButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qreal newNotePointSize = 15;
constexpr qreal emptyStatePointSize = 26;
constexpr qreal rowSymbolPointSize = 13;
constexpr qreal footerPointSize = 14;

// The page numbers of m_listOrEmpty. makeListArea() inserts the pages at these positions and
// refreshEmptyState() switches by them, so both rely on the list coming first.
enum ListOrEmpty { listShown, emptyShown };

// The icon is drawn once, in the parent's button text colour at that moment. The title serves as
// tool tip and as accessible name; a caller that needs the two to differ sets one of them again
// afterwards.
QToolButton *symbolButton(const QString &symbol, qreal pointSize, const QString &title, QWidget *parent)
{
    auto *button = new RingedToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(
        PopoverStyle::symbolIcon(symbol, pointSize, parent->palette().color(QPalette::ButtonText)));
    const int side = PopoverStyle::symbolSide(pointSize);
    button->setIconSize(QSize(side, side));
    button->setToolTip(title);
    button->setAccessibleName(title);
    return button;
}

QLabel *symbolLabel(const QString &symbol, qreal pointSize, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const int side = PopoverStyle::symbolSide(pointSize);
    label->setPixmap(PopoverStyle::symbolIcon(symbol, pointSize, color).pixmap(side, side));
    label->setFixedSize(side, side);
    return label;
}

} // namespace

PopoverView::PopoverView(NoteStore &store, AppSettings &settings, TrayHost &controller,
    StatusItemController *statusItem, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
    , m_controller(controller)
    , m_statusItem(statusItem)
    , m_model(new NoteListModel(this))
{
    setObjectName(QStringLiteral("PopoverView"));
    setFixedSize(contentSize);
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    // Creates the widgets that the refresh functions write to, so it runs before any of them is
    // connected or called. It needs m_model in turn, which the initialiser list has made by then.
    m_mainPage = makeMainPage();
    m_pages->addWidget(m_mainPage);

    connect(&m_store, &NoteStore::notesChanged, this, &PopoverView::refreshResults);
    connect(&m_store, &NoteStore::deletedNotesChanged, this, &PopoverView::refreshDeletedCount);
    connect(&m_store, &NoteStore::storeEvent, this, [this](const StoreEvent &event) {
        // Refilled first, so the model already holds the current search result when it is told
        // which note the event is about.
        refreshResults();
        m_model->noteChanged(event.noteID);
        if (event.kind == StoreEvent::Kind::localState)
            refreshSwitches();
    });
    connect(&m_settings, &AppSettings::notesHiddenChanged, this, &PopoverView::refreshNotesHidden);
    connect(&m_settings, &AppSettings::clickThroughAllChanged, this, &PopoverView::refreshSwitches);
    connect(&m_settings, &AppSettings::hideFromScreenSharingChanged, this, &PopoverView::refreshSwitches);
    connect(&m_controller.updates(), &UpdateController::updateIsWaitingChanged, this,
        &PopoverView::refreshBanners);
    connect(&m_controller.privacyCheck(), &PrivacyCheckModel::warnsThatNotesShowChanged, this,
        &PopoverView::refreshBanners);

    // The signals above report changes only, so the state the popover starts with is read here
    // once.
    refreshResults();
    refreshNotesHidden();
    refreshSwitches();
    refreshBanners();
    refreshDeletedCount();
}

PopoverView::~PopoverView() = default;

QWidget *PopoverView::makeMainPage()
{
    auto *page = new QWidget(this);
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeHeader(page));

    m_updateBanner = new PopoverBanner(QStringLiteral("arrow.down.circle.fill"), PopoverStyle::blue(),
        tr("A new version of Lumivane is ready."), tr("Install…"), page);
    m_updateBanner->setObjectName(QStringLiteral("updateBanner"));
    connect(m_updateBanner, &PopoverBanner::buttonClicked, this, &PopoverView::installUpdate);
    stack->addWidget(m_updateBanner);
    m_privacyBanner
        = new PopoverBanner(QStringLiteral("exclamationmark.triangle.fill"), PopoverStyle::orange(),
            tr("On this computer, notes can be seen when the whole screen is shared. Hide them first."),
            tr("Hide All"), page);
    m_privacyBanner->setObjectName(QStringLiteral("privacyBanner"));
    connect(m_privacyBanner, &PopoverBanner::buttonClicked, this, &PopoverView::toggleNotesHidden);
    stack->addWidget(m_privacyBanner);

    stack->addWidget(PopoverStyle::divider(page));
    // The only part with a stretch factor: in a popover of fixed size, the list gives up height
    // when a banner appears and gets it back when the banner is hidden.
    stack->addWidget(makeListArea(page), 1);
    stack->addWidget(PopoverStyle::divider(page));
    stack->addWidget(makeSwitches(page));
    stack->addWidget(PopoverStyle::divider(page));
    stack->addWidget(makeFooter(page));
    return page;
}

QWidget *PopoverView::makeHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);

    auto *capsule = new QFrame(header);
    capsule->setObjectName(QStringLiteral("searchCapsule"));
    const QColor fill = PopoverStyle::fieldFill(palette());
    // The selector names the capsule alone. Without it, the fill and the round corners would be
    // passed on to the widgets inside as well.
    capsule->setStyleSheet(
        QStringLiteral("#searchCapsule { background: rgba(%1, %2, %3, %4); border-radius: 7px; }")
            .arg(fill.red())
            .arg(fill.green())
            .arg(fill.blue())
            .arg(fill.alphaF()));
    auto *inside = new QHBoxLayout(capsule);
    inside->setContentsMargins(8, 6, 8, 6);
    inside->setSpacing(5);
    inside->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), rowSymbolPointSize,
        PopoverStyle::secondaryColor(palette()), capsule));
    m_search = new QLineEdit(capsule);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setFrame(false);
    // Lets the capsule's fill show through, so the field and its symbols look like one piece.
    m_search->setStyleSheet(QStringLiteral("background: transparent;"));
    m_search->setPlaceholderText(tr("Search notes"));
    m_search->setAccessibleName(tr("Search notes"));
    // Brings the field's key presses to eventFilter(), where Down moves on into the list.
    m_search->installEventFilter(this);
    // The button used here is created further down. That works because the signal comes only with
    // a change of text, so no text may be set before the button exists.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_clearSearch->setVisible(!query().isEmpty());
        refreshResults();
    });
    connect(m_search, &QLineEdit::returnPressed, this, &PopoverView::submit);
    inside->addWidget(m_search, 1);
    m_clearSearch = new QToolButton(capsule);
    m_clearSearch->setObjectName(QStringLiteral("clearSearch"));
    m_clearSearch->setAutoRaise(true);
    // A click on the button leaves the keyboard in the search field, so the user can type the next
    // search at once.
    m_clearSearch->setFocusPolicy(Qt::NoFocus);
    m_clearSearch->setIcon(PopoverStyle::symbolIcon(
        QStringLiteral("xmark.circle.fill"), rowSymbolPointSize, PopoverStyle::secondaryColor(palette())));
    m_clearSearch->setAccessibleName(tr("Clear search"));
    m_clearSearch->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    m_clearSearch->hide();
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { setQuery(QString()); });
    inside->addWidget(m_clearSearch);
    row->addWidget(capsule, 1);

    // With a shortcut text of Ctrl+Alt+N the tip reads "New Note (Ctrl+Alt+N)"; with no shortcut
    // it stays the bare title.
    QString tip = tr("New Note");
    if (const std::optional<QString> shortcut = m_controller.hotkeys().shortcutText(HotkeyShortcuts::newNote))
        tip += QStringLiteral(" (") + *shortcut + u')';
    auto *newNoteButton = symbolButton(QStringLiteral("square.and.pencil"), newNotePointSize, tip, header);
    newNoteButton->setObjectName(QStringLiteral("newNote"));
    // symbolButton() used the tip as the accessible name; this takes the shortcut out of it again.
    newNoteButton->setAccessibleName(tr("New Note"));
    connect(newNoteButton, &QToolButton::clicked, this, &PopoverView::newNote);
    row->addWidget(newNoteButton);
    return header;
}

QWidget *PopoverView::makeListArea(QWidget *parent)
{
    m_listOrEmpty = new QStackedWidget(parent);
    m_list = new NoteListView(m_listOrEmpty);
    m_list->setObjectName(QStringLiteral("notes"));
    m_list->setAccessibleName(tr("Notes"));
    // Setting a model gives the view a new selection model, so this has to come before the
    // connection to selectionModel() below. A model set later would leave that connection on the
    // old one.
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NoteRow(m_list));
    // Every row has the same height, so a long list is laid out without measuring each row.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The scroller the notes use: it takes no room from the rows while the list fits.
    new OverlayScroller(*m_list);
    m_list->setMouseTracking(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Brings the list's key presses to eventFilter(), which opens or deletes the selected note.
    m_list->installEventFilter(this);
    // Shared by a click and by the list's own request to open. A row that has no note opens
    // nothing.
    const auto open = [this](const QModelIndex &index) {
        if (const std::shared_ptr<Note> note = m_model->note(index.row()))
            openNote(*note);
    };
    connect(m_list, &QListView::clicked, this, open);
    connect(m_list, &NoteListView::openRequested, this, open);
    connect(m_list, &NoteListView::deleteRequested, this, [this](const QModelIndex &index) {
        if (const std::shared_ptr<Note> note = m_model->note(index.row()))
            deleteNote(*note);
    });
    connect(m_list, &QListView::customContextMenuRequested, this, &PopoverView::showContextMenu);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) {
            // Refilling or reselecting moves the current row too, and that is not the user's
            // choice. Say note B is selected and a search hides it: the list loses its current
            // row, but m_selection still holds B, so B is selected again once the search is
            // cleared.
            if (m_changingRows)
                return;
            const std::shared_ptr<Note> note = m_model->note(current.row());
            m_selection = note ? std::optional<QUuid>(note->id()) : std::nullopt;
        });
    m_listOrEmpty->insertWidget(listShown, m_list);
    m_listOrEmpty->insertWidget(emptyShown, makeEmptyState(m_listOrEmpty));
    return m_listOrEmpty;
}

QWidget *PopoverView::makeEmptyState(QWidget *parent)
{
    auto *empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(empty);
    column->setSpacing(6);
    // This stretch and the one at the end share the spare height equally, which keeps the icon,
    // text and button in the middle.
    column->addStretch(1);
    m_emptyIcon = new QLabel(empty);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptyIcon);
    m_emptyText = PopoverStyle::secondaryLabel(QString(), empty);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    // The text repeats what the user typed, so a search for <b> has to appear as those characters
    // and not be taken for markup.
    m_emptyText->setTextFormat(Qt::PlainText);
    column->addWidget(m_emptyText);
    auto *newNoteButton = new QPushButton(tr("New Note"), empty);
    newNoteButton->setObjectName(QStringLiteral("emptyNewNote"));
    newNoteButton->setAutoDefault(false);
    connect(newNoteButton, &QPushButton::clicked, this, &PopoverView::newNote);
    column->addWidget(newNoteButton, 0, Qt::AlignHCenter);
    m_emptyNewNote = newNoteButton;
    column->addStretch(1);
    return empty;
}

// The name does two jobs: it looks up the hotkey and, with "Hint" added, becomes the object name,
// as in "toggleNotesHint". The label is made even when the hotkey has no shortcut, but is then
// hidden and takes no room in its row.
QLabel *PopoverView::makeHotkeyHint(const QString &name, QWidget *parent) const
{
    auto *hint = new QLabel(parent);
    hint->setObjectName(name + QStringLiteral("Hint"));
    hint->setFont(PopoverStyle::captionFont(hint->font()));
    // Hints stay faint: no contrast is asked of them.
    setTextColor(*hint, PopoverStyle::tertiaryColor(palette()), 1);
    const std::optional<QString> shortcut = m_controller.hotkeys().shortcutText(name);
    hint->setText(shortcut.value_or(QString()));
    hint->setAccessibleName(shortcut ? tr("Hotkey %1").arg(*shortcut) : QString());
    hint->setVisible(shortcut.has_value());
    // Lets the mouse reach the row underneath, which for the hide/show row is the button itself.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    return hint;
}

QWidget *PopoverView::makeSwitches(QWidget *parent)
{
    // Every row keeps its content clear of the hide/show row's focus ring, so all line up.
    constexpr int inset = FlatButton::ringInset;
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    // The column gives up the inset that each row adds back inside. With an inset of 3, say, 9
    // outside and 3 inside still put the content 12 from the popover's edge.
    column->setContentsMargins(12 - inset, 8, 12 - inset, 8);
    column->setSpacing(2);

    auto *hideRow = new FlatButton(QString(), block);
    hideRow->setObjectName(QStringLiteral("hideAll"));
    auto *hideLayout = new QHBoxLayout(hideRow);
    hideLayout->setContentsMargins(inset, 4, inset, 4);
    hideLayout->setSpacing(6);
    m_hideIcon = new QLabel(hideRow);
    m_hideIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    hideLayout->addWidget(m_hideIcon);
    m_hideLabel = new QLabel(hideRow);
    m_hideLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    hideLayout->addWidget(m_hideLabel);
    hideLayout->addStretch(1);
    hideLayout->addWidget(makeHotkeyHint(QStringLiteral("toggleNotes"), hideRow));
    // The button's own text is empty and says nothing about the labels laid out inside it, so the
    // height is taken from their layout.
    hideRow->setMinimumHeight(hideLayout->sizeHint().height());
    connect(hideRow, &QPushButton::clicked, this, &PopoverView::toggleNotesHidden);
    m_hideRow = hideRow;
    column->addWidget(hideRow);

    constexpr int rowSpacing = 6;
    // Builds one row and adds it to the column at once, so the order of the calls is the order on
    // the screen. An empty hotkey name leaves the hint out. The switch is returned for the caller
    // to connect and for refreshSwitches() to set.
    const auto switchRow = [&](const QString &symbol, const QString &title, const QString &plainTip,
                               const QString &hotkey, const QString &name) {
        // As rich text, a tool tip wraps to a readable width instead of running on in one line.
        const QString tip = QStringLiteral("<p>%1</p>").arg(plainTip.toHtmlEscaped());
        auto *row = new QWidget(block);
        row->setToolTip(tip);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(inset, 3, inset, 3);
        layout->setSpacing(rowSpacing);
        layout->addWidget(
            symbolLabel(symbol, rowSymbolPointSize, palette().color(QPalette::WindowText), row));
        layout->addWidget(new QLabel(title, row));
        layout->addStretch(1);
        if (!hotkey.isEmpty())
            layout->addWidget(makeHotkeyHint(hotkey, row));
        auto *toggle = new ToggleSwitch(row);
        toggle->setObjectName(name);
        toggle->setAccessibleName(title);
        toggle->setToolTip(tip);
        layout->addWidget(toggle);
        column->addWidget(row);
        return toggle;
    };
    m_clickThrough = switchRow(QStringLiteral("cursorarrow.rays"), tr("Click-Through"),
        tr("Notes stay visible but clicks go to the app behind them."), QStringLiteral("toggleClickThrough"),
        QStringLiteral("clickThrough"));
    // Connected to clicked, which Qt's buttons send for a click and not for setChecked(). So
    // refreshSwitches() can set the switch without the value being written back as if the user had
    // chosen it.
    connect(m_clickThrough, &ToggleSwitch::clicked, this, &PopoverView::setClickThrough);
    m_sharing = switchRow(QStringLiteral("rectangle.dashed.badge.record"), tr("Hide From Screen Sharing"),
        tr("X11 has no way to keep a window out of screen sharing or screenshots: notes on the screen can "
           "be seen whenever it is captured. Hide all notes before you share. More in Settings > Privacy."),
        QString(), QStringLiteral("hideFromScreenSharing"));
    connect(m_sharing, &ToggleSwitch::clicked, this, &PopoverView::setHideFromScreenSharing);
    // Switched on, it would look as if it protected the notes: say under it that it cannot.
    QLabel *caveat = PopoverStyle::secondaryLabel(
        tr("Not possible on X11: hide all notes before you share."), block, true);
    caveat->setObjectName(QStringLiteral("sharingCaveat"));
    caveat->setWordWrap(true);
    // Starts the caveat under the title of the row above by adding up what lies left of that
    // title. With an inset of 3 and a symbol 16 wide, that is 3 + 16 + 6 = 25.
    caveat->setContentsMargins(
        inset + PopoverStyle::symbolSide(rowSymbolPointSize) + rowSpacing, 0, inset, 0);
    column->addWidget(caveat);
    return block;
}

QWidget *PopoverView::makeFooter(QWidget *parent)
{
    auto *footer = new QWidget(parent);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    // Made without a title: refreshDeletedCount() gives this button a visible text with the number
    // of notes, so it needs no tip to name it.
    m_recentlyDeleted = symbolButton(QStringLiteral("trash"), footerPointSize, QString(), footer);
    m_recentlyDeleted->setObjectName(QStringLiteral("recentlyDeleted"));
    m_recentlyDeleted->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_recentlyDeleted->setToolTip(QString());
    connect(m_recentlyDeleted, &QToolButton::clicked, this, [this] { setShowingDeleted(true); });
    row->addWidget(m_recentlyDeleted);
    row->addStretch(1);

    row->addWidget(new BringInMenu(m_controller, footer));

    auto *settingsButton = symbolButton(QStringLiteral("gearshape"), footerPointSize, tr("Settings"), footer);
    settingsButton->setObjectName(QStringLiteral("settings"));
    // A button's shortcut works throughout its window, so the settings can be opened while the
    // search field has the keyboard.
    settingsButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settingsButton, &QToolButton::clicked, this, [this] { m_controller.openSettings(); });
    row->addWidget(settingsButton);

    auto *quitButton = symbolButton(QStringLiteral("power"), footerPointSize, tr("Quit Lumivane"), footer);
    quitButton->setObjectName(QStringLiteral("quit"));
    quitButton->setShortcut(QKeySequence::Quit);
    connect(quitButton, &QToolButton::clicked, this, &PopoverView::quitRequested);
    row->addWidget(quitButton);
    return footer;
}

QString PopoverView::query() const
{
    return m_search->text();
}

// Goes through the field, so its textChanged handler updates the clear button and the results just
// as for typed text. Setting the text already there sends no signal and so searches nothing.
void PopoverView::setQuery(const QString &query)
{
    m_search->setText(query);
}

// Refers to the model's own list, which the next refreshResults() replaces. Copy it to keep a
// result across a change of notes or search text.
const NoteStore::NoteList &PopoverView::results() const
{
    return m_model->notes();
}

void PopoverView::setSelection(const std::optional<QUuid> &noteID)
{
    // The id is kept even if no row shows that note at present; the list is then simply left
    // without a selection.
    m_selection = noteID;
    showSelectionInList();
}

std::shared_ptr<Note> PopoverView::selectedNote() const
{
    if (!m_selection)
        return nullptr;
    // Looks among the rows of the current search and not in the store, so the keys cannot open or
    // delete a selected note that the search has hidden.
    return m_model->note(m_model->row(*m_selection));
}

std::optional<PopoverView::Field> PopoverView::focus() const
{
    if (m_search->hasFocus())
        return Field::search;
    if (m_list->hasFocus())
        return Field::list;
    // The keyboard is elsewhere, for example on a footer button or in the Recently Deleted page.
    return std::nullopt;
}

void PopoverView::setFocusField(Field field)
{
    if (field == Field::search)
        m_search->setFocus(Qt::OtherFocusReason);
    else
        m_list->setFocus(Qt::OtherFocusReason);
}

// With Recently Deleted open, the search field is on the page that is not shown, so the focus is
// left where it is.
void PopoverView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Typing goes straight into the search field.
    if (!showingDeleted())
        setFocusField(Field::search);
}

void PopoverView::refreshResults()
{
    // Covers the refill as well as the reselection, as both can move the list's current row. The
    // empty state comes last because it reads the refilled model.
    m_changingRows = true;
    m_model->setNotes(m_store.search(query()));
    showSelectionInList();
    m_changingRows = false;
    refreshEmptyState();
}

void PopoverView::showSelectionInList()
{
    // The old value is put back at the end instead of plain false. Called from refreshResults(),
    // the flag is already set and has to stay so until that function clears it; called from
    // setSelection(), it returns to false.
    const bool changing = std::exchange(m_changingRows, true);
    const int row = m_selection ? m_model->row(*m_selection) : -1;
    if (row >= 0) {
        m_list->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(m_model->index(row));
    } else {
        // Clears the current row along with the highlight. The flag is still set, so m_selection
        // keeps its note for when the row comes back.
        m_list->selectionModel()->clear();
    }
    m_changingRows = changing;
}

void PopoverView::refreshEmptyState()
{
    const bool empty = m_model->notes().isEmpty();
    m_listOrEmpty->setCurrentIndex(empty ? emptyShown : listShown);
    // The icon, text and button below belong to the empty page only, so they can stay outdated
    // while the list is shown.
    if (!empty)
        return;
    // What was typed decides, not what the search trims it to.
    const bool noQuery = query().isEmpty();
    const int side = PopoverStyle::symbolSide(emptyStatePointSize);
    m_emptyIcon->setPixmap(
        PopoverStyle::symbolIcon(noQuery ? QStringLiteral("note.text") : QStringLiteral("magnifyingglass"),
            emptyStatePointSize, PopoverStyle::tertiaryColor(palette()))
            .pixmap(side, side));
    // Three typed spaces count as a query here, so an empty result then reads "No notes match" and
    // offers no New Note button.
    m_emptyText->setText(noQuery ? tr("No notes yet") : tr("No notes match “%1”").arg(query()));
    m_emptyNewNote->setVisible(noQuery);
}

// The row names what a click will do, not how things stand: while the notes are hidden it shows
// the open eye and "Show All Notes".
void PopoverView::refreshNotesHidden()
{
    const bool hidden = m_settings.notesHidden();
    const QString title = hidden ? tr("Show All Notes") : tr("Hide All Notes");
    const int side = PopoverStyle::symbolSide(rowSymbolPointSize);
    m_hideIcon->setPixmap(
        PopoverStyle::symbolIcon(hidden ? QStringLiteral("eye") : QStringLiteral("eye.slash"),
            rowSymbolPointSize, palette().color(QPalette::WindowText))
            .pixmap(side, side));
    m_hideLabel->setText(title);
    // The title is in a label inside the button, whose own text is empty, so the button has to be
    // given its name for screen readers.
    m_hideRow->setAccessibleName(title);
    // Asks for the privacy warning again, in case hiding or showing the notes has changed it.
    refreshBanners();
}

void PopoverView::refreshSwitches()
{
    // Asked of the note windows and not of a setting: one click-through note is enough to turn
    // this switch on. The other switch shows the stored setting.
    m_clickThrough->setChecked(m_controller.windowManager().isAnyClickThrough());
    m_sharing->setChecked(m_settings.hideFromScreenSharing());
}

void PopoverView::refreshBanners()
{
    m_updateBanner->setVisible(m_controller.updates().updateIsWaiting());
    m_privacyBanner->setVisible(m_controller.privacyCheck().warnsThatNotesShow());
}

void PopoverView::refreshDeletedCount()
{
    const qsizetype count = m_store.deletedNotes().size();
    m_recentlyDeleted->setText(tr("Recently Deleted (%1)").arg(count));
    // With nothing deleted the button is disabled, so it does not lead to an empty page.
    m_recentlyDeleted->setEnabled(count > 0);
}

void PopoverView::setShowingDeleted(bool showing)
{
    // Asking for the page already shown does nothing. Otherwise a second call with true would
    // build another page and lose track of the first, which would stay in the layout.
    if (showing == showingDeleted())
        return;
    if (showing) {
        m_deletedPage = new RecentlyDeletedView(
            m_store, m_controller, [this] { setShowingDeleted(false); }, this);
        m_pages->addWidget(m_deletedPage);
        m_pages->setCurrentWidget(m_deletedPage);
        m_deletedPage->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Left by its own back button: it goes once that click is over.
    RecentlyDeletedView *page = std::exchange(m_deletedPage, nullptr);
    m_pages->setCurrentWidget(m_mainPage);
    m_pages->removeWidget(page);
    // Taking the page out of the layout leaves it a child of this view, so it is kept hidden until
    // the event loop deletes it.
    page->hide();
    page->deleteLater();
    setFocusField(Field::search);
}

void PopoverView::showContextMenu(const QPoint &position)
{
    // The position is in the coordinates of the list's viewport, which is what indexAt() expects
    // and what the menu is mapped from below. A click below the last row finds no note and opens
    // no menu.
    const std::shared_ptr<Note> note = m_model->note(m_list->indexAt(position).row());
    if (!note)
        return;
    QMenu menu(this);
    // The actions hold the note itself and not its row: while the menu is open, the store may
    // change and the rows may move or go.
    menu.addAction(tr("Show Note"), this, [this, note] { openNote(*note); });
    menu.addSeparator();
    menu.addAction(NoteListView::deleteNoteAction(), this, [this, note] { deleteNote(*note); });
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

bool PopoverView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys pressed with Shift, Ctrl or Alt are left to the widgets. The keypad flag is let
        // through because the keypad's Enter carries it: that key is handled like Return, while
        // Ctrl+Down is not handled here.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return QWidget::eventFilter(watched, event);
        if (watched == m_search)
            return handleSearchKey(key->key());
        if (watched == m_list)
            return handleListKey(key->key());
    }
    return QWidget::eventFilter(watched, event);
}

bool PopoverView::handleSearchKey(int key)
{
    // Returning false hands the key on to the search field, as if it had not been looked at here.
    if (key != Qt::Key_Down || m_model->notes().isEmpty())
        return false;
    // Starts at the first result, whatever was selected before. The selection is set before the
    // focus moves, so the list already has a current row when the keyboard arrives.
    setSelection(m_model->notes().first()->id());
    setFocusField(Field::list);
    return true;
}

bool PopoverView::handleListKey(int key)
{
    // Held here for the whole call: deleting can take the note out of the store and the model
    // while deleteNote() is still using it.
    const std::shared_ptr<Note> note = selectedNote();
    if (!note)
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openNote(*note);
        return true;
    // Backspace is the delete key of some keyboards; Delete is what Linux users press.
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleteNote(*note);
        return true;
    // Other keys, such as the arrows, go on to the list, which moves its current row itself;
    // currentChanged then updates m_selection.
    default:
        return false;
    }
}
