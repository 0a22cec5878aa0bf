/*
 * Builds the three introduction pages and moves through them. The constructor makes all the pages
 * at once and puts them in a stack; m_page says which one shows. The buttons and the Return key
 * change it through advance() and goBack(), which show the page and then tell the owner through
 * the callbacks. The extras page mirrors state kept elsewhere: its cloud and reminders rows are
 * redrawn when the services signal a change, and its controls write through the controller. Its
 * widgets have to exist before the first showCloudRow() or showRemindersRow().
 */
#include "tray/OnboardingView.h"

#include "platform/login/LoginItem.h"
#include "reminders/RemindersSync.h"
#include "settings/FormStyle.h"
#include "settings/HotkeyRecorder.h"
#include "settings/HotkeyShortcuts.h"
#include "settings/LaunchAtLogin.h"
#include "shell/AppIcon.h"
#include "shell/AppSettings.h"
#include "shell/TextColor.h"
#include "sync/CloudSync.h"
#include "tray/FlatButton.h"
#include "tray/TrayHost.h"
#include "tray/WideButton.h"
#include "windows/SymbolImage.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int iconSide = 88;
constexpr int titlePixels = 28;
constexpr int subtitlePixels = 14;
constexpr int backPixels = 13;
constexpr qreal featureSymbolSize = 22;
constexpr int featureSymbolWidth = 32;
// Fixed heights for a form of two rows and one of three. The rows share the height, so another row
// makes each of them lower unless the number grows too.
constexpr int firstNoteFormHeight = 112;
constexpr int extrasFormHeight = 156;

QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    // Setting a pixel size replaces a point size the base font may carry, so the headings keep
    // their size in relation to the pixel-sized pages.
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QLabel *centredLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The title of a page, with a subtitle in the secondary colour when there is one.
QWidget *pageHeader(const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel *titleLabel = centredLabel(title, pixelFont(header->font(), titlePixels, QFont::Bold), header);
    titleLabel->setObjectName(QStringLiteral("title"));
    layout->addWidget(titleLabel);
    // Without a subtitle no label is made at all, so the layout's spacing of 8 leaves no gap under
    // the title.
    if (!subtitle.isEmpty()) {
        QLabel *subtitleLabel = centredLabel(subtitle, pixelFont(header->font(), subtitlePixels), header);
        subtitleLabel->setObjectName(QStringLiteral("subtitle"));
        setSecondaryTextColor(*subtitleLabel);
        layout->addWidget(subtitleLabel);
    }
    return header;
}

// A symbol in the accent colour beside a title and its explanation, read out as one.
QWidget *featureRow(const QString &symbol, const QString &title, const QString &detail, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setAccessibleName(title + QStringLiteral(", ") + detail);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *symbolView = new QLabel(row);
    symbolView->setFixedWidth(featureSymbolWidth);
    symbolView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    symbolView->setPixmap(QPixmap::fromImage(tintedSymbolImage(
        symbolImage(symbol, featureSymbolSize, QFont::Normal), row->palette().color(QPalette::Highlight))));
    layout->addWidget(symbolView, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, row);
    // Starts from the label's own font, so the headline differs from it in weight alone.
    QFont headline = titleLabel->font();
    headline.setWeight(QFont::Bold);
    titleLabel->setFont(headline);
    texts->addWidget(titleLabel);
    texts->addWidget(calloutLabel(detail, row));
    // The stretch gives the texts all the width the symbol column leaves, which is what their
    // wrapping goes by.
    layout->addLayout(texts, 1);
    return row;
}

// A grouped box of rows, one line between each two, of a fixed height.
QFrame *embeddedForm(const QList<QWidget *> &rows, int height, QWidget *parent)
{
    auto *form = new QFrame(parent);
    form->setObjectName(QStringLiteral("form"));
    form->setFrameShape(QFrame::StyledPanel);
    // The view fills itself with Base, so a box filled with Window stands out from it. The role
    // shows because the automatic fill is switched on as well.
    form->setBackgroundRole(QPalette::Window);
    form->setAutoFillBackground(true);
    form->setFixedHeight(height);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(12, 6, 12, 6);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A line goes before each row but the first, so three rows get two lines.
        if (i > 0) {
            auto *line = new QFrame(form);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setForegroundRole(QPalette::Mid);
            layout->addWidget(line);
        }
        rows[i]->setParent(form);
        // Each row has a stretch of 1 and the lines have none, so the rows share out the height
        // that the lines leave.
        layout->addWidget(rows[i], 1);
    }
    return form;
}

