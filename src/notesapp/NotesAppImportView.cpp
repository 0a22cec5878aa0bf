/*
 * Lists recent notes of the desktop notes app, lets the user narrow and pick them, and copies the
 * picked ones in. The phase, the query and the set of selected ids are the state; showList and
 * updateControls bring the widgets in line with it, so they have to run after the state changes.
 * load asks the sync object for the list and setPhase takes in the answer, while chooseImport
 * leads to startImport, which hands the picked notes over. The answers come through callbacks
 * holding a QPointer, as the view may be gone by then.
 */
#include "notesapp/NotesAppImportView.h"

#include "foundation/TextFolding.h"
#include "notesapp/NotesAppSync.h"
#include "platform/alerts/AlertPresenter.h"
#include "shell/TextColor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    setSecondaryTextColor(*label);
    return label;
}

QProgressBar *busyIndicator(QWidget *parent)
{
    auto *indicator = new QProgressBar(parent);
    // An empty range, 0 to 0, makes Qt draw a moving busy bar instead of a percentage.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    return indicator;
}

// A page whose content sits centred in the space it is given.
QWidget *centredPage(QLayout *content, QWidget *parent)
{
    // The equal stretches above and below share the spare height. The page's layout takes
    // ownership of the content layout.
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addLayout(content);
    layout->addStretch();
    return page;
}

} // namespace

// Builds the widgets once and asks for nothing yet; the first showEvent starts the loading. The
// sync object is held by reference and must outlive the view.
NotesAppImportView::NotesAppImportView(NotesAppSync &sync, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_sync(sync)
    , m_onClose(std::move(onClose))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *intro
        = secondaryLabel(tr("Pick the notes to copy into Lumivane. Hold Ctrl or Shift to pick several. "
                            "These are one-time copies: the notes are not linked afterwards."),
            this);
    // A tenth smaller than the label's own font, so 10 pt becomes 9 pt and the text still follows
    // the user's font setting.
    QFont callout = intro->font();
    callout.setPointSizeF(callout.pointSizeF() * 0.9);
    intro->setFont(callout);
    intro->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(intro);
    layout->addWidget(divider(this));

    m_middle = new QStackedWidget(this);
    layout->addWidget(m_middle, 1);

    auto *loading = new QVBoxLayout;
    loading->setSpacing(8);
    auto *spinner = busyIndicator(this);
    spinner->setFixedWidth(120);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    loading->addWidget(secondaryLabel(tr("Asking Gnote for your notes\u2026"), this), 0, Qt::AlignHCenter);
    m_loadingPage = centredPage(loading, m_middle);

    auto *failed = new QVBoxLayout;
    failed->setContentsMargins(24, 24, 24, 24);
    failed->setSpacing(10);
    auto *symbol = new QLabel(this);
    const int symbolSize = 2 * fontMetrics().height();
    symbol->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(symbolSize, symbolSize));
    failed->addWidget(symbol, 0, Qt::AlignHCenter);
    m_failureLabel = new QLabel(this);
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setAlignment(Qt::AlignCenter);
    // The message can carry detail text from outside, so it is shown literally; with the default
    // format, text that looks like markup would be rendered as such.
    m_failureLabel->setTextFormat(Qt::PlainText);
    failed->addWidget(m_failureLabel);
    m_tryAgainButton = new QPushButton(tr("Try Again"), this);
    failed->addWidget(m_tryAgainButton, 0, Qt::AlignHCenter);
    m_failedPage = centredPage(failed, m_middle);

    m_loadedPage = new QWidget(m_middle);
    auto *loaded = new QVBoxLayout(m_loadedPage);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(0);
    m_search = new QLineEdit(m_loadedPage);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setAccessibleName(tr("Search Gnote"));
    m_search->setClearButtonEnabled(true);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 10, 10, 10);
    searchRow->addWidget(m_search);
    loaded->addLayout(searchRow);
    m_listOrEmpty = new QStackedWidget(m_loadedPage);
    m_list = new QListWidget(m_listOrEmpty);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAccessibleName(tr("Gnote"));
    // Lets the list measure one row and reuse its size for the others, which holds because the
    // rows are single lines of text in one font.
    m_list->setUniformItemSizes(true);
    m_list->setTextElideMode(Qt::ElideRight);
    m_emptyLabel = secondaryLabel(tr("No notes found"), m_listOrEmpty);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_listOrEmpty->addWidget(m_list);
    m_listOrEmpty->addWidget(m_emptyLabel);
    loaded->addWidget(m_listOrEmpty, 1);

    m_middle->addWidget(m_loadingPage);
    m_middle->addWidget(m_failedPage);
    m_middle->addWidget(m_loadedPage);

    layout->addWidget(divider(this));
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 12, 12, 12);
    m_importProgress = busyIndicator(this);
    m_importProgress->setFixedWidth(60);
    bottom->addWidget(m_importProgress);
    bottom->addStretch();
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    // Buttons in a dialog are autoDefault unless told otherwise, and one with the focus would then
    // take the Return key away from Import.
    m_cancelButton->setAutoDefault(false);
    m_selectAllButton = new QPushButton(tr("Select All"), this);
    m_selectAllButton->setAutoDefault(false);
    m_selectAllButton->setShortcut(QKeySequence::SelectAll);
    m_importButton = new QPushButton(this);
    m_importButton->setDefault(true);
    bottom->addWidget(m_cancelButton);
    bottom->addWidget(m_selectAllButton);
    bottom->addWidget(m_importButton);
    layout->addLayout(bottom);

    connect(m_tryAgainButton, &QPushButton::clicked, this, &NotesAppImportView::load);
    connect(m_search, &QLineEdit::textChanged, this, &NotesAppImportView::setQuery);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &NotesAppImportView::takeListSelection);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_onClose(); });
    connect(m_selectAllButton, &QPushButton::clicked, this, &NotesAppImportView::selectAll);
    connect(m_importButton, &QPushButton::clicked, this, &NotesAppImportView::chooseImport);

    // Must stay last: setPhase goes on to showList and updateControls, which use the pages, the
    // list and the buttons made above.
    setPhase(Phase());
}