// A row of a form: its texts on the left, its control on the right.
QWidget *formRow(QWidget *texts, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The texts may come without a parent, as the labels of the shortcut rows do; from here on the
    // row owns them.
    texts->setParent(row);
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    // A null control is allowed and makes a row of texts alone.
    if (control) {
        control->setParent(row);
        layout->addWidget(control, 0, Qt::AlignVCenter);
    }
    return row;
}

// A label over its caption, as a form row shows them.
QWidget *labelWithCaption(const QString &text, QLabel *caption, QWidget *parent)
{
    auto *texts = new QWidget(parent);
    auto *layout = new QVBoxLayout(texts);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(text, texts));
    // The caller makes the caption and may keep its pointer to change the text later; here it just
    // gets its new owner.
    caption->setParent(texts);
    layout->addWidget(caption);
    return texts;
}

// Everything but the forms keeps to the column; the forms reach out beyond it.
void addInColumn(QVBoxLayout *page, QWidget *part, int spaceAbove)
{
    page->addSpacing(spaceAbove);
    auto *inset = new QHBoxLayout;
    // The column is columnWidth wide plus an overhang on each side. This inset takes the overhang
    // off again, so the part ends up columnWidth wide.
    inset->setContentsMargins(OnboardingView::formOverhang, 0, OnboardingView::formOverhang, 0);
    inset->addWidget(part);
    page->addLayout(inset);
}

} // namespace

OnboardingView::OnboardingView(
    TrayHost &controller, PageChange onPageChange, Finish onFinish, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_onPageChange(std::move(onPageChange))
    , m_onFinish(std::move(onFinish))
{
    setObjectName(QStringLiteral("OnboardingView"));
    setMinimumSize(minimumSize);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    m_stack = new QStackedWidget(this);
    // A braced list is evaluated from left to right, so the pages are built in order and
    // buttonBar() appends their primary buttons to m_primaryButtons in that same order.
    m_pages = {buildWelcomePage(), buildFirstNotePage(), buildExtrasPage()};
    // The builders return the column they filled. The stack needs the whole page around it, which
    // is the column's parent.
    for (QWidget *page : std::as_const(m_pages))
        m_stack->addWidget(page->parentWidget());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // With this view as the receiver, Qt drops the connections when the view is destroyed.
    connect(&m_controller.cloudSync(), &CloudSync::statusChanged, this, &OnboardingView::showCloudRow);
    connect(&m_controller.settings(), &AppSettings::iCloudSyncEnabledChanged, this,
        &OnboardingView::showCloudRow);
    connect(&m_controller.remindersSync(), &RemindersSync::accessChanged, this,
        &OnboardingView::showRemindersRow);
    // The signals tell of later changes only, so the state at the start is put in by hand.
    showCloudRow();
    showRemindersRow();
    // No change signal is connected for this switch: it is read here and again after each click on
    // it.
    m_launchAtLogin->setChecked(m_controller.loginItem().isEnabled());
    showPage();
}

QString OnboardingView::primaryButtonTitle(int page)
{
    return page == lastPage ? tr("Get Started") : tr("Continue");
}

// Makes an empty page and returns its column, whose layout the builders fill from top to bottom.
// The page itself is reached through the column's parentWidget().
QWidget *OnboardingView::newPage()
{
    // The page's column in the middle, at least 40 from the top and the bottom.
    auto *page = new QWidget(this);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // This spacer and its twin at the bottom share the spare height equally, which keeps the
    // column in the middle.
    outer->addSpacerItem(new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *column = new QWidget(page);
    column->setObjectName(QStringLiteral("column"));
    column->setFixedWidth(columnWidth + 2 * formOverhang);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretches rather than an alignment: the column's wrapped texts then get their height for
    // the column's own width.
    auto *centred = new QHBoxLayout;
    centred->addStretch();
    centred->addWidget(column);
    centred->addStretch();
    outer->addLayout(centred);
    outer->addSpacerItem(new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    return column;
}

QWidget *OnboardingView::buildWelcomePage()
{
    QWidget *page = newPage();
    // The cast relies on newPage() giving the column a QVBoxLayout; another kind of layout there
    // has to be followed by a change here and in the other two builders.
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    auto *icon = new QLabel(page);
    icon->setObjectName(QStringLiteral("appIcon"));
    // Asks for as many pixels as the screen shows: at a ratio of 2, an icon 88 wide wants 176 of
    // them. The fixed size and the scaled contents make it fill the 88 whatever pixmap comes back.
    icon->setPixmap(appIcon().pixmap(QSize(iconSide, iconSide), devicePixelRatio()));
    icon->setFixedSize(iconSide, iconSide);
    icon->setScaledContents(true);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    addInColumn(layout, pageHeader(tr("Welcome to Lumivane"), QString(), page), 20);
    addInColumn(layout, buttonBar(0, false, page), 36);
    return page;
}

QWidget *OnboardingView::buildFirstNotePage()
{
    QWidget *page = newPage();
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    addInColumn(layout,
        pageHeader(tr("Your first note is here"), tr("It is the real thing, floating on the right."), page),
        0);

    auto *features = new QWidget(page);
    auto *featureLayout = new QVBoxLayout(features);
    featureLayout->setContentsMargins(0, 0, 0, 0);
    featureLayout->setSpacing(18);
    featureLayout->addWidget(featureRow(QStringLiteral("hand.draw"), tr("Move it and write in it"),
        tr("Drag the top edge to move a note. Click in it and type."), features));
    featureLayout->addWidget(featureRow(QStringLiteral("keyboard"), tr("Two shortcuts worth knowing"),
        tr("They work from any app. Click one to change it."), features));
    addInColumn(layout, features, 32);

    layout->addSpacing(10);
    // The form goes straight into the page's layout and not through addInColumn(), so it takes the
    // column's full width, overhang included.
    layout->addWidget(
        embeddedForm({formRow(new QLabel(tr("New note at the pointer")),
                          new HotkeyRecorder(m_controller.hotkeys(), HotkeyShortcuts::newNote), page),
                         formRow(new QLabel(tr("Show or hide all notes")),
                             new HotkeyRecorder(m_controller.hotkeys(), HotkeyShortcuts::toggleNotes), page)},
            firstNoteFormHeight, page));

    QLabel *hiding = calloutLabel(
        tr("Hiding all notes takes them off the screen at once: the sure way to keep them private before you "
           "share."),
        page);
    hiding->setAlignment(Qt::AlignHCenter);
    // A little air between the form's box and the text under it.
    addInColumn(layout, hiding, 8);
    addInColumn(layout, buttonBar(1, true, page), 32);
    return page;
}

QWidget *OnboardingView::buildExtrasPage()
{
    QWidget *page = newPage();
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    addInColumn(layout,
        pageHeader(tr("A few optional extras"), tr("All of this can be changed later in Settings."), page),
        0);

    // Both captions start empty: showCloudRow() and showRemindersRow() fill them once the pages
    // are built.
    m_cloudCaption = captionLabel(QString(), page);
    m_cloudCaption->setObjectName(QStringLiteral("cloudCaption"));
    m_cloudToggle = new QCheckBox(page);
    m_cloudToggle->setObjectName(QStringLiteral("cloudSync"));
    // The box has no text of its own, so this name is what a screen reader says. The form row
    // below takes its visible label from the same name, which keeps the two alike.
    m_cloudToggle->setAccessibleName(tr("Sync notes between my computers with the cloud"));
    // clicked comes from the user's own press and not from setChecked(), so showCloudRow() can set
    // the box without the setting being written again. The launch switch depends on the same
    // difference.
    connect(m_cloudToggle, &QCheckBox::clicked, this, &OnboardingView::cloudToggled);

    m_remindersCaption = captionLabel(QString(), page);
    m_remindersCaption->setObjectName(QStringLiteral("remindersCaption"));
    m_allowReminders = new QPushButton(tr("Allow\u2026"), page);
    m_allowReminders->setObjectName(QStringLiteral("allowReminders"));
    connect(m_allowReminders, &QPushButton::clicked, this, [this] {
        // The row follows the access by itself once it is decided.
        m_controller.remindersSync().ensureAccess([](bool) {});
    });

    m_launchAtLogin = new QCheckBox(page);
    m_launchAtLogin->setObjectName(QStringLiteral("launchAtLogin"));
    m_launchAtLogin->setAccessibleName(tr("Launch Lumivane at login"));
    connect(m_launchAtLogin, &QCheckBox::clicked, this, &OnboardingView::launchAtLoginToggled);

    layout->addSpacing(16);
    layout->addWidget(embeddedForm(
        {
            formRow(
                labelWithCaption(m_cloudToggle->accessibleName(), m_cloudCaption, page), m_cloudToggle, page),
            formRow(labelWithCaption(tr("Sync checklists with your task lists"), m_remindersCaption, page),
                m_allowReminders, page),
            formRow(new QLabel(m_launchAtLogin->accessibleName(), page), m_launchAtLogin, page),
        },
        extrasFormHeight, page));
    addInColumn(layout, buttonBar(2, true, page), 24);
    return page;
}

// The page number picks the button's title and nothing else; a click goes to advance(), which
// works from m_page.
QWidget *OnboardingView::buttonBar(int page, bool showsBack, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *primary = new WideButton(primaryButtonTitle(page), bar);
    primary->setObjectName(QStringLiteral("primary"));
    connect(primary, &QPushButton::clicked, this, &OnboardingView::advance);
    layout->addWidget(primary);
    m_primaryButtons.append(primary);
    // The first page is built without "Back", as there is nothing before it.
    if (showsBack) {
        auto *back = new FlatButton(tr("Back"), bar);
        back->setObjectName(QStringLiteral("back"));
        back->setFont(pixelFont(back->font(), backPixels));
        setSecondaryTextColor(*back);
        back->setCursor(Qt::PointingHandCursor);
        connect(back, &QPushButton::clicked, this, &OnboardingView::goBack);
        layout->addWidget(back, 0, Qt::AlignHCenter);
    }
    return bar;
}

void OnboardingView::advance()
{
    // The last page stays in place and hands over to onFinish, so m_page does not run past
    // lastPage. An empty callback is skipped.
    if (m_page == lastPage) {
        if (m_onFinish)
            m_onFinish();
        return;
    }
    ++m_page;
    // The page is shown before the owner is told, so the callback finds the view already on the
    // new page. goBack() keeps the same order.
    showPage();
    if (m_onPageChange)
        m_onPageChange(m_page);
}

void OnboardingView::goBack()
{
    // Keeps m_page from going below 0, the stack's first index.
    if (m_page == 0)
        return;
    --m_page;
    showPage();
    if (m_onPageChange)
        m_onPageChange(m_page);
}

void OnboardingView::showPage()
{
    // The stack switches first, so that the button below is on the visible page when it is given
    // the keyboard.
    m_stack->setCurrentIndex(m_page);
    // The keyboard starts at the button that moves on, so Return and Space both press it.
    primaryButton()->setFocus();
}

void OnboardingView::keyPressEvent(QKeyEvent *event)
{
    // Key presses get here when the child that has the keyboard leaves them unused. Return and the
    // keypad's Enter then press the current page's primary button; other keys go on to the base
    // class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        primaryButton()->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::showCloudRow()
{
    const bool unavailable = m_controller.cloudSync().status().kind == SyncStatus::Kind::unavailable;
    // The box shows the stored setting in each case, even while it is disabled. A missing account
    // changes the caption but leaves the box usable.
    m_cloudToggle->setChecked(m_controller.settings().iCloudSyncEnabled());
    m_cloudToggle->setEnabled(!unavailable);
    // Unavailability is tested first, so nobody is asked for a server where sync cannot run at
    // all. The account counts after that.
    if (unavailable)
        m_cloudCaption->setText(tr("Not available in this build."));
    else if (!m_controller.cloudSync().account().isComplete())
        m_cloudCaption->setText(tr("Needs a WebDAV server of your own: enter it in Settings > Sync."));
    else
        m_cloudCaption->setText(tr("Uses only your own cloud. No account with us."));
}

void OnboardingView::cloudToggled(bool on)
{
    // Stores the choice before the account is refreshed. The row is not redrawn here: that is left
    // to the signals connected in the constructor.
    m_controller.settings().setICloudSyncEnabled(on);
    m_controller.refreshCloudAccount();
}

void OnboardingView::showRemindersRow()
{
    // A state added to RemindersAccess needs a case of its own: without one, the caption would
    // keep its former text.
    switch (m_controller.remindersSync().access()) {
    case RemindersAccess::notDetermined:
        m_remindersCaption->setText(tr("Optional. You choose which notes, one by one."));
        break;
    case RemindersAccess::granted:
        m_remindersCaption->setText(
            tr("Allowed. Turn it on per note from the note's \u2022\u2022\u2022 menu."));
        break;
    case RemindersAccess::denied:
        m_remindersCaption->setText(tr("Not available: the desktop's task service is not running."));
        break;
    }
    // The button stays while access is undecided. Once it is granted or denied, the row has its
    // caption alone.
    m_allowReminders->setVisible(m_controller.remindersSync().access() == RemindersAccess::notDetermined);
}

void OnboardingView::launchAtLoginToggled(bool wanted)
{
    // A failure is not shown here: the switch goes back to what is really set.
    applyLaunchAtLogin(m_controller.loginItem(), wanted);
    // The click has already flipped the box, so it is set from the login item again: if switching
    // on failed and the item is still off, the box goes back to off. setChecked() sends no
    // clicked, so this does not call the handler a second time.
    m_launchAtLogin->setChecked(m_controller.loginItem().isEnabled());
}