void NotesAppImportView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can get several show events in its life. The flag keeps a later one from throwing
    // away the list already loaded.
    if (!m_hasLoaded) {
        m_hasLoaded = true;
        load();
    }
}

void NotesAppImportView::load()
{
    setPhase(Phase());
    // Numbers the request so that a late answer can be told from the current one. If Try Again
    // starts request 2 while 1 is still under way, the answer to 1 finds the counter at 2 and is
    // dropped, whichever comes first.
    const int generation = ++m_loadGeneration;
    const QPointer<NotesAppImportView> self(this);
    m_sync.recentNotes(NotesAppSync::importListLimit,
        [self, generation](const NotesAppResult<QList<NotesAppNoteSummary>> &result) {
            if (!self || generation != self->m_loadGeneration)
                return;
            self->setPhase(
                result.isSuccess() ? Phase::loaded(result.value()) : Phase::failed(result.error()));
        });
}

// The one place where the phase changes. The list is refilled in any phase, since filteredNotes
// gives nothing unless notes are loaded, so old rows go away when a reload starts or fails. The
// selected ids are left as they are.
void NotesAppImportView::setPhase(const Phase &phase)
{
    m_phase = phase;
    switch (m_phase.kind) {
    case Phase::Kind::loading:
        m_middle->setCurrentWidget(m_loadingPage);
        break;
    case Phase::Kind::failed:
        m_failureLabel->setText(m_phase.error ? m_phase.error->message() : QString());
        m_middle->setCurrentWidget(m_failedPage);
        break;
    case Phase::Kind::loaded:
        m_middle->setCurrentWidget(m_loadedPage);
        break;
    }
    showList();
}

QList<NotesAppNoteSummary> NotesAppImportView::filteredNotes() const
{
    if (m_phase.kind != Phase::Kind::loaded)
        return {};
    // Blanks around the search count for nothing; line breaks are not blanks here.
    QStringView query(m_query);
    while (!query.isEmpty() && query.front().isSpace() && query.front() != u'\n')
        query = query.mid(1);
    while (!query.isEmpty() && query.back().isSpace() && query.back() != u'\n')
        query.chop(1);
    // A query of blanks alone ends up here too and shows the whole list.
    if (query.isEmpty())
        return m_phase.notes;
    QList<NotesAppNoteSummary> matching;
    for (const NotesAppNoteSummary &note : m_phase.notes) {
        if (containsFolded(note.name, query))
            matching.append(note);
    }
    return matching;
}

void NotesAppImportView::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    // Stored before the field is touched: setText emits textChanged, which calls this method
    // again, and the comparison above then ends that second call at once.
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    showList();
}

void NotesAppImportView::setSelection(const QSet<QString> &selection)
{
    m_selection = selection;
    showList();
}

void NotesAppImportView::showList()
{
    // Filling the list is not a choice by the user. Without the blocker, selecting rows here would
    // run takeListSelection while the list is half built.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    const QList<NotesAppNoteSummary> notes = filteredNotes();
    for (const NotesAppNoteSummary &note : notes) {
        // Passing the list as parent inserts the row at once, which setSelected below needs, as an
        // item outside a list cannot be selected.
        auto *item = new QListWidgetItem(note.name.isEmpty() ? tr("Untitled note") : note.name, m_list);
        // The row carries the id because names can be empty or repeated; takeListSelection reads
        // it back.
        item->setData(Qt::UserRole, note.id);
        item->setSelected(m_selection.contains(note.id));
    }
    m_listOrEmpty->setCurrentWidget(notes.isEmpty() ? static_cast<QWidget *>(m_emptyLabel) : m_list);
    // Comes after the filling, because the Select All button depends on the number of rows.
    updateControls();
}

// The list shows only what the search lets through; selected notes it hides stay selected.
void NotesAppImportView::takeListSelection()
{
    // Visits the visible rows and leaves other ids alone. With A and B selected and a search that
    // shows just B, deselecting B leaves A in the set.
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem *item = m_list->item(row);
        const QString id = item->data(Qt::UserRole).toString();
        if (item->isSelected())
            m_selection.insert(id);
        else
            m_selection.remove(id);
    }
    updateControls();
}

// Derives the state of the bottom row from the phase, the list, the selection and m_isImporting.
// Call it after changing one of these, unless showList runs anyway.
void NotesAppImportView::updateControls()
{
    m_importProgress->setVisible(m_isImporting);
    m_selectAllButton->setVisible(m_phase.kind == Phase::Kind::loaded && m_list->count() > 0);
    m_importButton->setText(importButtonTitle());
    m_importButton->setEnabled(!m_selection.isEmpty() && !m_isImporting);
}

QString NotesAppImportView::importButtonTitle() const
{
    if (m_selection.size() < 2)
        return tr("Import");
    return tr("Import %1 Notes").arg(m_selection.size());
}

void NotesAppImportView::selectAll()
{
    // Starts from an empty set, so the result replaces the selection instead of adding to it. If A
    // is selected but hidden and the search shows B and C, the selection becomes B and C.
    QSet<QString> all;
    for (const NotesAppNoteSummary &note : filteredNotes())
        all.insert(note.id);
    setSelection(all);
}

void NotesAppImportView::chooseImport()
{
    if (m_selection.isEmpty() || m_isImporting)
        return;
    // Ten selected notes start at once; eleven bring up the question first.
    if (m_selection.size() <= largeImport) {
        startImport();
        return;
    }
    const qsizetype count = m_selection.size();
    Alert confirmation;
    confirmation.messageText = tr("Import %1 notes?").arg(count);
    confirmation.informativeText
        = tr("Each one becomes its own floating note on your screen. You can collapse, "
             "hide or delete them afterwards.");
    confirmation.buttons = {tr("Import %1 Notes").arg(count), tr("Cancel")};
    m_confirmingMany = true;
    const QPointer<NotesAppImportView> self(this);
    // The view may be destroyed while the alert is open, so self is checked before another member
    // is touched.
    const int answer = m_sync.alerts().present(confirmation);
    if (!self)
        return;
    m_confirmingMany = false;
    // The answer is the index of the button in the list above, so 0 is the import button.
    if (answer == 0)
        startImport();
}

void NotesAppImportView::startImport()
{
    // Goes through the notes rather than the id set, because a QSet has no order and the import is
    // to follow the list.
    QList<NotesAppNoteSummary> chosen;
    for (const NotesAppNoteSummary &note : filteredNotes()) {
        if (m_selection.contains(note.id))
            chosen.append(note);
    }
    // An import of no notes would count as a success and close the view.
    if (chosen.isEmpty())
        return;
    // Set before the call, because the completion clears it and may run before importNotes
    // returns. While it is set, chooseImport does nothing.
    m_isImporting = true;
    updateControls();
    const QPointer<NotesAppImportView> self(this);
    m_sync.importNotes(chosen, [self](const NotesAppSync::ImportOutcome &outcome) {
        if (!self)
            return;
        // Cleared before setPhase, which already updates the controls and would otherwise still
        // show the import as running. A failure replaces the list with the failure page, where Try
        // Again loads it anew.
        self->m_isImporting = false;
        if (outcome.error)
            self->setPhase(Phase::failed(*outcome.error));
        else
            self->m_onClose();
        // Checked a second time because m_onClose is the owner's code and may destroy the view.
        if (self)
            self->updateControls();
    });
}
